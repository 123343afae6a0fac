#include "bridge_support/JvmEnvironment.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace bridgetest {

namespace {

constexpr const char* kRecorder = "com/vek/qortravel/testing/Recorder";
constexpr const char* kConfig = "com/vek/qortravel/testing/Config";

std::mutex g_outputMutex;
std::string g_strOutput;
JavaVM* g_pVm = nullptr;
JNIEnv* g_pMainEnv = nullptr;

// The VM prints -Xcheck:jni warnings, like everything else, through this hook.
jint JNICALL CaptureOutput(FILE* pFile, const char* pszFormat, va_list args) {
    char szBuffer[4096];
    va_list argsCopy;
    va_copy(argsCopy, args);
    int nLength = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, argsCopy);
    va_end(argsCopy);
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        g_strOutput += szBuffer;
    }
    std::fputs(szBuffer, pFile ? pFile : stderr);
    return nLength;
}

void StartVm() {
    std::string strClassPath = std::string("-Djava.class.path=") + BRIDGE_CLASSPATH;
    JavaVMOption options[4];
    options[0].optionString = const_cast<char*>("-Xcheck:jni");
    options[1].optionString = const_cast<char*>(strClassPath.c_str());
    options[2].optionString = const_cast<char*>("vfprintf");
    options[2].extraInfo = reinterpret_cast<void*>(&CaptureOutput);
    options[3].optionString = const_cast<char*>("-Xss2m");
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 4;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&g_pVm, reinterpret_cast<void**>(&g_pMainEnv), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot start the JVM\n");
        std::abort();
    }
    // As on the phone: Java loads the library, and its JNI_OnLoad runs.
    LocalFrame frame;
    CallVoid(kRecorder, "loadLibrary", "(Ljava/lang/String;)V", JStr(QORTRAVEL_LIBRARY));
}

jclass Class(const char* pszClass) {
    jclass cls = Env()->FindClass(pszClass);
    if (Env()->ExceptionCheck()) {
        Env()->ExceptionDescribe();
        Env()->ExceptionClear();
    }
    return cls;
}

jmethodID Method(jclass cls, const char* pszName, const char* pszSignature) {
    if (!cls) return nullptr;
    jmethodID method = Env()->GetStaticMethodID(cls, pszName, pszSignature);
    if (Env()->ExceptionCheck()) {
        Env()->ExceptionDescribe();
        Env()->ExceptionClear();
    }
    return method;
}

bool Failed(const char* pszName) {
    if (!Env()->ExceptionCheck()) return false;
    Env()->ExceptionDescribe();
    Env()->ExceptionClear();
    ADD_FAILURE() << pszName << " threw";
    return true;
}

}  // namespace

JNIEnv* Env() {
    if (!g_pVm) StartVm();
    JNIEnv* pEnv = nullptr;
    if (g_pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_6) == JNI_OK) return pEnv;
    return JniHelper::GetEnv();  // a test's own thread, attached the bridge's way
}

std::string JvmOutput() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    return g_strOutput;
}

void ClearJvmOutput() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    g_strOutput.clear();
}

bool HasJniWarning() {
    const std::string strOutput = JvmOutput();
    return strOutput.find("WARNING") != std::string::npos || strOutput.find("FATAL") != std::string::npos;
}

jstring JStr(const char16_t* pszText) {
    if (!pszText) return nullptr;
    jsize nLength = static_cast<jsize>(std::char_traits<char16_t>::length(pszText));
    return Env()->NewString(reinterpret_cast<const jchar*>(pszText), nLength);
}

jstring JStr(const char* pszAscii) {
    if (!pszAscii) return nullptr;
    std::u16string strText(pszAscii, pszAscii + std::char_traits<char>::length(pszAscii));
    return JStr(strText.c_str());
}

void CallVoid(const char* pszClass, const char* pszName, const char* pszSignature, ...) {
    LocalFrame frame;
    jclass cls = Class(pszClass);
    jmethodID method = Method(cls, pszName, pszSignature);
    if (!method) {
        ADD_FAILURE() << pszClass << "." << pszName << pszSignature << " not found";
        return;
    }
    va_list args;
    va_start(args, pszSignature);
    Env()->CallStaticVoidMethodV(cls, method, args);
    va_end(args);
    Failed(pszName);
}

bool CallBool(const char* pszClass, const char* pszName, const char* pszSignature, ...) {
    LocalFrame frame;
    jclass cls = Class(pszClass);
    jmethodID method = Method(cls, pszName, pszSignature);
    if (!method) {
        ADD_FAILURE() << pszClass << "." << pszName << pszSignature << " not found";
        return false;
    }
    va_list args;
    va_start(args, pszSignature);
    jboolean bResult = Env()->CallStaticBooleanMethodV(cls, method, args);
    va_end(args);
    return !Failed(pszName) && bResult == JNI_TRUE;
}

std::string CallText(const char* pszClass, const char* pszName, const char* pszSignature, ...) {
    LocalFrame frame;
    jclass cls = Class(pszClass);
    jmethodID method = Method(cls, pszName, pszSignature);
    if (!method) {
        ADD_FAILURE() << pszClass << "." << pszName << pszSignature << " not found";
        return "";
    }
    va_list args;
    va_start(args, pszSignature);
    auto jResult = static_cast<jstring>(Env()->CallStaticObjectMethodV(cls, method, args));
    va_end(args);
    if (Failed(pszName) || !jResult) return "";
    const char* pszResult = Env()->GetStringUTFChars(jResult, nullptr);
    std::string strResult = pszResult ? pszResult : "";
    if (pszResult) Env()->ReleaseStringUTFChars(jResult, pszResult);
    return strResult;
}

std::vector<std::string> TakeCalls() {
    std::string strCalls = CallText(kRecorder, "take", "()Ljava/lang/String;");
    std::vector<std::string> vecCalls;
    size_t nStart = 0;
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

namespace {

// The last word: whatever ran in this process, tests outside JvmTest
// included, the VM must not have reported a JNI warning.
class NoJniWarnings : public ::testing::Environment {
public:
    void TearDown() override {
        if (g_pVm) EXPECT_FALSE(HasJniWarning()) << JvmOutput();
    }
};

const ::testing::Environment* const g_pNoJniWarnings = ::testing::AddGlobalTestEnvironment(new NoJniWarnings);

}  // namespace

void JvmTest::SetUp() {
    Env();
    BridgeTest::SetUp();
    CallVoid(kConfig, "reset", "()V");
    TakeCalls();
    ClearJvmOutput();
}

void JvmTest::TearDown() {
    EXPECT_FALSE(Env()->ExceptionCheck()) << "a Java exception was left pending";
    Env()->ExceptionClear();
    EXPECT_FALSE(HasJniWarning()) << JvmOutput();
    BridgeTest::TearDown();
}

}  // namespace bridgetest
