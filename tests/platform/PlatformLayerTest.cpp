// The desktop platform layer (platform.jar) inside a real JVM: it implements
// every method the bridge looks up and declares every entry point the bridge
// exports, with the same signatures; and what it does for real (status from
// the settings, reachability, key store, beacon replay, callbacks) behaves.

#include "bridge/PlatformMethods.h"
#include "platform/PlatformJvm.h"
#include "support/TestJvm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using platformtest::Callback;
using platformtest::kMain;
using platformtest::PlatformJvm;

namespace {

// Drives the Java platform classes through a live JVM and checks them from outside: reflection
// compares their methods with the bridge's tables, and the other tests write a settings file, call
// static methods and inspect results, files or recorded callbacks. The JVM, its settings file and
// its callback record outlive a single test, so SetUp resets the last two before each one.
// TearDown only looks for JNI warnings, so a test that opens the scanner has to close it itself.
class PlatformLayer : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = &PlatformJvm::Get();
        env = jvm->Env();
        // Settings stay on disk between tests, so an empty platform section here keeps one test's
        // force_offline or beacon_scenario from leaking into the next.
        jvm->WriteSettings("http://127.0.0.1:9/api/api2/", "");
        jvm->ClearCallbacks();
    }

    void TearDown() override { testjvm::ExpectNoJniWarning(); }

    // In the returned pair, first is false when Java answered null, which is how a refusal shows
    // up in these tests.
    std::pair<bool, std::string> Protect(const std::string& strPlain) {
        return jvm->CallStringMethod(kMain, "callProtectSecret", "(Ljava/lang/String;)Ljava/lang/String;", &strPlain);
    }
    // Takes a pointer where Protect takes a reference, so that a test can hand Java a null string.
    std::pair<bool, std::string> Unprotect(const std::string* pText) {
        return jvm->CallStringMethod(kMain, "callUnprotectSecret", "(Ljava/lang/String;)Ljava/lang/String;", pText);
    }

    // Modifiers of a static method through reflection; -1 when it is not found.
    int Modifiers(const char* szClass, const char* szName, const char* szSig) {
        jclass cls = env->FindClass(szClass);
        // A failed lookup leaves a Java exception pending, and it must be cleared before further
        // JNI calls are made on this thread.
        if (!cls) {
            env->ExceptionClear();
            return -1;
        }
        int nModifiers = -1;
        // The match is on exact name and signature and on static methods alone, so an instance
        // method or a changed parameter type also ends as -1.
        jmethodID method = env->GetStaticMethodID(cls, szName, szSig);
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (method) {
            // JNI_TRUE says the ID belongs to a static method. The reflected object's modifiers
            // are a bit set: public static native is 0x0001 + 0x0008 + 0x0100 = 0x0109, which the
            // callers test with kStatic and kNative.
            jobject reflected = env->ToReflectedMethod(cls, method, JNI_TRUE);
            jclass methodClass = env->FindClass("java/lang/reflect/Method");
            nModifiers = env->CallIntMethod(reflected, env->GetMethodID(methodClass, "getModifiers", "()I"));
            Checked();
            // The test thread stays attached to the JVM, so local references are not released by a
            // return to Java. Without these deletes they would pile up as the contract tests walk
            // their tables.
            env->DeleteLocalRef(methodClass);
            env->DeleteLocalRef(reflected);
        }
        env->DeleteLocalRef(cls);
        return nModifiers;
    }

    // Names of the native methods a class declares.
    std::set<std::string> DeclaredNatives(const char* szClass) {
        // A set of bare names: overloads collapse into one entry, and signatures are left to
        // Modifiers.
        std::set<std::string> names;
        jclass cls = env->FindClass(szClass);
        if (!cls) {
            env->ExceptionClear();
            return names;
        }
        jclass classClass = env->FindClass("java/lang/Class");
        jclass methodClass = env->FindClass("java/lang/reflect/Method");
        // getDeclaredMethods includes private methods but not inherited ones, so the answer covers
        // exactly what the class itself declares.
        jmethodID getDeclared = env->GetMethodID(classClass, "getDeclaredMethods", "()[Ljava/lang/reflect/Method;");
        jmethodID getModifiers = env->GetMethodID(methodClass, "getModifiers", "()I");
        jmethodID getName = env->GetMethodID(methodClass, "getName", "()Ljava/lang/String;");
        auto methods = static_cast<jobjectArray>(env->CallObjectMethod(cls, getDeclared));
        Checked();
        // The array is null if the reflective call threw; Checked has then already recorded the
        // failure, and the loop is skipped.
        for (jsize i = 0; methods && i < env->GetArrayLength(methods); ++i) {
            jobject method = env->GetObjectArrayElement(methods, i);
            int nModifiers = env->CallIntMethod(method, getModifiers);
            Checked();
            if (nModifiers & kNative) {
                auto name = static_cast<jstring>(env->CallObjectMethod(method, getName));
                Checked();
                const char* psz = env->GetStringUTFChars(name, nullptr);
                // The set stores its own copy of the characters, which have to be copied before
                // the release on the next line.
                names.insert(psz);
                env->ReleaseStringUTFChars(name, psz);
                env->DeleteLocalRef(name);
            }
            env->DeleteLocalRef(method);
        }
        if (methods) env->DeleteLocalRef(methods);
        env->DeleteLocalRef(methodClass);
        env->DeleteLocalRef(classClass);
        env->DeleteLocalRef(cls);
        return names;
    }

    // Every call into Java is followed by a look at its exception, as -Xcheck:jni demands.
    void Checked() {
        // The failure recorded here is not fatal: the caller carries on with whatever the call
        // returned, but with no exception pending.
        if (!env->ExceptionCheck()) return;
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "a reflective call threw";
    }

    static constexpr int kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC
    static constexpr int kNative = 0x0100;  // java.lang.reflect.Modifier.NATIVE

    PlatformJvm* jvm = nullptr;
    // A JNIEnv belongs to one thread, so this pointer may be used only on the thread that ran
    // SetUp.
    JNIEnv* env = nullptr;
};

