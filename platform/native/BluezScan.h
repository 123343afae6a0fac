#pragma once
// Hearing beacons through BlueZ: LE discovery on the default adapter with
// every advertisement reported (duplicate data on), each one's manufacturer
// data read as an iBeacon.

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Bus.h"
#include "IBeacon.h"

namespace platformnative {

struct BeaconReading {
    std::string strId;  // "uuid:major:minor"
    int nRssi = 0;
    int nMeasuredPower = 0;
};

class BluezScan {
public:
    // Connects to the system bus, follows BlueZ's signals and starts
    // discovery on the default adapter when it is on; an adapter that comes
    // or is switched on later, or a bluetoothd that starts again, is taken
    // then. Null without a system bus.
    static std::unique_ptr<BluezScan> Open();
    // Stops the discovery it started and closes the connection.
    ~BluezScan();
    BluezScan(const BluezScan&) = delete;
    BluezScan& operator=(const BluezScan&) = delete;

    // Handles what the bus delivered, waiting at most nTimeoutMs when nothing
    // is there yet; every advertisement of an iBeacon gives one reading,
    // appended to `readings`. False once the connection is gone.
    bool Pump(int nTimeoutMs, std::vector<BeaconReading>& readings);
    // Ends a Pump's wait at once; from any thread.
    void Wake();

    bool IsDiscovering() const { return m_bDiscovering; }

private:
    struct Device {
        std::optional<IBeacon> beacon;
        std::optional<int> nRssi;
    };

    BluezScan(Bus bus, int nWakeFd);
    bool Follow();
    void LookAround();
    void Forget();
    void TakeAdapter(const std::string& strPath, bool bPowered);
    void StartDiscovery();
    void StopDiscovery();
    bool IsOurDevice(const char* szPath) const;
    void UpdateDevice(const char* szPath, sd_bus_message* pProperties, bool bHeard);
    bool WaitForTraffic(int nTimeoutMs);

    static int OnInterfacesAdded(sd_bus_message* pMessage, void* pSelf, sd_bus_error*);
    static int OnInterfacesRemoved(sd_bus_message* pMessage, void* pSelf, sd_bus_error*);
    static int OnPropertiesChanged(sd_bus_message* pMessage, void* pSelf, sd_bus_error*);
    static int OnOwnerChanged(sd_bus_message* pMessage, void* pSelf, sd_bus_error*);

    Bus m_bus;
    int m_nWakeFd;
    std::vector<Slot> m_slots;
    std::string m_strAdapter;  // empty: no adapter yet
    bool m_bPowered = false;
    bool m_bDiscovering = false;
    // What a handler leaves for Pump, as its calls wait for their replies.
    bool m_bWantDiscovery = false;
    bool m_bWantLookAround = false;
    std::unordered_map<std::string, Device> m_devices;
    std::vector<BeaconReading>* m_pReadings = nullptr;  // during Pump
};

}  // namespace platformnative
