#pragma once
// The process's JVM (tests/support/TestJvm.h) running the desktop platform
// layer (platform.jar). The native entry points of the platform classes are
// bound to recorders here, so a test sees every callback the layer makes,
// with its arguments and the thread it came from, without linking the
// application library.

#include <jni.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/TestJvm.h"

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

    JNIEnv* Env() const { return testjvm::Env(); }
    std::string DataHome() const { return testjvm::DataHome(); }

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

    // Static calls on a platform class without arguments; a pending Java
    // exception fails the current test and is cleared. CallInt gives -12345
    // when the call failed, a value no status method answers.
    void CallVoid(const char* szClass, const char* szName) const { testjvm::CallVoid(szClass, szName, "()V"); }
    int CallInt(const char* szClass, const char* szName) const {
        return testjvm::CallInt(szClass, szName, "()I").value_or(-12345);
    }
    bool CallBool(const char* szClass, const char* szName) const { return testjvm::CallBool(szClass, szName, "()Z"); }
    // Null in, null out: pArg == nullptr passes a null string; the result's
    // .second is false when Java returned null.
    std::pair<bool, std::string> CallStringMethod(const char* szClass, const char* szName, const char* szSig,
                                                  const std::string* pArg) const;

private:
    PlatformJvm();
    std::string m_strSettings;
    std::vector<std::string> m_unbound;
};

// The platform layer's class path names.
constexpr const char* kMain = "com/vek/qortravel/MainActivity";

}  // namespace platformtest
