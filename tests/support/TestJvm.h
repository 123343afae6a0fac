// One real JVM inside a test process, for every test program that needs one.
// A process can host only one JVM, so each program starts it once, with its
// own class path, and keeps it to the end. The VM always runs with
// -Xcheck:jni; everything it prints goes through a hook, so a program's
// fixtures can fail a test on any JNI warning, and a last check at the end
// of the run catches warnings that came outside any test.
#pragma once

#include <jni.h>

#include <optional>
#include <string>
#include <vector>

namespace testjvm {

// Starts the JVM on `strClassPath` (entries joined with ':') with the extra
// options (-D properties, -Xss...) unless it runs already. Before it starts,
// HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into TempDir(), so nothing the
// VM keeps lands in the user's own directories, and DBUS_SESSION_BUS_ADDRESS
// at a bus that is not there, so it meets no Secret Service of the machine.
void Start(const std::string& strClassPath, const std::vector<std::string>& vecOptions = {});
bool Started();
JavaVM* Vm();

// The process's own directory (no trailing '/'), made on first use and
// removed at exit; DataHome() and ConfigHome() are the VM's XDG_DATA_HOME and
// XDG_CONFIG_HOME inside it.
const std::string& TempDir();
std::string DataHome();
std::string ConfigHome();

// The calling thread's environment. A thread that is not attached yet is
// attached, and detached again when it ends. The VM must be started.
JNIEnv* Env();

// Everything the VM printed since the start or the last clear.
std::string JvmOutput();
void ClearJvmOutput();
bool HasJniWarning();
// Fails the current test when the VM reported a JNI warning or a fatal error.
void ExpectNoJniWarning();

// Pops its local references when it goes, so a test leaves none behind.
class LocalFrame {
public:
    explicit LocalFrame(jint nCapacity = 64) { Env()->PushLocalFrame(nCapacity); }
    ~LocalFrame() { Env()->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
};

// A Java string made from UTF-16 in the test itself, independent of any
// converter under test; null for a null pointer.
jstring JStr(const char16_t* pszText);
// The same from ASCII, widened byte by byte.
jstring JStr(const char* pszAscii);
// A Java string from (modified) UTF-8, through the VM's own converter.
jstring JStrUtf8(const std::string& strText);
// The (modified) UTF-8 of a Java string; "" for null.
std::string Chars(JNIEnv* pEnv, jstring jText);

namespace detail {
// Finds a static method and its class; false, with the test failed, when
// either is missing.
bool FindStatic(const char* pszClass, const char* pszName, const char* pszSignature, jclass* pClass,
                jmethodID* pMethod);
// After a call: a Java exception, described and cleared, fails the test.
bool Threw(const char* pszName);

// One static call through `call` (a JNIEnv Call...Method); none when it failed.
template <typename Result, typename... Args>
std::optional<Result> CallStatic(Result (JNIEnv::*call)(jclass, jmethodID, ...), const char* pszClass,
                                 const char* pszName, const char* pszSignature, Args... args) {
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!FindStatic(pszClass, pszName, pszSignature, &cls, &method)) return std::nullopt;
    const Result result = (Env()->*call)(cls, method, args...);
    if (Threw(pszName)) return std::nullopt;
    return result;
}
}  // namespace detail

// Static calls; a missing class or method, or a Java exception (described
// and cleared), fails the current test. Each call runs in a local frame.
template <typename... Args>
void CallVoid(const char* pszClass, const char* pszName, const char* pszSignature, Args... args) {
    LocalFrame frame;
    jclass cls = nullptr;
    jmethodID method = nullptr;
    if (!detail::FindStatic(pszClass, pszName, pszSignature, &cls, &method)) return;
    Env()->CallStaticVoidMethod(cls, method, args...);
    detail::Threw(pszName);
}

// False when the call failed.
template <typename... Args>
bool CallBool(const char* pszClass, const char* pszName, const char* pszSignature, Args... args) {
    LocalFrame frame;
    return detail::CallStatic(&JNIEnv::CallStaticBooleanMethod, pszClass, pszName, pszSignature, args...) ==
           std::optional<jboolean>(JNI_TRUE);
}

template <typename... Args>
std::optional<jint> CallInt(const char* pszClass, const char* pszName, const char* pszSignature, Args... args) {
    LocalFrame frame;
    return detail::CallStatic(&JNIEnv::CallStaticIntMethod, pszClass, pszName, pszSignature, args...);
}

// None when the call failed or Java returned null.
template <typename... Args>
std::optional<std::string> CallString(const char* pszClass, const char* pszName, const char* pszSignature,
                                      Args... args) {
    LocalFrame frame;
    const std::optional<jobject> result =
        detail::CallStatic(&JNIEnv::CallStaticObjectMethod, pszClass, pszName, pszSignature, args...);
    if (!result || !*result) return std::nullopt;
    return Chars(Env(), static_cast<jstring>(*result));
}

}  // namespace testjvm
