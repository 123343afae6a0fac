// The key store's password and the desktop's Secret Service: each start of
// the application is a JVM of its own (tests/platform/java/KeyStoreProbe)
// that protects or unprotects through MainActivity, as the bridge does, on
// data and configuration folders that stay from one start to the next.
//
// The Secret Service is GNOME Keyring on a private session bus of the test
// (support/Keyring.h): `gnome-keyring-daemon --foreground
// --components=secrets --unlock` with the test's keyring password on
// standard input and HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR in the test's
// own folder creates and unlocks a "login" collection, which becomes the
// default one. Started again without --unlock on the same folder, the login
// collection is there but locked; on a fresh folder there is no default
// collection. The probe JVMs get only that bus in their environment.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Keyring.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testbus::KeyringDaemon;
using testbus::PrivateBus;

constexpr const char* kKeyringPassword = "keyring-test-password";
constexpr const char* kPassword = "s3cret P\xC3\xA4sswort";
constexpr const char* kConsolePrefix = "[qortravel-platform] ";
constexpr const char* kFileLine = "is only as safe as that file";
constexpr const char* kJniWarning = "WARNING in native method";
constexpr const char* kUnavailableLine = "the saved password is unavailable until it is back";

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Mode(const fs::path& file) {
    struct stat info {};
    return stat(file.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// What one start of the application answered and printed.
struct Start {
    std::vector<std::string> vecAnswers;  // "= TEXT" or "null", one per request
    std::vector<std::string> vecConsole;  // the platform layer's console lines
    int nStatus = -1;

    std::string Answer(size_t n) const { return n < vecAnswers.size() ? vecAnswers[n] : "<none>"; }
    size_t LinesWith(const std::string& strText) const {
        size_t nCount = 0;
        for (const std::string& strLine : vecConsole) nCount += strLine.find(strText) != std::string::npos;
        return nCount;
    }
};

std::vector<std::string> Lines(const std::string& strText) {
    std::vector<std::string> vecLines;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);) vecLines.push_back(strLine);
    return vecLines;
}

// Public, so that the cases' own steps (lambdas) may prepare the fixture.
class SecretServiceStore : public ::testing::Test {
public:
    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-secrets-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_dir = strPattern;
        fs::create_directories(Home());
        std::string strError;
        m_pBus = PrivateBus::Start(strError);
        ASSERT_TRUE(m_pBus) << strError;
        std::ofstream(Settings()) << "{\"platform\": {\"data_directory\": \"" << Data().string()
                                  << "\", \"config_directory\": \"" << Config().string() << "\"}}";
    }

    void TearDown() override {
        StopKeyring();
        m_pBus.reset();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path Home() const { return m_dir / "home"; }
    fs::path Data() const { return m_dir / "app"; }
    fs::path Config() const { return m_dir / "config"; }
    fs::path Settings() const { return m_dir / "settings.json"; }
    fs::path Answers() const { return m_dir / "answers.txt"; }
    std::string Bus() const { return m_pBus->Address(); }

    // The keyring on the private bus; unlocked with the test's password, or locked.
    void StartKeyring(bool bUnlocked) {
        StopKeyring();
        std::string strError;
        m_pKeyring = KeyringDaemon::Start(*m_pBus, Home().string(), bUnlocked ? kKeyringPassword : "", strError);
        ASSERT_TRUE(m_pKeyring) << strError;
    }
    void StopKeyring() {
        if (m_pKeyring) {
            EXPECT_TRUE(m_pKeyring->Stop()) << "the keyring's name stayed on the bus";
            m_pKeyring.reset();
        }
    }

    // One start of the application with these requests ("protect:TEXT", "unprotect:TEXT").
    Start Run(const std::vector<std::string>& vecRequests, const std::string& strBusAddress,
              const std::string& strPlatformJar = QT_PLATFORM_JAR) {
        std::vector<std::string> vecArgs = {QT_JAVA, "-Xcheck:jni", "-Dqortravel.settings=" + Settings().string(),
                                            "-cp", strPlatformJar + ":" + QT_GSON_JAR + ":" + QT_PROBE_JAR,
                                            "KeyStoreProbe", Answers().string()};
        vecArgs.insert(vecArgs.end(), vecRequests.begin(), vecRequests.end());
        testbus::ChildProcess java(vecArgs, testbus::ChildEnvironment(Home().string(), strBusAddress));
        EXPECT_TRUE(java.Started()) << java.Problem();
        Start start;
        start.nStatus = java.Wait(60s);
        start.vecAnswers = Lines(ReadAll(Answers()));
        fs::remove(Answers());
        for (const std::string& strLine : Lines(java.Errors())) {
            if (strLine.rfind(kConsolePrefix, 0) == 0) start.vecConsole.push_back(strLine);
        }
        EXPECT_EQ(start.nStatus, 0) << java.Errors();
        // A misuse of JNI, as -Xcheck:jni reports it. The same check also notes that GLib's first
        // connection sets SIGPIPE to be ignored in place of the JVM's handler, which ignores it too.
        EXPECT_EQ(java.Errors().find(kJniWarning), std::string::npos) << java.Errors();
        EXPECT_EQ(java.Output().find(kJniWarning), std::string::npos) << java.Output();
        return start;
    }

    // The protected text of kPassword made by one start; empty when there is none.
    std::string Protected(const Start& start) const {
        const std::string strAnswer = start.Answer(0);
        return strAnswer.rfind("= qtks1:", 0) == 0 ? strAnswer.substr(2) : std::string();
    }

    // A start that reads the saved password back from its protected text.
    Start Unprotects(const std::string& strProtected, const std::string& strBusAddress,
                     const std::string& strPlatformJar = QT_PLATFORM_JAR) {
        Start start = Run({"unprotect:" + strProtected}, strBusAddress, strPlatformJar);
        EXPECT_EQ(start.Answer(0), std::string("= ") + kPassword);
        return start;
    }

    // The configuration folder's files of the key store with that ending.
    std::vector<fs::path> ConfigFiles(const std::string& strExtension) const {
        std::vector<fs::path> vecFiles;
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(Config(), ignored))
            if (entry.path().extension() == strExtension) vecFiles.push_back(entry.path());
        return vecFiles;
    }
    std::vector<fs::path> SecretFiles() const { return ConfigFiles(".secret"); }
    std::vector<fs::path> Markers() const { return ConfigFiles(".in-secret-service"); }

    // The item the Secret Service holds for this data folder, as another client finds it.
    std::string ServiceItem() {
        testbus::ChildProcess lookup({"secret-tool", "lookup", "application", "com.vek.qortravel", "data-directory",
                                      Data().string()},
                                     testbus::ChildEnvironment(Home().string(), Bus()));
        EXPECT_TRUE(lookup.Started()) << lookup.Problem();
        lookup.Wait(20s);
        return lookup.Output();
    }

    fs::path m_dir;
    std::unique_ptr<PrivateBus> m_pBus;
    std::unique_ptr<KeyringDaemon> m_pKeyring;
};

