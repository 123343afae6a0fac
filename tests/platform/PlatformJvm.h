#pragma once
// One real JVM per test process, running the desktop platform layer
// (platform.jar) with -Xcheck:jni. The native entry points of the platform
// classes are bound to recorders here, so a test sees every callback the
// layer makes, with its arguments and the thread it came from, without
// linking the application library.

#include <jni.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace platformtest {

struct Callback {
    std::string name;  // the entry point's Java name, e.g. "onImageCancel"
    std::string args;  // its arguments as text, comma-separated ("1"; "-60"; a JSON text)
    std::thread::id thread;
};

class PlatformJvm {
public:
    // Starts the JVM on first use; the calling thread stays attached.
    static PlatformJvm& Get();

    JNIEnv* Env() const { return m_pEnv; }
    const std::string& TempDir() const { return m_strTempDir; }
    const std::string& DataHome() const { return m_strDataHome; }

    // Replaces the settings file the layer reads on every query. The platform
    // section is spliced in as given (a JSON object's members, without braces).
    void WriteSettings(const std::string& strApiBase, const std::string& strPlatformMembers) const;
    std::string WriteFile(const std::string& strName, const std::string& strText) const;

    // Entry points that RegisterNatives could not bind (names), so a test can report them.
    const std::vector<std::string>& UnboundEntryPoints() const { return m_unbound; }

    // Recorded callbacks, oldest first.
    std::vector<Callback> Callbacks() const;
    void ClearCallbacks();
    // Waits until at least nCount callbacks are recorded; false on timeout.
    bool WaitForCallbacks(size_t nCount, std::chrono::milliseconds timeout) const;

    // Everything the JVM wrote through its output hook (where -Xcheck:jni reports).
    std::string JvmOutput() const;

    // Static calls on a platform class; a pending Java exception fails the
    // current test and is cleared.
    jclass Class(const char* szClass);
    void CallVoid(const char* szClass, const char* szName, const char* szSig = "()V");
    int CallInt(const char* szClass, const char* szName);
    bool CallBool(const char* szClass, const char* szName);
    // Null in, null out: pArg == nullptr passes a null string; the result's
    // .second is false when Java returned null.
    std::pair<bool, std::string> CallStringMethod(const char* szClass, const char* szName, const char* szSig,
                                                  const std::string* pArg);

private:
    PlatformJvm();
    JavaVM* m_pVm = nullptr;
    JNIEnv* m_pEnv = nullptr;
    std::string m_strTempDir;
    std::string m_strDataHome;
    std::string m_strSettings;
    std::vector<std::string> m_unbound;
};

// The platform layer's class path names.
constexpr const char* kMain = "com/vek/qortravel/MainActivity";

}  // namespace platformtest
