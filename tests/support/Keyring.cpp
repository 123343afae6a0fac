/*
 * Runs the keyring as a child process on a private bus and hands it out only once its service name
 * has an owner there. Start prepares the child's folders and environment, passes the password over
 * standard input and waits on the bus. A failed start returns null, and dropping the half-built
 * object ends the child. The bus is held by reference, so it must outlive the keyring.
 */
#include "support/Keyring.h"

#include <filesystem>
#include <system_error>

namespace testbus {

std::unique_ptr<KeyringDaemon> KeyringDaemon::Start(const PrivateBus& bus, const std::string& strHome,
                                                    const std::string& strPassword, std::string& strError) {
    std::unique_ptr<KeyringDaemon> keyring(new KeyringDaemon(bus));
    std::vector<std::string> vecArgs = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (!strPassword.empty()) vecArgs.push_back("--unlock");
    keyring->m_pDaemon =
        std::make_unique<ChildProcess>(vecArgs, ChildEnvironment(strHome, bus.Address()), strPassword);
    ChildProcess& daemon = *keyring->m_pDaemon;
    if (!daemon.Started()) {
        strError = daemon.Problem();
        return nullptr;
    }
    // Passing the child lets the wait give up as soon as the process has ended, not at the
    // deadline.
    if (!bus.WaitForOwner(kServiceName, true, &daemon)) {
        strError = "the keyring's Secret Service did not appear on the private bus: " + daemon.Errors();
        return nullptr;
    }
    return keyring;
}

bool KeyringDaemon::Stop() {
    if (!m_pDaemon) return true;
    // The child must go first: the bus releases the name when its owner's connection closes.
    m_pDaemon.reset();
    return m_bus.WaitForOwner(kServiceName, false);
}

std::vector<std::string> ChildEnvironment(const std::string& strHome, const std::string& strBusAddress) {
    const std::string strRuntime = strHome + "/run";
    std::error_code ignored;
    std::filesystem::create_directories(strRuntime, ignored);
    // owner_all is mode 0700, which the XDG specification requires of a runtime folder.
    std::filesystem::permissions(strRuntime, std::filesystem::perms::owner_all, ignored);
    std::vector<std::string> vecEnvironment = BaseEnvironment();
    vecEnvironment.insert(vecEnvironment.end(), {"HOME=" + strHome, "XDG_DATA_HOME=" + strHome + "/data",
                                                 "XDG_CONFIG_HOME=" + strHome + "/config",
                                                 "XDG_RUNTIME_DIR=" + strRuntime,
                                                 "DBUS_SESSION_BUS_ADDRESS=" + strBusAddress});
    return vecEnvironment;
}

}  // namespace testbus
