/*
 * Runs child processes over pipes and builds on them a private session bus and a keyring,
 * reporting failures to start as GoogleTest failures. ChildProcess spawns a program and collects
 * its output through non-blocking reads whenever one of its methods is called. PrivateSessionBus
 * waits for the address its daemon prints, and an empty address marks a bus that did not start.
 * KeyringDaemon needs that address and waits for its name on the bus. It must be stopped before
 * the bus goes, since its Stop asks the bus whether the name has gone.
 */
#include "support/SessionBus.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace testbus {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kDaemonStart = 10s;  // a loaded machine starts a daemon in well under a second

// The result points into the strings of vecTexts, so that vector must stay alive and unchanged
// while it is used. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& vecTexts) {
    std::vector<char*> vecPointers;
    for (std::string& strText : vecTexts) vecPointers.push_back(strText.data());
    vecPointers.push_back(nullptr);
    return vecPointers;
}

// Resetting the descriptor to -1 makes a second call harmless; otherwise it could close an
// unrelated file that was given the same number.
void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnvironment,
                           const std::string& strInput) {
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec keeps these pipe ends out of the started program. The copies that dup2 makes
    // as descriptors 0, 1 and 2 do not carry the flag and remain open there.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipes for " << vecArgs[0];
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    // posix_spawnp wants pointers to non-const characters, so the arguments and environment are
    // copied into strings that live until the call is over.
    std::vector<std::string> vecArgCopy = vecArgs;
    std::vector<std::string> vecEnvCopy = vecEnvironment;
    std::vector<char*> argv = Pointers(vecArgCopy);
    std::vector<char*> envp = Pointers(vecEnvCopy);
    // PATH of the test itself finds the program; the child gets only the entries given.
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. If it kept the write ends of the output pipes, reading
    // them would not reach end of file after the child has ended.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    m_outFd = outPipe[0];
    m_errFd = errPipe[0];
    if (m_pid <= 0) {
        ADD_FAILURE() << "cannot start " << vecArgs[0];
    } else if (!strInput.empty() && write(inPipe[1], strInput.data(), strInput.size()) < 0) {
        ADD_FAILURE() << "cannot write to " << vecArgs[0];
    }
    // Closing the write end gives the child end of file on its standard input. This happens
    // without input too, so a child that reads does not wait forever.
    close(inPipe[1]);
    // Drain reads until nothing is left, so on a blocking descriptor it would hang while the child
    // is silent.
    fcntl(m_outFd, F_SETFL, O_NONBLOCK);
    fcntl(m_errFd, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    Stop();
    CloseIfOpen(m_outFd);
    CloseIfOpen(m_errFd);
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) return -1;
    const auto deadline = Clock::now() + timeout;
    int nStatus = 0;
    // With WNOHANG, 0 means the child still runs. Its pipes are emptied in each round, because a
    // child that fills one blocks in its write and would not end.
    while (waitpid(m_pid, &nStatus, WNOHANG) == 0) {
        Drain(m_outFd, m_strOutput);
        Drain(m_errFd, m_strErrors);
        if (Clock::now() >= deadline) {
            Stop();
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    // The child has been reaped and its number may be given to another process, so a later Stop
    // must not signal it.
    m_pid = -1;
    // Picks up what the child wrote between the last round and its end.
    Drain(m_outFd, m_strOutput);
    Drain(m_errFd, m_strErrors);
    // A child that exits with 3 gives 3; one killed by SIGKILL, signal 9, gives 128 + 9 = 137.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

void ChildProcess::Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // Allows 200 rounds of 10 ms, about two seconds, for an orderly end before SIGKILL.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(m_pid, SIGKILL);
    // This wait may block because SIGKILL cannot be caught or ignored; it also reaps the child.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

// Returns everything read so far, not just the new part, and the reference sees text that later
// calls add. With an empty strUntil it takes what is there and does not wait.
const std::string& ChildProcess::Output(const std::string& strUntil, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    Drain(m_outFd, m_strOutput);
    while (!strUntil.empty() && m_strOutput.find(strUntil) == std::string::npos && Clock::now() < deadline) {
        pollfd fd{m_outFd, POLLIN, 0};
        // Sleeps until there is output, but at most 20 ms, so the deadline is looked at regularly.
        poll(&fd, 1, 20);
        Drain(m_outFd, m_strOutput);
    }
    return m_strOutput;
}

const std::string& ChildProcess::Errors() {
    Drain(m_errFd, m_strErrors);
    return m_strErrors;
}

// The loop ends at 0, the end of the stream, and at -1, which a non-blocking pipe returns when it
// is empty for now. Appending by length keeps zero bytes in the output.
void ChildProcess::Drain(int fd, std::string& strInto) {
    if (fd < 0) return;
    char szBuffer[4096];
    ssize_t nRead;
    while ((nRead = read(fd, szBuffer, sizeof(szBuffer))) > 0) strInto.append(szBuffer, static_cast<size_t>(nRead));
}

// A session bus that starts no service by itself: without service folders, a
// name that nobody owns stays unowned (the standard configuration would start
// the machine's keyring, in the machine's home, for the first caller).
std::string WriteBusConfiguration(const std::string& strFolder) {
    const std::string strFile = strFolder + "/session-bus.conf";
    std::ofstream(strFile)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" << strFolder << "/bus</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    return strFile;
}

// The folder is the caller's: it must exist already and is not removed here. The daemon receives
// PATH and nothing else of this process's environment.
PrivateSessionBus::PrivateSessionBus(const std::string& strFolder) {
    const char* pszPath = std::getenv("PATH");
    m_pDaemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + WriteBusConfiguration(strFolder), "--nofork",
                                 "--nopidfile", "--print-address=1"},
        std::vector<std::string>{"PATH=" + std::string(pszPath ? pszPath : "/usr/bin:/bin")});
    // Waits for the newline that ends the address, so the text cut out below is complete.
    const std::string& strOutput = m_pDaemon->Output("\n", kDaemonStart);
    const size_t nEnd = strOutput.find('\n');
    if (nEnd == std::string::npos) {
        ADD_FAILURE() << "the private session bus did not start: " << m_pDaemon->Errors();
        m_pDaemon->Stop();
        return;
    }
    m_strAddress = strOutput.substr(0, nEnd);
}

// Opens a connection of its own for each question and closes it again, so nothing stays connected
// between calls. A bus without an address, or a failed step, counts as no owner.
bool PrivateSessionBus::HasOwner(const std::string& strName) const {
    if (m_strAddress.empty()) return false;
    sd_bus* pBus = nullptr;
    if (sd_bus_new(&pBus) < 0) return false;
    int nOwned = 0;
    sd_bus_message* pReply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The order matters: the address and the bus-client mode must be set before the start, and the
    // call needs a started connection.
    if (sd_bus_set_address(pBus, m_strAddress.c_str()) >= 0 && sd_bus_set_bus_client(pBus, 1) >= 0 &&
        sd_bus_start(pBus) >= 0 &&
        sd_bus_call_method(pBus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &error, &pReply, "s", strName.c_str()) >= 0) {
        if (sd_bus_message_read(pReply, "b", &nOwned) < 0) nOwned = 0;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(pReply);
    sd_bus_flush_close_unref(pBus);
    return nOwned != 0;
}

// For a bus that did not start, waiting for a name to go succeeds at once, while waiting for one
// to appear runs to the deadline.
bool PrivateSessionBus::WaitForOwner(const std::string& strName, bool bOwned,
                                     std::chrono::milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (HasOwner(strName) != bOwned) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void PrivateSessionBus::Stop() {
    if (m_pDaemon) m_pDaemon->Stop();
}

KeyringDaemon::KeyringDaemon(const PrivateSessionBus& bus, const std::string& strHome,
                             const std::string& strPassword)
    : m_bus(bus) {
    // With no bus there is nothing to connect to. The bus has already reported its failure, so the
    // keyring just stays not ready.
    if (bus.Address().empty()) return;
    std::vector<std::string> vecArgs = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (!strPassword.empty()) vecArgs.push_back("--unlock");
    m_pDaemon = std::make_unique<ChildProcess>(vecArgs, ChildEnvironment(strHome, bus.Address()), strPassword);
    m_bReady = bus.WaitForOwner(kServiceName, true, kDaemonStart);
    if (!m_bReady) {
        ADD_FAILURE() << "the keyring's Secret Service did not appear on the private bus: " << m_pDaemon->Errors();
        // The child is ended but the object is kept, so the later Stop still checks that the name
        // has left the bus.
        m_pDaemon->Stop();
    }
}

KeyringDaemon::~KeyringDaemon() { Stop(); }

void KeyringDaemon::Stop() {
    if (!m_pDaemon) return;
    m_pDaemon->Stop();
    m_pDaemon.reset();
    // The check comes after the child has ended, since the name is held for as long as its
    // connection is open. It lets a following keyring start on a bus where the name is free.
    EXPECT_TRUE(m_bus.WaitForOwner(kServiceName, false, kDaemonStart)) << "the keyring's name stayed on the bus";
    m_bReady = false;
}

// The list is the child's whole environment, so variables of the machine's session do not reach
// it. The runtime folder is created here; the data and config folders are just named.
std::vector<std::string> ChildEnvironment(const std::string& strHome, const std::string& strBusAddress) {
    const std::string strRuntime = strHome + "/run";
    std::error_code ignored;
    std::filesystem::create_directories(strRuntime, ignored);
    std::filesystem::permissions(strRuntime, std::filesystem::perms::owner_all, ignored);
    const char* pszPath = std::getenv("PATH");
    return {"PATH=" + std::string(pszPath ? pszPath : "/usr/bin:/bin"),
            "HOME=" + strHome,
            "XDG_DATA_HOME=" + strHome + "/data",
            "XDG_CONFIG_HOME=" + strHome + "/config",
            "XDG_RUNTIME_DIR=" + strRuntime,
            "DBUS_SESSION_BUS_ADDRESS=" + strBusAddress,
            "LC_ALL=C.UTF-8"};
}

// The bus configured above listens at "bus" in its folder, so this name does not collide with it
// even when both use the same folder.
std::string NoBusAddress(const std::string& strFolder) { return "unix:path=" + strFolder + "/no-bus"; }

}  // namespace testbus
