// The Linux services of python-dbusmock's templates on a private bus that
// stands in for the system bus (support/PrivateBus.h), driven from the test:
// BlueZ (bluez5) and NetworkManager (networkmanager). Each call waits for the
// mock's answer; false when it failed.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/PrivateBus.h"

namespace testbus {

// One company's manufacturer-specific bytes, as BlueZ's ManufacturerData holds them.
using ManufacturerBlock = std::pair<uint16_t, std::vector<uint8_t>>;

// The 23 bytes of an iBeacon advertisement (Apple's company 0x004C) for
// "uuid:major:minor", the uuid written with dashes.
std::vector<uint8_t> IBeaconBytes(const std::string& strUuid, uint16_t nMajor, uint16_t nMinor, int8_t nPower);

// python-dbusmock with one template, as the system bus's service of that name.
class DbusMock {
public:
    // Ends the mock, as a service that goes away; true once its name is gone.
    bool StopService();

protected:
    // Starts it and waits until its name is on the bus; false, with the reason, when it did not come.
    bool StartTemplate(PrivateBus& bus, const std::string& strTemplate, const std::string& strService,
                       std::string& strError);
    sd_bus* Client() const { return m_pBus->Client(); }

private:
    PrivateBus* m_pBus = nullptr;
    std::string m_strService;
    std::unique_ptr<ChildProcess> m_pProcess;
};

class BluezMock : public DbusMock {
public:
    // Starts bluez5 on the bus and adds the advertising methods below to it.
    static std::optional<BluezMock> Start(PrivateBus& bus, std::string& strError);

    std::string AddAdapter(const std::string& strName);  // "hci0" → its path; empty on failure
    bool RemoveAdapter(const std::string& strName);
    bool SetPowered(const std::string& strAdapterPath, bool bPowered);
    std::string AddDevice(const std::string& strAdapterName, const std::string& strAddress);
    bool RemoveDevice(const std::string& strAdapterPath, const std::string& strDevicePath);

    // One advertisement as BlueZ reports it with duplicate data on: a
    // PropertiesChanged of the device with its RSSI and, when given, its
    // manufacturer data.
    bool Advertise(const std::string& strDevicePath, int nRssi,
                   const std::optional<std::vector<ManufacturerBlock>>& manufacturerData);
    // `nRounds` rounds of one advertisement of every device, as fast as the
    // mock emits them; in round r every device reads RssiOfRound(r).
    bool Burst(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& vecApple, unsigned nRounds);
    static int RssiOfRound(unsigned nRound) { return -50 - int(nRound % 40); }

    // How often the adapter's method was called since the mock started.
    int CallCount(const std::string& strAdapterPath, const std::string& strMethod);

private:
    bool Install();
};

class NetworkManagerMock : public DbusMock {
public:
    static std::optional<NetworkManagerMock> Start(PrivateBus& bus, std::string& strError);
    bool SetState(uint32_t nState);  // NMState: 20 disconnected, 70 connected globally, ...
    bool SetConnectivity(uint32_t nConnectivity);  // 3 limited, 4 full, ...
};

// A private bus standing in for the system bus, with one mock on it; Stop
// gives the process its system bus back.
template <typename Mock>
struct MockedService {
    bool Start(std::string& strError) {
        bus = PrivateBus::Start(strError);
        if (!bus) return false;
        bus->BecomeSystemBus();
        mock = Mock::Start(*bus, strError);
        return mock.has_value();
    }
    void Stop() {
        mock.reset();
        bus.reset();
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    Mock* operator->() { return &*mock; }

    std::unique_ptr<PrivateBus> bus;
    std::optional<Mock> mock;
};

}  // namespace testbus
