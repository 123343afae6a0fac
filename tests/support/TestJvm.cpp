/*
 * Hosts the process's one JVM and gives tests a way into it. Start points the environment at a
 * temporary directory, creates the VM and publishes it through an atomic pointer, from which Env
 * hands each thread its own JNIEnv. What the VM prints passes through CaptureOutput into one
 * locked string, which the warning checks search. The string makers and the lookup and exception
 * helpers all go through Env or a JNIEnv passed in, so the VM has to be started before they are
 * used.
 */
#include "support/TestJvm.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace testjvm {

namespace {

namespace fs = std::filesystem;

// Held for the whole of Start, so two threads cannot both try to create a VM. Readers skip it and
// rely on the atomic pointer alone.
std::mutex g_startMutex;
std::atomic<JavaVM*> g_pVm{nullptr};  // set once; read by every thread

std::mutex g_outputMutex;
std::string g_strOutput;

// The VM prints -Xcheck:jni warnings, like everything else, through this
// hook. The whole text is kept, however long, so no warning is cut off.
jint JNICALL CaptureOutput(FILE* pFile, const char* pszFormat, va_list args) {
    char szBuffer[4096];
    // Formatting uses up a va_list, so each pass works on its own copy and args stays fresh for a
    // second one.
    va_list argsCopy;
    va_copy(argsCopy, args);
    const int nLength = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, argsCopy);
    va_end(argsCopy);
    if (nLength < 0) return nLength;
    std::string strText;
    // Strictly less, because vsnprintf also needs room for the final zero. A text of 4095
    // characters fits; one of 5000 is formatted again into 5001 bytes and then trimmed to 5000.
    if (static_cast<size_t>(nLength) < sizeof(szBuffer)) {
        strText.assign(szBuffer, static_cast<size_t>(nLength));
    } else {
        strText.resize(static_cast<size_t>(nLength) + 1);
        va_copy(argsCopy, args);
        std::vsnprintf(strText.data(), strText.size(), pszFormat, argsCopy);
        va_end(argsCopy);
        strText.resize(static_cast<size_t>(nLength));
    }
    {
        std::lock_guard<std::mutex> lock(g_outputMutex);
        g_strOutput += strText;
    }
    // Outside the lock, so a slow stream does not hold up threads that read or clear the text.
    std::fwrite(strText.data(), 1, strText.size(), pFile ? pFile : stderr);
    return nLength;
}

// The directory goes with the process; the JVM's daemon threads are idle by then.
void RemoveTempDir() {
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would terminate the process.
    std::error_code ignored;
    fs::remove_all(TempDir(), ignored);
}

// Detaches, when its thread ends, a thread that Env() attached.
struct Attachment {
    bool bAttached = false;
    ~Attachment() {
        if (bAttached) g_pVm.load()->DetachCurrentThread();
    }
};

// Describes and clears a pending exception; true when there was one.
bool ClearedException(JNIEnv* pEnv) {
    if (!pEnv->ExceptionCheck()) return false;
    pEnv->ExceptionDescribe();
    pEnv->ExceptionClear();
    return true;
}

// The last word: whatever ran in this process, tests outside any fixture
// included, the VM must not have reported a JNI warning.
class NoJniWarnings : public ::testing::Environment {
public:
    void TearDown() override {
        if (Started()) ExpectNoJniWarning();
    }
};

// Registered during static initialization, before main runs the tests. GoogleTest owns the object
// and deletes it.
const ::testing::Environment* const g_pNoJniWarnings = ::testing::AddGlobalTestEnvironment(new NoJniWarnings);

}  // namespace

const std::string& TempDir() {
    // Never destroyed: RemoveTempDir still reads it at exit.
    static const std::string* const s_pDir = [] {
        // mkdtemp replaces the six X characters in place, so afterwards this string holds the real
        // path.
        std::string strPattern = (fs::temp_directory_path() / "qortravel-jvm-XXXXXX").string();
        if (!mkdtemp(strPattern.data())) {
            std::perror("cannot make the test JVM's directory");
            std::abort();
        }
        std::atexit(RemoveTempDir);
        return new std::string(strPattern);
    }();
    return *s_pDir;
}

std::string DataHome() { return TempDir() + "/data"; }
std::string ConfigHome() { return TempDir() + "/config"; }

