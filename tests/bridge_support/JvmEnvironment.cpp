/*
 * Starts one JVM for the test program on first use and drives two Java doubles in it, one that
 * records calls and one that is told what to answer. A test's set-up brings the VM up before it
 * resets the bridge, then clears the configuration, the recorded calls and the captured output.
 * Tear-down checks for leftovers before the bridge is reset again.
 */
#include "bridge_support/JvmEnvironment.h"

namespace bridgetest {

namespace {

constexpr const char* kRecorder = "com/vek/qortravel/testing/Recorder";
constexpr const char* kConfig = "com/vek/qortravel/testing/Config";

bool StartVm() {
    testjvm::Start(BRIDGE_CLASSPATH, {"-Xss2m"});
    // As on the phone: Java loads the library, and its JNI_OnLoad runs.
    LocalFrame frame;
    CallVoid(kRecorder, "loadLibrary", "(Ljava/lang/String;)V", JStr(QORTRAVEL_LIBRARY));
    return true;
}

}  // namespace

JNIEnv* Env() {
    // A function-local static runs StartVm once, even when several threads arrive here together.
    static const bool s_bStarted = StartVm();
    (void)s_bStarted;
    return testjvm::Env();
}

std::vector<std::string> TakeCalls() {
    const std::string strCalls = testjvm::CallString(kRecorder, "take", "()Ljava/lang/String;").value_or("");
    std::vector<std::string> vecCalls;
    size_t nStart = 0;
    // A final line feed adds no empty entry: "a\nb\n" gives two calls, an empty string none.
    while (nStart < strCalls.size()) {
        size_t nEnd = strCalls.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strCalls.size();
        vecCalls.push_back(strCalls.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vecCalls;
}

void Configure(const char* pszKey, const char* pszValue) {
    LocalFrame frame;
    CallVoid(kConfig, "set", "(Ljava/lang/String;Ljava/lang/String;)V", JStr(pszKey), JStr(pszValue));
}

void JvmTest::SetUp() {
    Env();
    BridgeTest::SetUp();
    CallVoid(kConfig, "reset", "()V");
    TakeCalls();
    ClearJvmOutput();
}

void JvmTest::TearDown() {
    EXPECT_FALSE(Env()->ExceptionCheck()) << "a Java exception was left pending";
    // JNI forbids most calls while an exception is pending, so it is cleared even after the check
    // above failed.
    Env()->ExceptionClear();
    testjvm::ExpectNoJniWarning();
    BridgeTest::TearDown();
}

}  // namespace bridgetest
