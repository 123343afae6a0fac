// The bridge programs' JVM (tests/support/TestJvm.h) on the test doubles'
// classes. Java loads libqortravel.so with System.load, as the platform does,
// so JNI_OnLoad takes its class references on the Java side's terms. Every
// JvmTest fails when the VM reported a JNI warning.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

#include "bridge/JniHelper.h"
#include "bridge_support/BridgeFixture.h"
#include "support/TestJvm.h"

namespace bridgetest {

JNIEnv* Env();  // the calling thread's environment; starts the VM on first use

using testjvm::CallBool;
using testjvm::CallVoid;
using testjvm::ClearJvmOutput;
using testjvm::HasJniWarning;
using testjvm::JStr;
using testjvm::JvmOutput;
using testjvm::LocalFrame;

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
