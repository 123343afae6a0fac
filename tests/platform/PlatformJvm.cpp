/*
 * Starts one JVM for the process and records the native callbacks that its Java classes make. The
 * constructor writes the settings file, starts the JVM and binds a recorder to each entry point of
 * the bridge's table whose signature it knows. A recorder turns its arguments into text and
 * appends them, with the calling thread, to a list shared by the whole process. Tests clear that
 * list, call into Java, then wait for or copy what was recorded; one mutex guards it, because
 * callbacks may arrive on Java threads.
 */
#include "platform/PlatformJvm.h"

#include "bridge/PlatformMethods.h"

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <utility>

namespace platformtest {
namespace {

// Guards g_callbacks. These are globals because the JVM calls the recorders as plain functions,
// with no object to hold the state.
std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Callback> g_callbacks;

// Runs on the thread that made the callback, so get_id() names that thread. The waiters are
// notified after the lock is released, so a woken one can take the mutex at once.
void Record(const char* szName, std::string strArgs) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_callbacks.push_back(Callback{szName, std::move(strArgs), std::this_thread::get_id()});
    }
    g_changed.notify_all();
}

std::string Text(JNIEnv* env, jstring s) { return s ? testjvm::Chars(env, s) : "<null>"; }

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
// std::to_string prints six decimals: 3, 1.5 and 0.25 are recorded as "3,1.500000,0.250000".
template <size_t N>
void JNICALL OnIntFloatFloat(JNIEnv*, jclass, jint n, jfloat a, jfloat b) {
    Record(qortravel::kNativeEntryPoints[N].szName,
           std::to_string(n) + "," + std::to_string(a) + "," + std::to_string(b));
}

// The signature picks the recorder's shape, while N gives each table row a function of its own
// that knows its name. An unknown signature gives nullptr, and the constructor then lists the
// entry as unbound.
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
    // The pack expands in index order, so element i belongs to row i of the table.
    return {RecorderFor<N>(qortravel::kNativeEntryPoints[N].szSignature)...};
}

}  // namespace

PlatformJvm& PlatformJvm::Get() {
    static PlatformJvm* s_pJvm = new PlatformJvm();  // lives to the end of the process, as the JVM does
    return *s_pJvm;
}

PlatformJvm::PlatformJvm() {
    m_strSettings = testjvm::TempDir() + "/settings.json";
    // The file exists before the JVM starts, and its path goes in as a system property.
    WriteSettings("http://127.0.0.1:9/api/api2/", "");
    testjvm::Start(std::string(QT_PLATFORM_JAR) + ":" + QT_GSON_JAR, {"-Dqortravel.settings=" + m_strSettings});
    JNIEnv* pEnv = testjvm::Env();

    // Bind each entry point on its own, so one that the Java side lacks is
    // named by the drift test instead of hiding all others.
    std::vector<void*> recorders = Recorders(std::make_index_sequence<qortravel::kNativeEntryPointCount>());
    for (size_t i = 0; i < qortravel::kNativeEntryPointCount; ++i) {
        const auto& entry = qortravel::kNativeEntryPoints[i];
        jclass cls = pEnv->FindClass(entry.szClass);
        bool bBound = false;
        if (cls && recorders[i]) {
            JNINativeMethod method{const_cast<char*>(entry.szName), const_cast<char*>(entry.szSignature), recorders[i]};
            bBound = pEnv->RegisterNatives(cls, &method, 1) == JNI_OK;
        }
        // A class or method that is not found leaves a Java exception pending, which must be
        // cleared before the next round's JNI calls.
        if (pEnv->ExceptionCheck()) pEnv->ExceptionClear();
        if (cls) pEnv->DeleteLocalRef(cls);
        if (!bBound) m_unbound.push_back(std::string(entry.szClass) + "." + entry.szName + entry.szSignature);
    }
}

// The texts go in unescaped, so they must already be valid inside JSON. The stream closes on
// return, which flushes the file before Java reads it.
void PlatformJvm::WriteSettings(const std::string& strApiBase, const std::string& strPlatformMembers) const {
    std::ofstream file(m_strSettings, std::ios::trunc);
    file << "{\"api_base_production\": \"" << strApiBase << "\", \"platform\": {" << strPlatformMembers << "}}\n";
}

std::string PlatformJvm::WriteFile(const std::string& strName, const std::string& strText) const {
    std::string strPath = testjvm::TempDir() + "/" + strName;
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
    // The predicate is tested before the first wait, so callbacks recorded earlier count too, back
    // to the last ClearCallbacks.
    return g_changed.wait_for(lock, timeout, [&] { return g_callbacks.size() >= nCount; });
}

std::pair<bool, std::string> PlatformJvm::CallStringMethod(const char* szClass, const char* szName,
                                                           const char* szSig, const std::string* pArg) const {
    testjvm::LocalFrame frame;
    // A method without parameters reads no argument, so the string may always go along.
    jstring arg = pArg ? testjvm::JStrUtf8(*pArg) : nullptr;
    std::optional<std::string> value = testjvm::CallString(szClass, szName, szSig, arg);
    // The flag keeps null apart from empty: no value gives {false, ""}, an empty Java string
    // {true, ""}.
    return {value.has_value(), value.value_or("")};
}

}  // namespace platformtest
