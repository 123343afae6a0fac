#include "support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace testbus {
namespace {

constexpr int kStartMs = 15000;
constexpr auto kPoll = std::chrono::milliseconds(20);
// Debian's interpreter: python-dbusmock and dbus-python are its packages.
constexpr const char* kPython = "/usr/bin/python3";

// Runs argv with stdout and stderr into strLog, `environment` added to this
// process's; -1 when it could not start. posix_spawn, not fork: the test
// process runs a JVM's threads.
pid_t Spawn(const std::vector<std::string>& vecArgs, const std::string& strLog,
            const std::map<std::string, std::string>& environment) {
    std::vector<std::string> vecEnvironment;
    for (char** ppEntry = environ; *ppEntry; ++ppEntry) {
        std::string strEntry = *ppEntry;
        if (!environment.count(strEntry.substr(0, strEntry.find('=')))) vecEnvironment.push_back(strEntry);
    }
    for (const auto& [strName, strValue] : environment) vecEnvironment.push_back(strName + "=" + strValue);
    std::vector<char*> envp;
    for (std::string& strEntry : vecEnvironment) envp.push_back(strEntry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& strArg : vecArgs) argv.push_back(const_cast<char*>(strArg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t nPid = -1;
    int nResult = posix_spawnp(&nPid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return nResult == 0 ? nPid : -1;
}

void Stop(pid_t nPid) {
    if (nPid <= 0) return;
    kill(nPid, SIGTERM);
    for (int i = 0; i < 250; ++i) {
        if (waitpid(nPid, nullptr, WNOHANG) == nPid) return;
        std::this_thread::sleep_for(kPoll);
    }
    kill(nPid, SIGKILL);
    waitpid(nPid, nullptr, 0);
}

bool Exited(pid_t nPid) {
    int nStatus = 0;
    return waitpid(nPid, &nStatus, WNOHANG) == nPid;
}

// The daemon prints its address and a line break on the pipe once it listens.
std::string ReadAddress(int nFd, pid_t nDaemon, std::string& strError) {
    std::string strAddress;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (strAddress.empty() || strAddress.back() != '\n') {
        if (std::chrono::steady_clock::now() > deadline) {
            strError = "dbus-daemon printed no address within " + std::to_string(kStartMs / 1000) + " s";
            return "";
        }
        pollfd fd{nFd, POLLIN, 0};
        if (poll(&fd, 1, 100) <= 0) {
            if (Exited(nDaemon)) {
                strError = "dbus-daemon ended before it listened (is dbus-daemon installed?)";
                return "";
            }
            continue;
        }
        char buffer[256];
        ssize_t nRead = read(nFd, buffer, sizeof buffer);
        if (nRead <= 0) {
            strError = "dbus-daemon closed its address pipe without an address";
            return "";
        }
        strAddress.append(buffer, size_t(nRead));
    }
    strAddress.pop_back();
    return strAddress;
}

}  // namespace

std::unique_ptr<PrivateBus> PrivateBus::Start(std::string& strError) {
    std::unique_ptr<PrivateBus> bus(new PrivateBus());
    char szDir[] = "/tmp/qortravel-bus-XXXXXX";
    if (!mkdtemp(szDir)) {
        strError = "no temporary folder for the bus";
        return nullptr;
    }
    bus->m_strLogDir = szDir;
    // The write end goes to the daemon; the read end stays here.
    int fds[2];
    if (pipe(fds) != 0) {
        strError = "no pipe for the daemon's address";
        return nullptr;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The session configuration: anyone of this user may own any name, as a test's mocks must.
    bus->m_nDaemon = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
                            "--print-address=" + std::to_string(fds[1])},
                           bus->m_strLogDir + "/dbus-daemon.log", {});
    close(fds[1]);
    if (bus->m_nDaemon < 0) {
        close(fds[0]);
        strError = "cannot start dbus-daemon (is it installed?)";
        return nullptr;
    }
    bus->m_strAddress = ReadAddress(fds[0], bus->m_nDaemon, strError);
    close(fds[0]);
    if (bus->m_strAddress.empty()) return nullptr;

    sd_bus* pClient = nullptr;
    if (sd_bus_new(&pClient) < 0) {
        strError = "sd_bus_new failed";
        return nullptr;
    }
    bus->m_client.reset(pClient);
    sd_bus_set_address(pClient, bus->m_strAddress.c_str());
    sd_bus_set_bus_client(pClient, 1);
    if (sd_bus_start(pClient) < 0) {
        strError = "cannot connect to the private bus at " + bus->m_strAddress;
        return nullptr;
    }
    return bus;
}

PrivateBus::~PrivateBus() {
    m_client.reset();
    for (auto& [strService, nPid] : m_mocks) Stop(nPid);
    Stop(m_nDaemon);
    std::error_code ignored;
    if (!m_strLogDir.empty()) std::filesystem::remove_all(m_strLogDir, ignored);
}

void PrivateBus::BecomeSystemBus() const { setenv("DBUS_SYSTEM_BUS_ADDRESS", m_strAddress.c_str(), 1); }

bool PrivateBus::HasOwner(const std::string& strService) const {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    int nResult = sd_bus_call_method(m_client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameHasOwner", &error, &pReply, "s", strService.c_str());
    sd_bus_error_free(&error);
    int bOwned = 0;
    if (nResult >= 0) sd_bus_message_read(pReply, "b", &bOwned);
    sd_bus_message_unref(pReply);
    return bOwned != 0;
}

bool PrivateBus::StartMock(const std::string& strTemplate, const std::string& strService, std::string& strError) {
    const std::string strLog = m_strLogDir + "/" + strTemplate + ".log";
    pid_t nPid = Spawn({kPython, "-m", "dbusmock", "--system", "--template", strTemplate}, strLog,
                       {{"DBUS_SYSTEM_BUS_ADDRESS", m_strAddress}, {"PYTHONDONTWRITEBYTECODE", "1"}});
    if (nPid < 0) {
        strError = "cannot start python-dbusmock";
        return false;
    }
    m_mocks[strService] = nPid;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (!HasOwner(strService)) {
        if (Exited(nPid)) {
            m_mocks.erase(strService);
            strError = "python-dbusmock (" + strTemplate + ") ended before it owned " + strService +
                       " (is python3-dbusmock installed?); see " + strLog;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            strError = "python-dbusmock (" + strTemplate + ") did not own " + strService + " within " +
                       std::to_string(kStartMs / 1000) + " s";
            return false;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool PrivateBus::StopMock(const std::string& strService) {
    auto found = m_mocks.find(strService);
    if (found == m_mocks.end()) return false;
    Stop(found->second);
    m_mocks.erase(found);
    for (int i = 0; i < 250 && HasOwner(strService); ++i) std::this_thread::sleep_for(kPoll);
    return !HasOwner(strService);
}

}  // namespace testbus
