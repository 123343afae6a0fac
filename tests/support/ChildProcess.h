// A program a test starts beside itself: a bus daemon, a mocked service, a
// keyring, a JVM. It gets only the environment the test gives it, and it is
// ended (SIGTERM, then SIGKILL) and reaped when it goes. Its standard output
// and error go to unnamed files, never to pipes, so a talkative child that
// nobody reads while it runs never blocks on a full pipe.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testbus {

class ChildProcess {
public:
    // Starts argv[0], found on this process's PATH, with exactly these
    // environment entries ("NAME=value"); strInput is written to its standard
    // input, which is then closed. Started() tells whether it runs, Problem() why not.
    ChildProcess(const std::vector<std::string>& vecArgs, const std::vector<std::string>& vecEnvironment,
                 const std::string& strInput = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_strProblem.empty(); }
    const std::string& Problem() const { return m_strProblem; }
    // Whether it has not ended yet; an ended child is reaped here.
    bool Running();
    // Waits for its end, at most the timeout: the exit status (128 + the
    // signal for a killed one), or -1 when it still ran (it is then stopped).
    int Wait(std::chrono::milliseconds timeout);
    void Stop();

    std::string Output() const;
    std::string Errors() const;
    // Waits until strText is in its standard output, at most the timeout,
    // and no longer than it runs; whether the text came.
    bool WaitForOutput(const std::string& strText, std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_nStatus = -1;
    int m_outFd = -1;
    int m_errFd = -1;
    std::string m_strProblem;
};

// The entries every child starts from: this process's PATH and a UTF-8 locale.
std::vector<std::string> BaseEnvironment();

}  // namespace testbus
