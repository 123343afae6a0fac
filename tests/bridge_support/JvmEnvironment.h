// A real JVM inside the test process, started once per process with
// -Xcheck:jni on the test doubles' classes. Java loads libqortravel.so with
// System.load, as the platform does, so JNI_OnLoad takes its class references
// on the Java side's terms. Everything the VM prints goes through a hook, and
// every JvmTest fails when the VM reported a JNI warning.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "bridge/JniHelper.h"
#include "bridge_support/BridgeFixture.h"

namespace bridgetest {

JNIEnv* Env();  // the calling thread's environment; starts the VM on first use
std::string JvmOutput();
void ClearJvmOutput();
bool HasJniWarning();

// Pops its local references when it goes, so tests leave none behind.
class LocalFrame {
public:
    LocalFrame() { Env()->PushLocalFrame(64); }
    ~LocalFrame() { Env()->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;
};

// A Java string made from UTF-16 in the test itself (independent of the
// converters under test); null for a null pointer.
jstring JStr(const char16_t* pszText);
jstring JStr(const char* pszAscii);

// Static calls into test classes; a Java exception fails the test.
void CallVoid(const char* pszClass, const char* pszName, const char* pszSignature, ...);
bool CallBool(const char* pszClass, const char* pszName, const char* pszSignature, ...);
// The text of a String result, read with GetStringUTFChars (ASCII results only).
std::string CallText(const char* pszClass, const char* pszName, const char* pszSignature, ...);

// The calls the doubles recorded since the last Take, oldest first, each as
// "name(arg|arg|...)" with non-ASCII characters escaped as \uXXXX.
std::vector<std::string> TakeCalls();
// What a double returns (a null value configures a null result); the key "throw"
// names a method that throws.
void Configure(const char* pszKey, const char* pszValue);

class JvmTest : public BridgeTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace bridgetest
