#include "platform/PlatformJvm.h"

#include "bridge/PlatformMethods.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

namespace platformtest {
namespace {

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Callback> g_callbacks;
std::string g_jvmOutput;

void Record(const char* szName, std::string strArgs) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_callbacks.push_back(Callback{szName, std::move(strArgs), std::this_thread::get_id()});
    }
    g_changed.notify_all();
}

std::string Text(JNIEnv* env, jstring s) {
    if (!s) return "<null>";
    const char* psz = env->GetStringUTFChars(s, nullptr);
    if (!psz) return "<oom>";
    std::string strText(psz);
    env->ReleaseStringUTFChars(s, psz);
    return strText;
}

// One recorder per entry point and argument shape; the index names the entry point.
template <size_t N>
void JNICALL OnNothing(JNIEnv*, jclass) {
    Record(qortravel::kNativeEntryPoints[N].szName, "");
}
template <size_t N>
void JNICALL OnText(JNIEnv* env, jclass, jstring s) {
    Record(qortravel::kNativeEntryPoints[N].szName, Text(env, s));
}
template <size_t N>
void JNICALL OnTextInt(JNIEnv* env, jclass, jstring s, jint n) {
    Record(qortravel::kNativeEntryPoints[N].szName, Text(env, s) + "," + std::to_string(n));
}
template <size_t N>
void JNICALL OnInt(JNIEnv*, jclass, jint n) {
    Record(qortravel::kNativeEntryPoints[N].szName, std::to_string(n));
}
template <size_t N>
void JNICALL OnIntFloatFloat(JNIEnv*, jclass, jint n, jfloat a, jfloat b) {
    Record(qortravel::kNativeEntryPoints[N].szName,
           std::to_string(n) + "," + std::to_string(a) + "," + std::to_string(b));
}

template <size_t N>
void* RecorderFor(const char* szSig) {
    if (!std::strcmp(szSig, "()V")) return reinterpret_cast<void*>(&OnNothing<N>);
    if (!std::strcmp(szSig, "(Ljava/lang/String;)V")) return reinterpret_cast<void*>(&OnText<N>);
    if (!std::strcmp(szSig, "(Ljava/lang/String;I)V")) return reinterpret_cast<void*>(&OnTextInt<N>);
    if (!std::strcmp(szSig, "(I)V")) return reinterpret_cast<void*>(&OnInt<N>);
    if (!std::strcmp(szSig, "(IFF)V")) return reinterpret_cast<void*>(&OnIntFloatFloat<N>);
    return nullptr;
}

template <size_t... N>
std::vector<void*> Recorders(std::index_sequence<N...>) {
    return {RecorderFor<N>(qortravel::kNativeEntryPoints[N].szSignature)...};
}

jint JNICALL JvmPrint(FILE* pFile, const char* szFormat, va_list args) {
    char buffer[4096];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof(buffer), szFormat, copy);
    va_end(copy);
    if (n > 0) {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_jvmOutput.append(buffer, std::min<size_t>(n, sizeof(buffer) - 1));
    }
    return std::vfprintf(pFile ? pFile : stderr, szFormat, args);
}

std::string MakeTempDir() {
    const char* pszBase = std::getenv("TMPDIR");
    std::string strPattern = std::string(pszBase && *pszBase ? pszBase : "/tmp") + "/qortravel-platform-XXXXXX";
    std::vector<char> name(strPattern.begin(), strPattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) std::abort();
    return name.data();
}

// The process's own directory goes with it; the JVM's daemon threads are idle by then.
std::string g_tempDir;
void RemoveTempDir() {
    std::error_code error;
    std::filesystem::remove_all(g_tempDir, error);
}

}  // namespace

PlatformJvm& PlatformJvm::Get() {
    static PlatformJvm* s_pJvm = new PlatformJvm();  // lives to the end of the process, as the JVM does
    return *s_pJvm;
}