// A loopback listener that accepts (the kernel completes the handshake) while it is open.
class LoopbackServer {
public:
    LoopbackServer() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below; a fixed
        // number could collide with another process.
        address.sin_port = 0;
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_fd, 8);
        socklen_t nLength = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &nLength);
        m_nPort = ntohs(address.sin_port);
    }
    ~LoopbackServer() { Close(); }
    // Can be called more than once: resetting m_fd keeps the destructor from closing a descriptor
    // number that may have been reused by then. The port number is kept, so Url() still names the
    // address after closing.
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    int Port() const { return m_nPort; }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort) + "/api/api2/"; }

private:
    int m_fd = -1;
    int m_nPort = 0;
};

// Permission bits without the file type: a regular file with st_mode 0100600 gives 0600. A missing
// path gives -1, which equals no expected mode, so the comparison fails instead of passing by
// accident.
int Mode(const std::string& strPath) {
    struct stat info {};
    if (stat(strPath.c_str(), &info) != 0) return -1;
    return info.st_mode & 07777;
}

// Returns an empty text when every callback was a beacon report, otherwise a message naming the
// first stranger. Reports ahead of the stranger are already in pOut, so callers assert on the
// result before using the list.
std::string ReportsOf(const std::vector<Callback>& calls, std::vector<std::string>* pOut) {
    for (const Callback& call : calls) {
        if (call.name != "bcReturn") return "unexpected callback " + call.name;
        pOut->push_back(call.args);
    }
    return "";
}

// ---- The contract with the bridge ----

TEST_F(PlatformLayer, ImplementsEveryPlatformMethodTheBridgeLooksUp) {
    for (const qortravel::PlatformMethod& row : qortravel::kPlatformMethods) {
        int nModifiers = Modifiers(row.szClass, row.szName, row.szSignature);
        EXPECT_NE(nModifiers, -1) << row.szClass << "." << row.szName << row.szSignature << " is missing";
        // -1 has every bit set, so without this guard a missing method would also be reported as
        // native.
        if (nModifiers != -1) {
            EXPECT_FALSE(nModifiers & kNative) << row.szName << " must be implemented in Java";
        }
    }
}

