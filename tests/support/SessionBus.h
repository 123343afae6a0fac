// A session bus of a test's own and GNOME Keyring's Secret Service on it,
// so a test never meets the machine's bus or the user's keyrings.
//
// The bus is `dbus-daemon --nofork` with a session configuration of its own
// and its socket in the test's folder; it has no service folders, so it
// starts nothing by itself (the standard one would start the machine's
// keyring, in the machine's home, for the first caller). The keyring is `gnome-keyring-daemon --foreground
// --components=secrets` with HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR inside
// a folder the test names, so its keyrings are files there. Started with
// `--unlock`, it reads the login password on standard input and creates, or
// unlocks, the "login" collection, which the "default" alias names; started
// without, an existing login collection stays locked (as at a later start
// that nobody unlocked) and a new folder has no default collection at all.
//
// Every wait has a deadline: a daemon that does not come up fails the test
// with what it printed, and never hangs it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testbus {

// A child process, ended (SIGTERM, then SIGKILL) and reaped when it goes.
class ChildProcess {
public:
    // Starts argv[0] from PATH with exactly these environment entries
    // ("NAME=value"); strInput is written to its standard input, which is
    // then closed. Its standard output and error are kept (Output()).
    ChildProcess(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnvironment,
                 const std::string& strInput = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Waits for its end, at most the timeout; the exit status, or -1 when
    // it was still running (it is then killed).
    int Wait(std::chrono::milliseconds timeout);
    void Stop();
    // Reads what is there without waiting for more, up to the deadline when
    // strUntil is not empty and not yet seen; the whole standard output.
    const std::string& Output(const std::string& strUntil = "",
                              std::chrono::milliseconds timeout = std::chrono::milliseconds(0));
    const std::string& Errors();

private:
    void Drain(int fd, std::string& strInto);
    pid_t m_pid = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_strOutput;
    std::string m_strErrors;
};

class PrivateSessionBus {
public:
    // Starts the bus with its socket in strFolder (which must exist).
    explicit PrivateSessionBus(const std::string& strFolder);
    // The address; empty when the bus did not start (the test has failed).
    const std::string& Address() const { return m_strAddress; }
    // Whether the name has an owner on the bus now.
    bool HasOwner(const std::string& strName) const;
    // Waits until the name has (or has no) owner; false at the deadline.
    bool WaitForOwner(const std::string& strName, bool bOwned, std::chrono::milliseconds timeout) const;
    void Stop();

private:
    std::unique_ptr<ChildProcess> m_pDaemon;
    std::string m_strAddress;
};

class KeyringDaemon {
public:
    static constexpr const char* kServiceName = "org.freedesktop.secrets";
    // Starts the keyring with its files below strHome, unlocking the login
    // collection with strPassword unless it is empty; fails the test when
    // the service does not appear on the bus in time.
    KeyringDaemon(const PrivateSessionBus& bus, const std::string& strHome, const std::string& strPassword);
    ~KeyringDaemon();
    bool Ready() const { return m_bReady; }
    // Ends it and waits until its name is gone from the bus.
    void Stop();

private:
    const PrivateSessionBus& m_bus;
    std::unique_ptr<ChildProcess> m_pDaemon;
    bool m_bReady = false;
};

// The environment entries that put a child on the bus with its home below
// strHome (HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, PATH), in a
// UTF-8 locale.
std::vector<std::string> ChildEnvironment(const std::string& strHome, const std::string& strBusAddress);

// An address where no bus listens, in the folder: a machine without a session bus.
std::string NoBusAddress(const std::string& strFolder);

}  // namespace testbus