PlatformJvm::PlatformJvm() {
    m_strTempDir = MakeTempDir();
    g_tempDir = m_strTempDir;
    std::atexit(RemoveTempDir);
    m_strDataHome = m_strTempDir + "/data";
    m_strSettings = m_strTempDir + "/settings.json";
    // The JVM reads its environment when it starts: the key store, device id
    // and storage land in this process's own directory, never the user's.
    setenv("HOME", (m_strTempDir + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", m_strDataHome.c_str(), 1);
    WriteSettings("http://127.0.0.1:9/api/api2/", "");

    std::string strClassPath = std::string("-Djava.class.path=") + QT_PLATFORM_JAR + ":" + QT_GSON_JAR;
    std::string strSettings = "-Dqortravel.settings=" + m_strSettings;
    JavaVMOption options[4] = {};
    options[0].optionString = const_cast<char*>(strClassPath.c_str());
    options[1].optionString = const_cast<char*>(strSettings.c_str());
    options[2].optionString = const_cast<char*>("-Xcheck:jni");
    options[3].optionString = const_cast<char*>("vfprintf");
    options[3].extraInfo = reinterpret_cast<void*>(&JvmPrint);
    JavaVMInitArgs init = {};
    init.version = JNI_VERSION_10;
    init.nOptions = 4;
    init.options = options;
    init.ignoreUnrecognized = JNI_FALSE;
    void* pEnv = nullptr;
    if (JNI_CreateJavaVM(&m_pVm, &pEnv, &init) != JNI_OK) {
        std::fprintf(stderr, "cannot start the JVM\n");
        std::abort();
    }
    m_pEnv = static_cast<JNIEnv*>(pEnv);

    // Bind each entry point on its own, so one that the Java side lacks is
    // named by the drift test instead of hiding all others.
    std::vector<void*> recorders = Recorders(std::make_index_sequence<qortravel::kNativeEntryPointCount>());
    for (size_t i = 0; i < qortravel::kNativeEntryPointCount; ++i) {
        const auto& entry = qortravel::kNativeEntryPoints[i];
        jclass cls = m_pEnv->FindClass(entry.szClass);
        bool bBound = false;
        if (cls && recorders[i]) {
            JNINativeMethod method{const_cast<char*>(entry.szName), const_cast<char*>(entry.szSignature), recorders[i]};
            bBound = m_pEnv->RegisterNatives(cls, &method, 1) == JNI_OK;
        }
        if (m_pEnv->ExceptionCheck()) m_pEnv->ExceptionClear();
        if (cls) m_pEnv->DeleteLocalRef(cls);
        if (!bBound) m_unbound.push_back(std::string(entry.szClass) + "." + entry.szName + entry.szSignature);
    }
}

void PlatformJvm::WriteSettings(const std::string& strApiBase, const std::string& strPlatformMembers) const {
    std::ofstream file(m_strSettings, std::ios::trunc);
    file << "{\"api_base_production\": \"" << strApiBase << "\", \"platform\": {" << strPlatformMembers << "}}\n";
}

std::string PlatformJvm::WriteFile(const std::string& strName, const std::string& strText) const {
    std::string strPath = m_strTempDir + "/" + strName;
    std::ofstream file(strPath, std::ios::trunc);
    file << strText;
    return strPath;
}

std::vector<Callback> PlatformJvm::Callbacks() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_callbacks;
}

void PlatformJvm::ClearCallbacks() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_callbacks.clear();
}

bool PlatformJvm::WaitForCallbacks(size_t nCount, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(g_mutex);
    return g_changed.wait_for(lock, timeout, [&] { return g_callbacks.size() >= nCount; });
}

std::string PlatformJvm::JvmOutput() const {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_jvmOutput;
}

jclass PlatformJvm::Class(const char* szClass) {
    jclass cls = m_pEnv->FindClass(szClass);
    if (m_pEnv->ExceptionCheck()) {
        m_pEnv->ExceptionClear();
        ADD_FAILURE() << "class " << szClass << " not found";
        return nullptr;
    }
    return cls;
}

namespace {
// Fails the test on a pending exception (and clears it), naming the call.
bool Clean(JNIEnv* env, const char* szName) {
    if (!env->ExceptionCheck()) return true;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << szName << " threw";
    return false;
}
}  // namespace

void PlatformJvm::CallVoid(const char* szClass, const char* szName, const char* szSig) {
    jclass cls = Class(szClass);
    if (!cls) return;
    jmethodID method = m_pEnv->GetStaticMethodID(cls, szName, szSig);
    if (Clean(m_pEnv, szName) && method) {
        m_pEnv->CallStaticVoidMethod(cls, method);
        Clean(m_pEnv, szName);
    }
    m_pEnv->DeleteLocalRef(cls);
}

int PlatformJvm::CallInt(const char* szClass, const char* szName) {
    jclass cls = Class(szClass);
    if (!cls) return -12345;
    int nResult = -12345;
    jmethodID method = m_pEnv->GetStaticMethodID(cls, szName, "()I");
    if (Clean(m_pEnv, szName) && method) {
        nResult = m_pEnv->CallStaticIntMethod(cls, method);
        if (!Clean(m_pEnv, szName)) nResult = -12345;
    }
    m_pEnv->DeleteLocalRef(cls);
    return nResult;
}

bool PlatformJvm::CallBool(const char* szClass, const char* szName) {
    jclass cls = Class(szClass);
    if (!cls) return false;
    bool bResult = false;
    jmethodID method = m_pEnv->GetStaticMethodID(cls, szName, "()Z");
    if (Clean(m_pEnv, szName) && method) {
        bResult = m_pEnv->CallStaticBooleanMethod(cls, method) == JNI_TRUE;
        if (!Clean(m_pEnv, szName)) bResult = false;
    }
    m_pEnv->DeleteLocalRef(cls);
    return bResult;
}

std::pair<bool, std::string> PlatformJvm::CallStringMethod(const char* szClass, const char* szName,
                                                           const char* szSig, const std::string* pArg) {
    std::pair<bool, std::string> result{false, ""};
    jclass cls = Class(szClass);
    if (!cls) return result;
    jmethodID method = m_pEnv->GetStaticMethodID(cls, szName, szSig);
    if (Clean(m_pEnv, szName) && method) {
        jstring arg = nullptr;
        if (pArg) arg = m_pEnv->NewStringUTF(pArg->c_str());
        bool bTakesText = szSig[1] != ')';
        jobject value = bTakesText ? m_pEnv->CallStaticObjectMethod(cls, method, arg)
                                   : m_pEnv->CallStaticObjectMethod(cls, method);
        if (Clean(m_pEnv, szName) && value) {
            result = {true, Text(m_pEnv, static_cast<jstring>(value))};
        }
        if (value) m_pEnv->DeleteLocalRef(value);
        if (arg) m_pEnv->DeleteLocalRef(arg);
    }
    m_pEnv->DeleteLocalRef(cls);
    return result;
}

}  // namespace platformtest