TEST_F(PlatformLayer, DeclaresEveryNativeEntryPointTheBridgeExports) {
    std::map<std::string, std::set<std::string>> exported;
    for (const qortravel::NativeEntryPoint& entry : qortravel::kNativeEntryPoints) {
        // Recorded before the signature is checked, so a method declared with a different
        // signature is reported once here and not again by the name comparison below.
        exported[entry.szClass].insert(entry.szName);
        int nModifiers = Modifiers(entry.szClass, entry.szName, entry.szSignature);
        if (nModifiers == -1) {
            ADD_FAILURE() << entry.szClass << "." << entry.szName << entry.szSignature << " is not declared";
            continue;
        }
        EXPECT_TRUE((nModifiers & kNative) && (nModifiers & kStatic))
            << entry.szClass << "." << entry.szName << " must be a static native method";
    }
    for (const std::string& strUnbound : jvm->UnboundEntryPoints()) ADD_FAILURE() << strUnbound << " cannot be bound";
    // The other way round: a native method the bridge does not export would fail when called.
    for (const auto& [strClass, names] : exported) {
        for (const std::string& strName : DeclaredNatives(strClass.c_str())) {
            EXPECT_TRUE(names.count(strName)) << strClass << "." << strName << " has no entry point in the bridge";
        }
    }
}

// ---- Status from the settings ----

TEST_F(PlatformLayer, StatusFollowsTheSettingsWithReadyDefaults) {
    EXPECT_EQ(jvm->CallInt(kMain, "callCheckBluetooth"), 0);
    EXPECT_TRUE(jvm->CallBool(kMain, "callCheckCoarseLocation"));
    EXPECT_TRUE(jvm->CallBool(kMain, "callCheckCamera"));

    // The new values must take effect without a restart, since the layer reads the file on every
    // query. The single permissions_granted switch has to turn off all five checks below.
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("bluetooth_status": 2, "permissions_granted": false)");
    EXPECT_EQ(jvm->CallInt(kMain, "callCheckBluetooth"), 2);
    for (const char* szCheck : {"callCheckCoarseLocation", "callCheckFineLocation", "callCheckCamera",
                                "callCheckRecordAudio", "callCheckExternalStorage"}) {
        EXPECT_FALSE(jvm->CallBool(kMain, szCheck)) << szCheck;
    }

    // The map service is absent on a desktop.
    EXPECT_FALSE(jvm->CallBool(kMain, "callCheckService"));
    // -1 is the layer's own answer; a call that failed would give CallInt's -12345 instead.
    EXPECT_EQ(jvm->CallInt(kMain, "callGetDistResult"), -1);
}

TEST_F(PlatformLayer, InternetStatusIsARealReachabilityCheck) {
    LoopbackServer server;
    jvm->WriteSettings(server.Url(), R"("reachability_timeout_ms": 1000)");
    EXPECT_EQ(jvm->CallInt(kMain, "callGetInternetStatus"), 1);

    // The listener is still open and answered 1 a moment ago, so the 2 can only come from
    // force_offline.
    jvm->WriteSettings(server.Url(), R"("force_offline": true)");
    EXPECT_EQ(jvm->CallInt(kMain, "callGetInternetStatus"), 2);

    server.Close();
    // Written again to drop force_offline; the URL still names the port that has just been closed,
    // so this 2 comes from the probe itself.
    jvm->WriteSettings(server.Url(), R"("reachability_timeout_ms": 1000)");
    EXPECT_EQ(jvm->CallInt(kMain, "callGetInternetStatus"), 2);

    // An address that cannot be parsed must count as unreachable and not throw, since a pending
    // exception fails the test.
    jvm->WriteSettings("not a url", "");
    EXPECT_EQ(jvm->CallInt(kMain, "callGetInternetStatus"), 2);
}

// ---- Data directory: device id, storage, key store ----

