// GNOME Keyring's Secret Service on a private bus that stands in for the
// desktop's session bus (support/PrivateBus.h), so a test never meets the
// machine's session or the user's keyrings.
//
// The keyring is `gnome-keyring-daemon --foreground --components=secrets`
// with HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside a folder the test
// names, so its keyrings are files there. Started with `--unlock`, it reads
// the login password on standard input and creates, or unlocks, the "login"
// collection, which the "default" alias names; started without, an existing
// login collection stays locked (as at a later start that nobody unlocked)
// and a new folder has no default collection at all.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/PrivateBus.h"

namespace testbus {

class KeyringDaemon {
public:
    static constexpr const char* kServiceName = "org.freedesktop.secrets";
    // Starts the keyring with its files below strHome, unlocking the login
    // collection with strPassword unless it is empty, and waits until the
    // service is on the bus; null, with the reason, when it did not come.
    static std::unique_ptr<KeyringDaemon> Start(const PrivateBus& bus, const std::string& strHome,
                                                const std::string& strPassword, std::string& strError);
    // Ends it; true once its name is gone from the bus.
    bool Stop();

private:
    explicit KeyringDaemon(const PrivateBus& bus) : m_bus(bus) {}
    const PrivateBus& m_bus;
    std::unique_ptr<ChildProcess> m_pDaemon;
};

// The environment of a child of that desktop: its home below strHome (HOME,
// XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR), on the session bus at
// strBusAddress, with this process's PATH, in a UTF-8 locale.
std::vector<std::string> ChildEnvironment(const std::string& strHome, const std::string& strBusAddress);

}  // namespace testbus
