// A D-Bus daemon of the test's own, standing in for the machine's system bus
// (python-dbusmock's services, support/ServiceMocks.h) or for a desktop's
// session bus (GNOME Keyring, support/Keyring.h). Nothing here touches the
// machine's buses: the code under test is pointed at this one through
// DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS.
//
// The daemon runs `dbus-daemon --nofork` with a configuration of its own and
// its socket in a folder of its own. The configuration names no service
// folders, so the bus starts nothing by itself: a name nobody owns stays
// unowned (the standard session configuration would start the machine's
// keyring, in the machine's home, for the first caller), and any process of
// this user may own any name, as a test's stand-ins must.
//
// Every wait has a deadline: a daemon that does not come up is a failure
// with what it printed, never a hang.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <string>

#include "support/ChildProcess.h"

namespace testbus {

// How long a daemon or a service may take to come up, or to go; a loaded
// machine needs well under a second.
constexpr std::chrono::milliseconds kStartTimeout{15000};

struct BusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;

class PrivateBus {
public:
    // Starts the daemon; null, with the reason in strError, when it did not come up.
    static std::unique_ptr<PrivateBus> Start(std::string& strError);
    // Stops the daemon and removes its folder.
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const std::string& Address() const { return m_strAddress; }
    // Points this process's system bus (sd-bus, and the platform layer's library) here.
    void BecomeSystemBus() const;
    // The test's own connection, for driving the services on the bus.
    sd_bus* Client() const { return m_client.get(); }

    bool HasOwner(const std::string& strName) const;
    // Waits until the name has (bOwned) or has no owner: false at the
    // deadline, or as soon as pOwner, the process that should take the
    // name, has ended.
    bool WaitForOwner(const std::string& strName, bool bOwned, ChildProcess* pOwner = nullptr) const;

private:
    PrivateBus() = default;

    std::string m_strFolder;
    std::unique_ptr<ChildProcess> m_pDaemon;
    std::string m_strAddress;
    Bus m_client;
};

// An address where no bus listens: a machine without that bus.
std::string NoBusAddress();

}  // namespace testbus
