// The school-platform stand-in (server/qorserver.py) as a test fixture: started
// as a child process on a free loopback port with a temporary database seeded
// with the demo school and the test controls on, optionally over HTTPS with a
// throw-away test authority (server/testca.py), stopped with SIGTERM.
//
// Typical use: one server per test program, reset between tests:
//
//     nettest::StandInServer& server = nettest::StandInServer::Http();
//     ASSERT_TRUE(server.IsRunning()) << server.GetError();
//     server.Reset();                       // in SetUp
//     server.ApplyClientSettings();         // every base URL points at it
//     server.SetFault(R"({"path":"/api/api2/getUserClassList","mode":"html"})");
//     ... step frames ...
//     Json::Value requests = server.Requests("/api/api2/getUserClassList");
//
// Control requests are blocking libcurl calls of the fixture's own; they never
// go through the code under test.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace engine {
class HeadlessBackend;
}

namespace nettest {

class StandInServer {
public:
    struct Options {
        bool bHttps = false;
        // With bHttps: which certificate of the test authority the server shows:
        // "server" (127.0.0.1 and localhost), "wronghost" (qortravel.invalid only)
        // or "untrusted" (signed by an authority nobody trusts).
        std::string strCertificate = "server";
        std::string strAvatarsDir;   // --avatars, "" for the drawn portraits
        std::string strSettingsPath; // --settings, "" for config/settings.json
        int nServerType = 0;         // --server-type
    };

    StandInServer() = default;
    ~StandInServer();  // stops the server and removes its temporary folder
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Process-wide servers made and started on first use, stopped at exit:
    // plain HTTP, and HTTPS with the "server" certificate.
    static StandInServer& Http();
    static StandInServer& Https();

    // Starts the server and waits (at most 20 s) for its "listening on" line.
    // False, with GetError() telling why, when it does not come up.
    bool Start(const Options& options);
    bool Start();  // plain HTTP, the "server" defaults
    // SIGTERM, then waits for the child (SIGKILL after 5 s).
    void Stop();
    bool IsRunning() const { return m_nPid > 0; }
    bool RunsInCurrentTimeZone() const;
    const std::string& GetError() const { return m_strError; }

    int Port() const { return m_nPort; }
    bool IsHttps() const { return m_options.bHttps; }
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT", no trailing "/".
    const std::string& BaseUrl() const { return m_strBaseUrl; }
    // BaseUrl() followed by the path ("/avatars/teacher07.png").
    std::string Url(const std::string& strPath) const { return m_strBaseUrl + strPath; }
    std::string ApiBase() const { return m_strBaseUrl + "/api/api2/"; }
    std::string PhpBase() const { return m_strBaseUrl + "/qorpublic/velumix/"; }
    // The same server reached through "localhost" (a name the certificate has).
    std::string LocalhostUrl(const std::string& strPath) const;

    // The fixture's temporary folder (ends with "/"): database, test authority.
    const std::string& TempDir() const { return m_strTempDir; }
    // The test authority's files ("ca.crt", "other-ca.crt", ...); "" over HTTP.
    std::string AuthorityFile(const std::string& strName) const;
    std::string CaCertificate() const { return AuthorityFile("ca.crt"); }

    // Loads into Configuration::Share() the project's settings file with every
    // API and update base URL pointing at this server, "extra_root_certificate"
    // set to the test authority over HTTPS, then the members of `extra` on top
    // (for example {"max_reply_bytes": 65536}). False when it cannot be loaded.
    bool ApplyClientSettings(const Json::Value& extra = Json::Value(Json::objectValue)) const;
    // The same settings as a JSON object, without loading them.
    Json::Value ClientSettings(const Json::Value& extra = Json::Value(Json::objectValue)) const;

    // ---- test controls (each false / null when the server does not answer 200)
    // Forgets recorded requests, faults, sessions and config; with bData the
    // database is wiped and the demo school seeded afresh.
    bool Reset(bool bData = false);
    // Queues one fault object or an array of them (a JSON text or value).
    bool SetFault(const std::string& strFaultJson);
    bool SetFault(const char* pszFaultJson) { return SetFault(std::string(pszFaultJson ? pszFaultJson : "")); }
    bool SetFault(const Json::Value& fault);
    bool ClearFaults();
    // {"time_offset": S, "server_type": N}
    bool SetConfig(const Json::Value& config);
    // The recorded requests, oldest first (an array; null when unreadable),
    // only those of `strPath` when given, only after sequence `nSince` when >= 0.
    Json::Value Requests(const std::string& strPath = "", long long nSince = -1);
    // The whole data set.
    Json::Value Data();

    // A blocking request of the fixture's own to this server (trusting the test
    // authority over HTTPS). Returns the HTTP status (0 when no answer) and the
    // reply in *pReply when given.
    long Send(const std::string& strMethod, const std::string& strPath, const std::string& strBody,
              std::string* pReply = nullptr, const std::string& strContentType = "application/json") const;

    // Where the project's files are (server/, config/).
    static std::string ProjectDir();

private:
    bool MakeTempDir();
    bool MakeAuthority();
    bool Spawn(const std::string& strDb);
    bool ReadListeningLine(int nFd);
    void RemoveTempDir();

    Options m_options;
    std::string m_strTimeZone;  // the TZ the running server was started with
    pid_t m_nPid = -1;
    int m_nStdoutFd = -1;  // kept open: a closed pipe would kill the server on a write
    int m_nPort = 0;
    std::string m_strBaseUrl;
    std::string m_strTempDir;
    std::string m_strError;
};

// Steps the headless engine's frames (with a 1 ms real pause between them: the
// network runs on real time) until `done` is true or `dSeconds` of real time
// have passed. Returns whether `done` became true; *pLongestFrame, when given,
// receives the longest single frame in seconds of real time.
bool StepFramesUntil(engine::HeadlessBackend& backend, const std::function<bool()>& done,
                     double dSeconds = 10.0, double* pLongestFrame = nullptr);

// Seconds of real time (steady clock), for measuring frames.
double RealSeconds();

}  // namespace nettest