TEST_F(PlatformLayer, DeviceIdentifierIsStableAndStorageDirectoryExists) {
    auto first = jvm->CallStringMethod(kMain, "getUniquePsuedoID", "()Ljava/lang/String;", nullptr);
    auto second = jvm->CallStringMethod(kMain, "getUniquePsuedoID", "()Ljava/lang/String;", nullptr);
    ASSERT_TRUE(first.first);
    EXPECT_EQ(first.second.size(), 32u);
    EXPECT_EQ(first.second, second.second);

    auto storage = jvm->CallStringMethod(kMain, "getStorageDirectory", "()Ljava/lang/String;", nullptr);
    EXPECT_EQ(storage.second, jvm->DataHome() + "/qortravel/storage");
    // Zeroed so that S_ISDIR gives false, and does not read garbage, if stat fails after the
    // non-fatal check.
    struct stat info {};
    EXPECT_EQ(stat(storage.second.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(PlatformLayer, KeyStoreProtectsWithAFreshNonceAndRefusesTampering) {
    // The bytes C3 A4 are one non-ASCII letter in UTF-8, so the round trip also covers the text
    // conversion between C++ and Java.
    const std::string strSecret = "s3cret P\xC3\xA4sswort";
    auto first = Protect(strSecret);
    auto second = Protect(strSecret);
    ASSERT_TRUE(first.first && second.first);
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    EXPECT_EQ(first.second.rfind("qtks1:", 0), 0u) << first.second;
    // ':' is in no Base64 alphabet, so the text as a whole never decodes as Base64.
    EXPECT_NE(first.second.find(':'), std::string::npos);
    EXPECT_EQ(first.second.find(strSecret), std::string::npos);
    EXPECT_NE(first.second, second.second);

    EXPECT_EQ(Unprotect(&first.second), std::make_pair(true, strSecret));
    EXPECT_EQ(Unprotect(&second.second), std::make_pair(true, strSecret));

    std::string strTampered = first.second;
    // Half the length plus 3 always falls behind the six characters of "qtks1:", so the damage
    // hits the protected content and not the marker. The swap below always changes the character:
    // 'A' becomes 'B' and anything else becomes 'A'.
    char& c = strTampered[strTampered.size() / 2 + 3];
    c = c == 'A' ? 'B' : 'A';
    EXPECT_FALSE(Unprotect(&strTampered).first);
    // Twenty characters keep the whole prefix and 14 characters of content, so the refusal cannot
    // be due to a missing marker.
    std::string strTruncated = first.second.substr(0, 20);
    EXPECT_FALSE(Unprotect(&strTruncated).first);
    std::string strForeign = "c2VjcmV0";  // plain Base64, not a protected text
    EXPECT_FALSE(Unprotect(&strForeign).first);
    EXPECT_FALSE(Unprotect(nullptr).first);

    const std::string strDir = jvm->DataHome() + "/qortravel";
    // The modes are compared exactly: any access for group or others fails, and so does a path
    // that does not exist.
    EXPECT_EQ(Mode(strDir), 0700);
    EXPECT_EQ(Mode(strDir + "/keystore.p12"), 0600);
    EXPECT_FALSE(fs::exists(strDir + "/keystore.secret")) << "the password that opens the store is not beside it";
    // It is in the user's configuration directory, named after the data directory.
    const std::string strConfig = testjvm::ConfigHome() + "/qortravel";
    EXPECT_EQ(Mode(strConfig), 0700);
    std::vector<std::string> vecSecrets;
    for (const fs::directory_entry& entry : fs::directory_iterator(strConfig)) {
        const std::string strName = entry.path().filename().string();
        if (strName.rfind("keystore-", 0) == 0 && entry.path().extension() == ".secret") {
            vecSecrets.push_back(strName);
            EXPECT_EQ(Mode(entry.path().string()), 0600) << strName;
        }
    }
    // Two Protect calls and several Unprotect calls have run by now, and they must all have shared
    // one password file; a second one would mean that a new password had been made along the way.
    EXPECT_EQ(vecSecrets.size(), 1u);
}

// ---- Callbacks on the platform thread ----

TEST_F(PlatformLayer, ActionsWithoutADeviceAnswerWithTheirCancels) {
    // The order matters: the expected list below has the cancels in the order of these calls, with
    // "1" for the camera and "2" for the gallery.
    for (const char* szAction : {"callCamera", "callPhotoGallery", "callOpenVideo", "callVideoRecord", "callQRScanner"}) {
        jvm->CallVoid(kMain, szAction);
    }
    // This waits for at least five, so a surplus callback is caught only by comparing the whole
    // list at the end.
    ASSERT_TRUE(jvm->WaitForCallbacks(5, 5s));
    std::vector<Callback> calls = jvm->Callbacks();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const Callback& call : calls) {
        seen.emplace_back(call.name, call.args);
        EXPECT_NE(call.thread, std::this_thread::get_id()) << call.name << " must come later, from a platform thread";
    }
    std::vector<std::pair<std::string, std::string>> expected = {
        {"onImageCancel", "1"}, {"onImageCancel", "2"}, {"onTrimCancel", ""}, {"onVCCancel", ""}, {"qrcodeCancel", ""}};
    EXPECT_EQ(seen, expected);
}

TEST_F(PlatformLayer, VersionAndStorageDirectoryAnswerLater) {
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("app_version": "9.8.7")");
    jvm->CallVoid(kMain, "callGetVersion");
    jvm->CallVoid(kMain, "callGetStorageDirectory");
    // Fatal on timeout, because calls[0] and calls[1] are indexed below without another check. The
    // answers must also arrive in the order of the requests.
    ASSERT_TRUE(jvm->WaitForCallbacks(2, 5s));
    std::vector<Callback> calls = jvm->Callbacks();
    EXPECT_EQ(calls[0].name, "getAppVersionString");
    EXPECT_EQ(calls[0].args, "9.8.7");
    EXPECT_EQ(calls[1].name, "storageDirectory");
    EXPECT_EQ(calls[1].args, jvm->DataHome() + "/qortravel/storage");
}

// ---- Beacon scanner ----

TEST_F(PlatformLayer, ScannerReplaysTheScenarioFromItsOwnThread) {
    // The entries are deliberately out of order. Replay goes by t, so the report at 0 comes before
    // the one at 0.10; the entry at 0.05 lacks rssi and dist and is skipped; and the capitals in
    // an identifier pass through unchanged.
    jvm->WriteFile("once.json", R"([
        {"t": 0.10, "uuid": "FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10001:2", "rssi": -75, "dist": 2},
        {"t": 0,    "uuid": "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "rssi": -60, "dist": 1},
        {"t": 0.05, "uuid": "no rssi"},
        {"t": 0.20, "uuid": "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "rssi": -58, "dist": 0}
    ])");
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_scenario": "once.json")");
    jvm->CallVoid(kMain, "callOpenBeacons");
    ASSERT_TRUE(jvm->WaitForCallbacks(3, 5s));
    std::this_thread::sleep_for(200ms);  // a non-looping scenario ends after its last sighting
    jvm->CallVoid(kMain, "callCloseBeacons");

    // Taken after the pause, so an unwanted fourth report would be in the list and break the
    // comparison below.
    std::vector<Callback> calls = jvm->Callbacks();
    std::vector<std::string> reports;
    ASSERT_EQ(ReportsOf(calls, &reports), "");
    std::vector<std::string> expected = {
        R"({"uuid":"fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1","rssi":-60,"dist":1})",
        R"({"uuid":"FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10001:2","rssi":-75,"dist":2})",
        R"({"uuid":"fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1","rssi":-58,"dist":0})"};
    EXPECT_EQ(reports, expected);
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
}

// The native side and the phone's layer agree on this text to the byte: Gson's
// form, whatever characters an identifier holds and however large the numbers.
TEST_F(PlatformLayer, ScenarioReportTextsAreGsonsToTheByte) {
    struct Row {
        const char* pszSighting;  // uuid, rssi and dist as the scenario file gives them
        const char* pszReport;
    };
    // The rows show which characters stay raw and which are escaped: slash, <>&=' and Chinese text
    // stay as they are, while control characters below 0x20 and U+2028/2029 are written as
    // escapes. 0x7F comes out as a raw byte, which is why that expectation is not a raw string
    // literal. The numbers reach both ends of the 32-bit range.
    const Row kRows[] = {
        {R"("uuid": "b:1:1", "rssi": -60, "dist": 1)", R"({"uuid":"b:1:1","rssi":-60,"dist":1})"},
        {R"("uuid": "b:1:1", "rssi": -61, "dist": 2)", R"({"uuid":"b:1:1","rssi":-61,"dist":2})"},
        {R"("uuid": "a\"b\\c/d", "rssi": 0, "dist": 0)", R"({"uuid":"a\"b\\c/d","rssi":0,"dist":0})"},
        {R"("uuid": "\t\n\r\b\f\u0001\u001f\u007f", "rssi": -128, "dist": 2)",
         "{\"uuid\":\"\\t\\n\\r\\b\\f\\u0001\\u001f\x7f\",\"rssi\":-128,\"dist\":2}"},
        {R"("uuid": "<>&='", "rssi": 2147483647, "dist": -2147483648)",
         R"({"uuid":"<>&='","rssi":2147483647,"dist":-2147483648})"},
        {R"("uuid": "四年乙班", "rssi": -1, "dist": -1)", R"({"uuid":"四年乙班","rssi":-1,"dist":-1})"},
        {R"("uuid": "\u2028\u2029", "rssi": 5, "dist": 3)", R"({"uuid":"\u2028\u2029","rssi":5,"dist":3})"},
        {R"("uuid": "", "rssi": -99, "dist": 0)", R"({"uuid":"","rssi":-99,"dist":0})"},
    };
    std::string strScenario = "[";
    std::vector<std::string> expected;
    for (const Row& row : kRows) {
        // expected is still empty only for the first row, so a comma goes before each later one.
        // All rows share t = 0, so the final comparison also requires that reports with equal
        // times keep their file order.
        strScenario += std::string(expected.empty() ? "" : ",") + "{\"t\": 0, " + row.pszSighting + "}";
        expected.push_back(row.pszReport);
    }
    jvm->WriteFile("texts.json", strScenario + "]");
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_scenario": "texts.json")");
    jvm->CallVoid(kMain, "callOpenBeacons");
    ASSERT_TRUE(jvm->WaitForCallbacks(expected.size(), 5s));
    jvm->CallVoid(kMain, "callCloseBeacons");
    std::vector<std::string> reports;
    ASSERT_EQ(ReportsOf(jvm->Callbacks(), &reports), "");
    EXPECT_EQ(reports, expected);
}

TEST_F(PlatformLayer, LoopingScannerStopsWhenClosed) {
    jvm->WriteFile("loop.json", R"({"loop": true, "period": 0.02,
        "reports": [{"t": 0, "uuid": "b:1:2", "rssi": -61, "dist": 1}]})");
    jvm->WriteSettings("http://127.0.0.1:9/api/api2/", R"("beacon_scenario": "loop.json")");
    jvm->CallVoid(kMain, "callOpenBeacons");
    // The scenario holds a single report, so four callbacks prove that it was repeated.
    ASSERT_TRUE(jvm->WaitForCallbacks(4, 5s));
    jvm->CallVoid(kMain, "callCloseBeacons");
    // Counted only once the close has returned. The 150 ms pause spans about seven periods of 20
    // ms, so a replay still running would raise the count.
    size_t nAtClose = jvm->Callbacks().size();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(jvm->Callbacks().size(), nAtClose) << "a report came after callCloseBeacons returned";
}

TEST_F(PlatformLayer, ScannerWithoutAScenarioReportsNothing) {
    jvm->CallVoid(kMain, "callOpenBeacons");
    // Here the timeout is the success: SetUp left the settings without a beacon_scenario, and the
    // test spends the full 300 ms confirming the silence.
    EXPECT_FALSE(jvm->WaitForCallbacks(1, 300ms));
    jvm->CallVoid(kMain, "callCloseBeacons");
}

}  // namespace
