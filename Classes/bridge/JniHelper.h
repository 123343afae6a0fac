// Our own small layer over the Java Native Interface. It keeps the JavaVM and
// global references to the platform classes taken when the library is loaded,
// so a thread attached later finds them without the system class loader;
// attaches a calling thread that is not attached yet (and detaches it again
// when the thread ends); and turns every pending Java exception into a plain
// failure, never leaving it pending.
#pragma once

#include <jni.h>

#include <string>

#include "bridge/PlatformMethods.h"
#include "bridge/SafeText.h"

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;  // a global reference owned by JniHelper
    jmethodID methodID = nullptr;
};

class JniHelper {
public:
    // JNI_OnLoad's work: keeps the VM and takes the class references. Safe to
    // call again (the library may be loaded twice); the first references stay.
    static jint OnLoad(JavaVM* pVm);
    static JavaVM* GetJavaVM();

    // The calling thread's environment, attaching the thread when needed; null
    // without a VM or when attaching fails.
    static JNIEnv* GetEnv();

    // A platform class taken at load time, or null (not loaded, or absent).
    static jclass GetClass(const char* pszClassPath);

    // Finds a static method; false (nothing pending) when the VM, the class or
    // the method with exactly that signature is missing.
    static bool GetStaticMethodInfo(JniMethodInfo& info, const char* pszClassPath, const char* pszName,
                                    const char* pszSignature);
    static bool GetStaticMethodInfo(JniMethodInfo& info, qortravel::PlatformMethodId eMethod);

    // True when an exception was pending; it is cleared either way.
    static bool ClearException(JNIEnv* pEnv);

    // Java strings hold UTF-16; JNI's own "UTF" functions speak a modified
    // UTF-8 that differs for characters beyond the BMP and for NUL, so we
    // convert ourselves. A null Java string gives false and leaves `out` empty.
    static bool ToUtf8(JNIEnv* pEnv, jstring jstr, std::string& out);
    // A new local reference, or null (nothing pending) when it cannot be made.
    // Invalid UTF-8 bytes become U+FFFD.
    static jstring NewString(JNIEnv* pEnv, const std::string& strUtf8);

    static std::string Utf16ToUtf8(const jchar* pChars, size_t nLength);
    static std::u16string Utf8ToUtf16(const std::string& strUtf8);

    // Drops the class references and forgets the VM (tests).
    static void Reset();
};