void Start(const std::string& strClassPath, const std::vector<std::string>& vecOptions) {
    std::lock_guard<std::mutex> lock(g_startMutex);
    // A later call changes nothing: its class path and options are dropped.
    if (g_pVm) return;
    // The JVM reads its environment when it starts.
    const std::string strHome = TempDir() + "/home";
    std::error_code ignored;
    fs::create_directories(strHome, ignored);
    setenv("HOME", strHome.c_str(), 1);
    setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    // No session bus: the platform layer's key store never meets the machine's Secret Service.
    const std::string strNoBus = "unix:path=" + TempDir() + "/no-session-bus";
    setenv("DBUS_SESSION_BUS_ADDRESS", strNoBus.c_str(), 1);

    // All strings are in place before any pointer to them is taken, since growing this vector
    // could move them and leave the options dangling. Both vectors must outlive JNI_CreateJavaVM.
    std::vector<std::string> vecStrings = {"-Xcheck:jni", "-Djava.class.path=" + strClassPath};
    vecStrings.insert(vecStrings.end(), vecOptions.begin(), vecOptions.end());
    std::vector<JavaVMOption> vecVmOptions;
    for (std::string& strOption : vecStrings) vecVmOptions.push_back({strOption.data(), nullptr});
    vecVmOptions.push_back({const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&CaptureOutput)});

    JavaVMInitArgs init = {};
    init.version = JNI_VERSION_10;
    init.nOptions = static_cast<jint>(vecVmOptions.size());
    init.options = vecVmOptions.data();
    // A mistyped option makes creation fail, and so aborts, instead of passing unnoticed.
    init.ignoreUnrecognized = JNI_FALSE;
    JavaVM* pVm = nullptr;
    JNIEnv* pEnv = nullptr;
    if (JNI_CreateJavaVM(&pVm, reinterpret_cast<void**>(&pEnv), &init) != JNI_OK) {
        std::fprintf(stderr, "cannot start the JVM\n");
        std::abort();
    }
    g_pVm = pVm;  // the starting thread stays attached
}

bool Started() { return g_pVm.load() != nullptr; }

JavaVM* Vm() { return g_pVm.load(); }

JNIEnv* Env() {
    JavaVM* pVm = g_pVm.load();
    if (!pVm) {
        std::fprintf(stderr, "the test JVM is not started\n");
        std::abort();
    }
    JNIEnv* pEnv = nullptr;
    // Succeeds for the starting thread and any thread already attached. These return before
    // s_attachment exists, so they are not detached here.
    if (pVm->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_6) == JNI_OK) return pEnv;
    thread_local Attachment s_attachment;
    if (pVm->AttachCurrentThread(reinterpret_cast<void**>(&pEnv), nullptr) != JNI_OK) {
        std::fprintf(stderr, "cannot attach a thread to the JVM\n");
        std::abort();
    }
    s_attachment.bAttached = true;
    return pEnv;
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
    // A plain, case-sensitive search of everything kept since the last clear.
    return strOutput.find("WARNING") != std::string::npos || strOutput.find("FATAL") != std::string::npos;
}

void ExpectNoJniWarning() {
    const std::string strOutput = JvmOutput();
    EXPECT_EQ(strOutput.find("WARNING"), std::string::npos) << strOutput;
    EXPECT_EQ(strOutput.find("FATAL"), std::string::npos) << strOutput;
}

jstring JStr(const char16_t* pszText) {
    if (!pszText) return nullptr;
    // Counts UTF-16 units, as NewString expects: a character outside the basic plane counts as
    // two.
    const auto nLength = static_cast<jsize>(std::char_traits<char16_t>::length(pszText));
    return Env()->NewString(reinterpret_cast<const jchar*>(pszText), nLength);
}

jstring JStr(const char* pszAscii) {
    if (!pszAscii) return nullptr;
    const std::u16string strText(pszAscii, pszAscii + std::char_traits<char>::length(pszAscii));
    return JStr(strText.c_str());
}

jstring JStrUtf8(const std::string& strText) { return Env()->NewStringUTF(strText.c_str()); }

std::string Chars(JNIEnv* pEnv, jstring jText) {
    if (!jText) return "";
    const char* pszText = pEnv->GetStringUTFChars(jText, nullptr);
    // Null here means the VM could not supply the characters; the caller gets the same "" as for a
    // null string.
    if (!pszText) return "";
    std::string strText(pszText);
    pEnv->ReleaseStringUTFChars(jText, pszText);
    return strText;
}

namespace detail {

// The class comes back as a local reference, valid only while the caller's local frame is open.
// Looking up the method also initializes the class, so an exception from its static initializer is
// reported as a method not found.
bool FindStatic(const char* pszClass, const char* pszName, const char* pszSignature, jclass* pClass,
                jmethodID* pMethod) {
    JNIEnv* pEnv = Env();
    *pClass = pEnv->FindClass(pszClass);
    if (ClearedException(pEnv) || !*pClass) {
        ADD_FAILURE() << "class " << pszClass << " not found";
        return false;
    }
    *pMethod = pEnv->GetStaticMethodID(*pClass, pszName, pszSignature);
    if (ClearedException(pEnv) || !*pMethod) {
        ADD_FAILURE() << pszClass << "." << pszName << pszSignature << " not found";
        return false;
    }
    return true;
}

// Belongs directly after the Java call, since few JNI functions may be used while an exception is
// pending.
bool Threw(const char* pszName) {
    if (!ClearedException(Env())) return false;
    ADD_FAILURE() << pszName << " threw";
    return true;
}

}  // namespace detail

}  // namespace testjvm
