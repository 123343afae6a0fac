// The suite's guard against JNI misuse must itself work: a deliberate misuse
// is reported by -Xcheck:jni through the hook every JvmTest checks.
#include <gtest/gtest.h>

#include "bridge_support/JvmEnvironment.h"

using namespace bridgetest;

using JniWarnings = JvmTest;

TEST_F(JniWarnings, AnUncheckedJavaExceptionIsReportedAndCaught) {
    Configure("throw", "callCamera");
    JniMethodInfo info;
    ASSERT_TRUE(JniHelper::GetStaticMethodInfo(info, qortravel::PM_callCamera));
    info.env->CallStaticVoidMethod(info.classID, info.methodID);
    // A JNI call with the exception still pending and unchecked: the misuse.
    jclass cls = info.env->GetObjectClass(info.classID);
    info.env->ExceptionClear();
    info.env->DeleteLocalRef(cls);
    EXPECT_TRUE(HasJniWarning()) << "the VM's warnings do not reach the hook";
    ClearJvmOutput();
}

TEST_F(JniWarnings, TheBridgesOwnCallsLeaveNone) {
    Configure("throw", "callCamera");
    ObjCalls::OpenCamera();
    ObjCalls::getStorageDirectory();
    ObjCalls::isInternetActive();
    EXPECT_FALSE(HasJniWarning()) << JvmOutput();
}