TEST_F(SecretServiceStore, TheSecretIsAnItemOfTheServiceAndOpensTheStoreAfterARestart) {
    StartKeyring(true);
    const Start first = Run({std::string("protect:") + kPassword}, Bus());
    const std::string strProtected = Protected(first);
    ASSERT_FALSE(strProtected.empty()) << first.Answer(0);
    EXPECT_TRUE(first.vecConsole.empty()) << first.vecConsole[0];

    EXPECT_TRUE(SecretFiles().empty()) << "no secret file beside the item";
    EXPECT_FALSE(fs::exists(Data() / "keystore.secret"));
    ASSERT_EQ(Markers().size(), 1u);
    EXPECT_EQ(Mode(Markers()[0]), 0600);
    EXPECT_EQ(ServiceItem().size(), 44u) << "32 random bytes in Base64, found by the application and the folder";

    EXPECT_TRUE(Unprotects(strProtected, Bus()).vecConsole.empty());
}

// Where no Secret Service keeps it, the secret is an owner-only file of the
// configuration folder, and the start says once what that means.
TEST_F(SecretServiceStore, WithoutAServiceTheSecretIsAFileOfTheConfigurationFolderWithOneConsoleLine) {
    struct Case {
        const char* pszWhat;
        std::function<std::string(SecretServiceStore&)> prepare;  // the bus address the starts get
        const char* pszWhy;                                         // in the console line
        bool bJniLibrary = true;
    };
    const std::vector<Case> vecCases = {
        {"no session bus", [](SecretServiceStore&) { return testbus::NoBusAddress(); },
         "none is running"},
        {"a bus without a Secret Service", [](SecretServiceStore& t) { return t.Bus(); }, "none is running"},
        {"a keyring without a default collection",
         [](SecretServiceStore& t) {
             t.StartKeyring(false);
             return t.Bus();
         },
         "it did not keep the item"},
        {"the default collection locked",
         [](SecretServiceStore& t) {
             t.StartKeyring(true);
             t.StartKeyring(false);
             return t.Bus();
         },
         "it is locked"},
        {"without the platform layer's JNI library", [](SecretServiceStore& t) { return t.Bus(); }, "none is running",
         false},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        TearDown();
        SetUp();
        // Without the JNI library: platform.jar alone in a folder, and no library path.
        std::string strJar = QT_PLATFORM_JAR;
        if (!c.bJniLibrary) {
            strJar = (m_dir / "platform.jar").string();
            fs::copy_file(QT_PLATFORM_JAR, strJar);
        }
        const std::string strBus = c.prepare(*this);
        const Start first = Run({std::string("protect:") + kPassword}, strBus, strJar);
        const std::string strProtected = Protected(first);
        ASSERT_FALSE(strProtected.empty()) << first.Answer(0);
        const bool bNative = c.bJniLibrary;
        ASSERT_EQ(first.vecConsole.size(), bNative ? 1u : 2u);
        EXPECT_EQ(first.LinesWith(kFileLine), 1u) << first.vecConsole.back();
        EXPECT_EQ(first.LinesWith(c.pszWhy), 1u) << first.vecConsole.back();
        EXPECT_EQ(first.LinesWith("cannot be loaded"), bNative ? 0u : 1u);

        ASSERT_EQ(SecretFiles().size(), 1u);
        EXPECT_EQ(Mode(SecretFiles()[0]), 0600);
        EXPECT_EQ(Mode(Config()), 0700);
        EXPECT_TRUE(Markers().empty());
        EXPECT_FALSE(fs::exists(Data() / "keystore.secret")) << "not beside the store";

        Unprotects(strProtected, strBus, strJar);
    }
}

