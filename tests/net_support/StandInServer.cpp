/*
 * Runs a Python server as a child process for the network tests and controls it with blocking HTTP
 * calls. Start stops any earlier child, prepares the temporary folder and, for HTTPS, the test
 * certificates; Spawn then forks the server, and ReadListeningLine takes the base URL and port
 * from its first line of output. Control calls such as Reset, SetFault and Requests go through
 * Send, which gives 0 while no server runs, and ClientSettings points the code under test at the
 * base URL. A restart can change the port, so the client settings must be applied again after one.
 */
#include "net_support/StandInServer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "core/Configuration.h"
#include "core/JsonUtil.h"

#ifndef QT_PROJECT_DIR
#error "QT_PROJECT_DIR must name the project's source folder"
#endif
#ifndef QT_PYTHON3
#define QT_PYTHON3 "python3"
#endif

namespace nettest {

namespace fs = std::filesystem;

namespace {

// The timeout message in ReadListeningLine spells out 20 s, so change the two together.
const double kStartSeconds = 20.0;

// Runs a program to its end with its output thrown away; its exit status.
int RunProgram(const std::vector<std::string>& args) {
    // The result is the exit status, or -1 when the fork or wait fails or a signal ended the
    // child. Only standard output goes to /dev/null, so what the program writes to standard error
    // still shows in the test log.
    pid_t nPid = fork();
    if (nPid < 0) return -1;
    if (nPid == 0) {
        int nNull = open("/dev/null", O_WRONLY);
        if (nNull >= 0) dup2(nNull, STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& strArg : args) argv.push_back(const_cast<char*>(strArg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the test program, which plain exit would run and flush a second time.
        _exit(127);
    }
    int nStatus = 0;
    if (waitpid(nPid, &nStatus, 0) != nPid) return -1;
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

// libcurl may deliver one reply in several pieces, so each is appended. Returning any other count
// than the one given would make it abort the transfer.
size_t AppendReply(char* pData, size_t nSize, size_t nMembers, void* pUser) {
    static_cast<std::string*>(pUser)->append(pData, nSize * nMembers);
    return nSize * nMembers;
}

// A file that cannot be opened reads as an empty string, with no error raised.
std::string ReadText(const std::string& strPath) {
    std::ifstream file(strPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

// The clock's starting point is arbitrary, so only differences between two calls mean anything;
// changes to the system time do not affect them.
double RealSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool StepFramesUntil(engine::HeadlessBackend& backend, const std::function<bool()>& done, double dSeconds,
                     double* pLongestFrame) {
    double dEnd = RealSeconds() + dSeconds;
    double dLongest = 0;
    // The condition is tested before the first frame: if it already holds, no frame is stepped and
    // the longest frame is 0. It is tested again after each frame, so one that runs past the
    // deadline can still succeed.
    bool bDone = done();
    while (!bDone && RealSeconds() < dEnd) {
        double dStart = RealSeconds();
        backend.step();
        double dFrame = RealSeconds() - dStart;
        if (dFrame > dLongest) dLongest = dFrame;
        bDone = done();
        if (!bDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pLongestFrame) *pLongestFrame = dLongest;
    return bDone;
}

std::string StandInServer::ProjectDir() { return QT_PROJECT_DIR; }

StandInServer::~StandInServer() {
    // The child has to be gone before its folder is deleted, as its database lies in there.
    Stop();
    RemoveTempDir();
}

namespace {

std::string CurrentTimeZone() {
    // An unset TZ and an empty one both give "", so switching between them does not restart the
    // server.
    const char* pszZone = std::getenv("TZ");
    return pszZone ? pszZone : "";
}

}  // namespace

// The school platform counts local days in its own time zone, as the
// device does in its: a test that changed the zone gets a server in it.
bool StandInServer::RunsInCurrentTimeZone() const { return IsRunning() && m_strTimeZone == CurrentTimeZone(); }

StandInServer& StandInServer::Http() {
    static StandInServer s_server;
    // Starts the server on first use and again when TZ has changed since. After a failed start the
    // error text stays set, so later calls return the stopped server at once instead of waiting
    // for another failure in every test.
    if (!s_server.RunsInCurrentTimeZone() && s_server.GetError().empty()) s_server.Start();
    return s_server;
}

StandInServer& StandInServer::Https() {
    static StandInServer s_server;
    if (!s_server.RunsInCurrentTimeZone() && s_server.GetError().empty()) {
        Options options;
        options.bHttps = true;
        s_server.Start(options);
    }
    return s_server;
}

bool StandInServer::MakeTempDir() {
    // The folder outlives Stop, so a restart finds the same database file and test authority.
    if (!m_strTempDir.empty()) return true;
    std::string strPattern = (fs::temp_directory_path() / "qortravel-net-XXXXXX").string();
    if (!mkdtemp(strPattern.data())) {
        m_strError = "cannot make a temporary folder";
        return false;
    }
    m_strTempDir = strPattern + "/";
    return true;
}

void StandInServer::RemoveTempDir() {
    if (m_strTempDir.empty()) return;
    // With an error code remove_all reports failure without throwing, which matters because the
    // destructor calls this.
    std::error_code ignored;
    fs::remove_all(m_strTempDir, ignored);
    m_strTempDir.clear();
}

std::string StandInServer::AuthorityFile(const std::string& strName) const {
    if (!m_options.bHttps || m_strTempDir.empty()) return "";
    return m_strTempDir + "ca/" + strName;
}

bool StandInServer::MakeAuthority() {
    // Certificates are made once per temporary folder; a restart over HTTPS reuses them.
    if (fs::exists(m_strTempDir + "ca/ca.crt")) return true;
    int nStatus = RunProgram({QT_PYTHON3, ProjectDir() + "/server/testca.py", m_strTempDir + "ca"});
    if (nStatus != 0 || !fs::exists(m_strTempDir + "ca/ca.crt")) {
        m_strError = "server/testca.py failed (is the openssl command installed?)";
        return false;
    }
    return true;
}

bool StandInServer::Start() { return Start(Options()); }

bool StandInServer::Start(const Options& options) {
    Stop();
    m_options = options;
    m_strError.clear();
    if (!MakeTempDir()) return false;
    if (m_options.bHttps && !MakeAuthority()) return false;
    return Spawn(m_strTempDir + "qt.db");
}

bool StandInServer::Spawn(const std::string& strDb) {
    // The child inherits TZ from the environment at the fork, so the value noted here is the one
    // it runs under. RunsInCurrentTimeZone compares against it later.
    m_strTimeZone = CurrentTimeZone();
    // Port 0 lets the system pick a free port, which is why the real one has to be read back from
    // the server's output.
    std::vector<std::string> args = {QT_PYTHON3, ProjectDir() + "/server/qorserver.py", "--port", "0", "--db", strDb,
                                     "--seed", "demo", "--test-controls", "--quiet"};
    if (!m_options.strSettingsPath.empty()) args.insert(args.end(), {"--settings", m_options.strSettingsPath});
    if (!m_options.strAvatarsDir.empty()) args.insert(args.end(), {"--avatars", m_options.strAvatarsDir});
    if (m_options.nServerType != 0) args.insert(args.end(), {"--server-type", std::to_string(m_options.nServerType)});
    if (m_options.bHttps) {
        // The name picks a matching pair: "server" gives ca/server.crt and ca/server.key.
        std::string strCert = m_strTempDir + "ca/" + m_options.strCertificate;
        args.insert(args.end(), {"--https", "--cert", strCert + ".crt", "--key", strCert + ".key"});
    }

    int fds[2];
    // Close-on-exec keeps both ends out of programs started later, such as a second server. The
    // dup2 in the child makes a copy without that flag, so standard output survives execvp.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_strError = "pipe failed";
        return false;
    }
    pid_t nParent = getpid();
    pid_t nPid = fork();
    if (nPid < 0) {
        close(fds[0]);
        close(fds[1]);
        m_strError = "fork failed";
        return false;
    }
    if (nPid == 0) {
        // A test program that dies without cleaning up takes its server along.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever arrive; a changed
        // parent id reveals that case.
        if (getppid() != nParent) _exit(1);
        dup2(fds[1], STDOUT_FILENO);
        setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        setenv("PYTHONUNBUFFERED", "1", 1);
        std::vector<char*> argv;
        for (const std::string& strArg : args) argv.push_back(const_cast<char*>(strArg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held its own write end open, a child that died early would never show as
    // end of file, and the wait would last the full time limit.
    close(fds[1]);
    // Both members are set before waiting for the line, so that Stop can end the child and close
    // the pipe if the wait fails.
    m_nPid = nPid;
    m_nStdoutFd = fds[0];
    if (!ReadListeningLine(m_nStdoutFd)) {
        Stop();
        return false;
    }
    return true;
}

bool StandInServer::ReadListeningLine(int nFd) {
    std::string strLine;
    double dEnd = RealSeconds() + kStartSeconds;
    while (strLine.find('\n') == std::string::npos) {
        // The remaining time is worked out afresh on each pass, so output arriving in pieces or an
        // interrupted poll cannot extend the limit.
        int nWait = static_cast<int>((dEnd - RealSeconds()) * 1000);
        if (nWait <= 0) {
            m_strError = "the server did not say it was listening within 20 s";
            return false;
        }
        pollfd poller{nFd, POLLIN, 0};
        if (poll(&poller, 1, nWait) <= 0) continue;
        char szBuffer[256];
        ssize_t nRead = read(nFd, szBuffer, sizeof(szBuffer));
        // End of file means the child closed its output, for instance with status 127 because the
        // interpreter was not found. Any partial line goes into the error text.
        if (nRead <= 0) {
            m_strError = "the server ended before it was listening: " + strLine;
            return false;
        }
        strLine.append(szBuffer, static_cast<size_t>(nRead));
    }
    strLine.erase(strLine.find('\n'));
    const std::string strPrefix = "listening on ";
    size_t nColon = strLine.rfind(':');
    if (strLine.compare(0, strPrefix.size(), strPrefix) != 0 || nColon == std::string::npos) {
        m_strError = "unexpected first line: " + strLine;
        return false;
    }
    m_strBaseUrl = strLine.substr(strPrefix.size());
    m_nPort = std::atoi(strLine.c_str() + nColon + 1);
    if (m_nPort <= 0) {
        m_strError = "no port in: " + strLine;
        return false;
    }
    return true;
}

void StandInServer::Stop() {
    if (m_nPid > 0) {
        kill(m_nPid, SIGTERM);
        double dEnd = RealSeconds() + 5.0;
        int nStatus = 0;
        // waitpid gives 0 while the child still runs; collecting its status here also keeps it
        // from staying behind as a zombie.
        while (waitpid(m_nPid, &nStatus, WNOHANG) == 0) {
            if (RealSeconds() > dEnd) {
                kill(m_nPid, SIGKILL);
                waitpid(m_nPid, &nStatus, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Resetting the members makes a second Stop harmless. m_strError is left alone, so GetError
    // still explains a failed start after Spawn has called Stop.
    m_nPid = -1;
    if (m_nStdoutFd >= 0) close(m_nStdoutFd);
    m_nStdoutFd = -1;
    m_nPort = 0;
    m_strBaseUrl.clear();
}

std::string StandInServer::LocalhostUrl(const std::string& strPath) const {
    return std::string(IsHttps() ? "https" : "http") + "://localhost:" + std::to_string(m_nPort) + strPath;
}

Json::Value StandInServer::ClientSettings(const Json::Value& extra) const {
    Json::Value settings(Json::objectValue);
    // A test run given a settings file of its own (the features switched off)
    // keeps it when the base URLs are pointed here.
    const char* pszSettings = std::getenv("QORTRAVEL_SETTINGS");
    JsonUtil::Parse(ReadText(pszSettings && *pszSettings ? std::string(pszSettings)
                                                         : ProjectDir() + "/config/settings.json"),
                    settings);
    // Settings that are not a JSON object are replaced by an empty one, so the keys below can be
    // set.
    if (!settings.isObject()) settings = Json::Value(Json::objectValue);
    for (const char* pszKey : {"api_base_production", "api_base_development", "api_base_uat"})
        settings[pszKey] = ApiBase();
    for (const char* pszKey : {"update_base_production", "update_base_uat"}) settings[pszKey] = PhpBase();
    settings["extra_root_certificate"] = IsHttps() ? CaCertificate() : "";
    // Applied last, so a member of extra can override even the base URLs set above.
    if (extra.isObject())
        for (const std::string& strName : extra.getMemberNames()) settings[strName] = extra[strName];
    return settings;
}

bool StandInServer::ApplyClientSettings(const Json::Value& extra) const {
    return Configuration::Share()->LoadText(JsonUtil::WriteCompact(ClientSettings(extra)));
}

long StandInServer::Send(const std::string& strMethod, const std::string& strPath, const std::string& strBody,
                         std::string* pReply, const std::string& strContentType) const {
    if (!IsRunning()) return 0;
    CURL* pCurl = curl_easy_init();
    if (!pCurl) return 0;
    std::string strReply;
    std::string strUrl = Url(strPath);
    curl_slist* pHeaders = curl_slist_append(nullptr, ("Content-Type: " + strContentType).c_str());
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, strMethod.c_str());
    // A POST with an empty body still needs these options to go out as a POST with length 0. The
    // explicit size lets a body contain zero bytes, and libcurl does not copy the text, so strBody
    // must last until the transfer ends.
    if (!strBody.empty() || strMethod == "POST") {
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(strBody.size()));
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, strBody.c_str());
    }
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaders);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, AppendReply);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &strReply);
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, 30L);
    if (IsHttps()) {
        std::string strCa = CaCertificate();
        curl_easy_setopt(pCurl, CURLOPT_CAINFO, strCa.c_str());
    }
    long nStatus = 0;
    // An error status such as 404 still counts as a completed transfer and is returned as it is; 0
    // means no complete answer came.
    if (curl_easy_perform(pCurl) == CURLE_OK) curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    curl_slist_free_all(pHeaders);
    curl_easy_cleanup(pCurl);
    if (pReply) *pReply = strReply;
    return nStatus;
}

bool StandInServer::Reset(bool bData) {
    return Send("POST", "/__test__/reset", bData ? "{\"data\":true}" : "{}") == 200;
}

bool StandInServer::SetFault(const std::string& strFaultJson) {
    return Send("POST", "/__test__/faults", strFaultJson) == 200;
}

bool StandInServer::SetFault(const Json::Value& fault) { return SetFault(JsonUtil::WriteCompact(fault)); }

bool StandInServer::ClearFaults() { return Send("DELETE", "/__test__/faults", "") == 200; }

bool StandInServer::SetConfig(const Json::Value& config) {
    return Send("POST", "/__test__/config", JsonUtil::WriteCompact(config)) == 200;
}

Json::Value StandInServer::Requests(const std::string& strPath, long long nSince) {
    std::string strQuery;
    if (!strPath.empty()) {
        // Escaping keeps characters such as "&" in the path from splitting the query: path "/a"
        // with nSince 5 gives "?path=%2Fa&since=5".
        char* pszEscaped = curl_easy_escape(nullptr, strPath.c_str(), static_cast<int>(strPath.size()));
        strQuery += std::string("path=") + (pszEscaped ? pszEscaped : "");
        curl_free(pszEscaped);
    }
    if (nSince >= 0) strQuery += (strQuery.empty() ? "since=" : "&since=") + std::to_string(nSince);
    std::string strReply;
    Json::Value requests;
    // A null value means the call failed, while an empty array means that no request matched; a
    // test should tell the two apart.
    if (Send("GET", "/__test__/requests" + (strQuery.empty() ? "" : "?" + strQuery), "", &strReply) != 200 ||
        !JsonUtil::Parse(strReply, requests) || !requests.isArray())
        return Json::Value();
    return requests;
}

Json::Value StandInServer::Data() {
    std::string strReply;
    Json::Value data;
    // Unlike Requests, this accepts any JSON that parses, whether or not it is an array.
    if (Send("GET", "/__test__/data", "", &strReply) != 200 || !JsonUtil::Parse(strReply, data)) return Json::Value();
    return data;
}

}  // namespace nettest
