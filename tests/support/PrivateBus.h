// A D-Bus daemon of the test's own, standing in for the machine's system bus,
// and python-dbusmock services on it. Nothing here touches the machine's
// buses: the code under test is pointed at this one through
// DBUS_SYSTEM_BUS_ADDRESS. Every start is bounded: a daemon or a mock that
// does not come up in time is a failure with its reason, never a hang.
#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <map>
#include <memory>
#include <string>

namespace testbus {

struct BusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;

class PrivateBus {
public:
    // Starts the daemon; null, with the reason in strError, when it did not.
    static std::unique_ptr<PrivateBus> Start(std::string& strError);
    // Stops every mock and the daemon.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return m_strAddress; }
    // Points this process's system bus (sd-bus, and the platform layer's library) here.
    void BecomeSystemBus() const;
    // The test's own connection, for driving the mocks.
    sd_bus* Client() const { return m_client.get(); }

    // python-dbusmock with one of its templates (bluez5, networkmanager), as
    // the system bus's `strService`; waits until that name is on the bus.
    // False, with the reason, when it did not come.
    bool StartMock(const std::string& strTemplate, const std::string& strService, std::string& strError);
    // Ends a mock, as a service that goes away; returns once its name is gone.
    bool StopMock(const std::string& strService);

private:
    PrivateBus() = default;
    bool HasOwner(const std::string& strService) const;

    pid_t m_nDaemon = -1;
    std::string m_strAddress;
    std::string m_strLogDir;
    Bus m_client;
    std::map<std::string, pid_t> m_mocks;
};

}  // namespace testbus