// Once the secret is an item of the service, a start that cannot reach it
// draws no new one: the saved password waits for the service to come back.
TEST_F(SecretServiceStore, ASecretInAServiceOutOfReachIsNeverReplaced) {
    struct Case {
        const char* pszWhat;
        std::function<std::string(SecretServiceStore&)> makeOutOfReach;
        const char* pszWhy;
    };
    const std::vector<Case> vecCases = {
        {"the keyring not running",
         [](SecretServiceStore& t) {
             t.StopKeyring();
             return t.Bus();
         },
         "which is not running"},
        {"no session bus",
         [](SecretServiceStore& t) {
             t.StopKeyring();
             return testbus::NoBusAddress();
         },
         "which is not running"},
        {"the keyring locked",
         [](SecretServiceStore& t) {
             t.StartKeyring(false);
             return t.Bus();
         },
         "which is locked"},
    };
    for (const Case& c : vecCases) {
        SCOPED_TRACE(c.pszWhat);
        TearDown();
        SetUp();
        StartKeyring(true);
        const std::string strProtected = Protected(Run({std::string("protect:") + kPassword}, Bus()));
        ASSERT_FALSE(strProtected.empty());
        const std::string strStore = ReadAll(Data() / "keystore.p12");

        const std::string strBus = c.makeOutOfReach(*this);
        const Start away = Run({"unprotect:" + strProtected, "protect:another"}, strBus);
        EXPECT_EQ(away.Answer(0), "null") << "the saved password is unavailable";
        EXPECT_EQ(away.Answer(1), "null") << "nothing new is protected with a key it cannot open later";
        ASSERT_EQ(away.vecConsole.size(), 1u) << "one line, however often it is asked";
        EXPECT_EQ(away.LinesWith(kUnavailableLine), 1u) << away.vecConsole[0];
        EXPECT_EQ(away.LinesWith(c.pszWhy), 1u) << away.vecConsole[0];
        EXPECT_TRUE(SecretFiles().empty()) << "no new secret";
        EXPECT_EQ(ReadAll(Data() / "keystore.p12"), strStore);

        StartKeyring(true);
        EXPECT_TRUE(Unprotects(strProtected, Bus()).vecConsole.empty()) << "the same secret, found again";
    }
}

// An installation from before the service: its secret file, in either old
// place, becomes the item, and goes once the item reads back.
TEST_F(SecretServiceStore, AnEarlierInstallationsSecretMovesIntoTheService) {
    struct Case {
        const char* pszWhat;
        bool bBesideTheStore;
        bool bUnlocked;
    };
    for (const Case& c : {Case{"from beside the store", true, true}, Case{"from the configuration folder", false, true},
                          Case{"not while the service is locked", false, false}}) {
        SCOPED_TRACE(c.pszWhat);
        TearDown();
        SetUp();
        const std::string strProtected =
            Protected(Run({std::string("protect:") + kPassword}, testbus::NoBusAddress()));
        ASSERT_FALSE(strProtected.empty());
        ASSERT_EQ(SecretFiles().size(), 1u);
        fs::path old = SecretFiles()[0];
        const std::string strSecret = ReadAll(old);
        if (c.bBesideTheStore) {
            fs::rename(old, Data() / "keystore.secret");
            old = Data() / "keystore.secret";
        }

        StartKeyring(true);
        if (!c.bUnlocked) StartKeyring(false);
        const Start moved = Unprotects(strProtected, Bus());
        if (c.bUnlocked) {
            EXPECT_TRUE(moved.vecConsole.empty());
            EXPECT_FALSE(fs::exists(old)) << "gone once the item read back";
            EXPECT_TRUE(SecretFiles().empty());
            EXPECT_EQ(Markers().size(), 1u);
            EXPECT_EQ(ServiceItem(), strSecret);
        } else {
            EXPECT_EQ(moved.LinesWith(kFileLine), 1u);
            EXPECT_EQ(ReadAll(SecretFiles().at(0)), strSecret) << "kept where the service cannot take it";
            EXPECT_TRUE(Markers().empty());
        }
        Unprotects(strProtected, Bus());
    }
}

}  // namespace
