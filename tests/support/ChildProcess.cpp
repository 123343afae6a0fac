/*
 * Runs another program for a test, with its input from a pipe and its output and errors in two
 * in-memory files that can be read at any time, even after the program has ended. Running()
 * collects the exit status and clears the process id; waiting, stopping and watching for output
 * all poll through it. A start that fails leaves a text in m_strProblem instead of throwing. The
 * destructor stops a child that is still running before it closes the files.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace testbus {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kGraceAfterTerm = 5s;  // then SIGKILL
constexpr auto kPoll = 5ms;

// The pointers lead into the caller's strings, which must stay alive and unchanged until the
// spawn. The closing null is how exec finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& vecTexts) {
    std::vector<char*> vecPointers;
    for (std::string& strText : vecTexts) vecPointers.push_back(strText.data());
    vecPointers.push_back(nullptr);
    return vecPointers;
}

// The child writes at the offset it shares with this descriptor, so the
// reading never moves it: pread from the start, every time.
std::string ReadWhole(int fd) {
    std::string strText;
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return strText;
    strText.resize(static_cast<size_t>(info.st_size));
    size_t nDone = 0;
    // pread may deliver less than was asked for, so the loop goes on from where it stopped. On an
    // error or an early end the text is cut to what was really read.
    while (nDone < strText.size()) {
        ssize_t nRead = pread(fd, strText.data() + nDone, strText.size() - nDone, static_cast<off_t>(nDone));
        if (nRead <= 0) break;
        nDone += static_cast<size_t>(nRead);
    }
    strText.resize(nDone);
    return strText;
}

// Setting the descriptor to -1 makes a second call harmless; closing the same number twice could
// hit a file opened in between.
void CloseIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

// posix_spawn, not fork: the test process may run a JVM's threads.
ChildProcess::ChildProcess(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnvironment,
                           const std::string& strInput) {
    // The input sits in the pipe before the child exists (it must fit the
    // pipe's 64 KiB), so no write ever meets a child that has gone.
    int inPipe[2];
    m_outFd = memfd_create("child-stdout", MFD_CLOEXEC);
    m_errFd = memfd_create("child-stderr", MFD_CLOEXEC);
    if (m_outFd < 0 || m_errFd < 0 || pipe2(inPipe, O_CLOEXEC) != 0) {
        m_strProblem = "no files for the output of " + vecArgs[0] + ": " + std::strerror(errno);
        return;
    }
    bool bWritten = strInput.empty() || write(inPipe[1], strInput.data(), strInput.size()) ==
                                            static_cast<ssize_t>(strInput.size());
    // With the last write end closed, the child meets the end of its input after the text instead
    // of waiting for more.
    close(inPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The originals are all close-on-exec, but the copies made by dup2 are not, so of these
    // descriptors the child keeps only its three standard streams.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_errFd, STDERR_FILENO);
    // posix_spawnp wants writable char pointers, which the const arguments cannot give.
    std::vector<std::string> vecArgCopy = vecArgs;
    std::vector<std::string> vecEnvCopy = vecEnvironment;
    std::vector<char*> argv = Pointers(vecArgCopy);
    std::vector<char*> envp = Pointers(vecEnvCopy);
    int nResult = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(inPipe[0]);
    // posix_spawnp returns the error number itself, so errno is not consulted here.
    if (nResult != 0) {
        m_pid = -1;
        m_strProblem = "cannot start " + vecArgs[0] + ": " + std::strerror(nResult);
    } else if (!bWritten) {
        m_strProblem = "cannot give " + vecArgs[0] + " its input";
        // The child did start, but with incomplete input, so it is ended at once.
        Stop();
    }
}

ChildProcess::~ChildProcess() {
    Stop();
    CloseIfOpen(m_outFd);
    CloseIfOpen(m_errFd);
}

bool ChildProcess::Running() {
    // Also keeps -1 away from waitpid(), which would take it to mean any child of this process.
    if (m_pid <= 0) return false;
    int nStatus = 0;
    if (waitpid(m_pid, &nStatus, WNOHANG) != m_pid) return true;
    m_pid = -1;
    // A child ended by a signal reports 128 plus the signal's number, as shells do: SIGKILL, 9,
    // gives 137.
    m_nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
    return false;
}

// Gives the child's exit status, or -1 if it never started or had to be stopped at the deadline.
int ChildProcess::Wait(std::chrono::milliseconds timeout) {
    if (!Started()) return -1;
    const auto deadline = Clock::now() + timeout;
    while (Running()) {
        if (Clock::now() >= deadline) {
            Stop();
            return -1;
        }
        std::this_thread::sleep_for(kPoll);
    }
    return m_nStatus;
}

// Asks with SIGTERM and polls for up to five seconds; after that SIGKILL cannot be refused, so the
// blocking waitpid() returns soon and leaves no zombie.
void ChildProcess::Stop() {
    if (!Running()) return;
    kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + kGraceAfterTerm;
    while (Running()) {
        if (Clock::now() >= deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(kPoll);
    }
}

std::string ChildProcess::Output() const { return ReadWhole(m_outFd); }

std::string ChildProcess::Errors() const { return ReadWhole(m_errFd); }

bool ChildProcess::WaitForOutput(const std::string& strText, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The whole output is searched again on each round, so a text that arrives in two pieces is
    // still found.
    while (Output().find(strText) == std::string::npos) {
        // Whatever it wrote before it ended is in the file already.
        if (!Running()) return Output().find(strText) != std::string::npos;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

// Just a search path and a UTF-8 locale, so other variables of the test process do not reach the
// child through this list.
std::vector<std::string> BaseEnvironment() {
    const char* pszPath = std::getenv("PATH");
    return {"PATH=" + std::string(pszPath ? pszPath : "/usr/bin:/bin"), "LC_ALL=C.UTF-8"};
}

}  // namespace testbus
