// Platform threads in the JVM calling the entry points while the main thread
// pumps every frame, and native threads calling platform methods: the helper
// attaches them to the VM and detaches them again when they end.
#include <gtest/gtest.h>

#include <thread>

#include "bridge_support/JvmEnvironment.h"

using namespace bridgetest;

namespace {

constexpr const char* kFlood = "com/vek/qortravel/testing/Flood";
constexpr int kThreads = 4;
constexpr int kResultsEach = 1500;

}  // namespace

class JavaThreads : public JvmTest {
protected:
    ThreadResults m_results;

    void Collect() { m_results.Collect(*m_pLog); }
};

TEST_F(JavaThreads, LoseNothingAndKeepEachThreadsOrderWhileTheMainThreadPumps) {
    std::vector<std::string> vecIds;
    for (int k = 0; k < kThreads; ++k) vecIds.push_back("beacon-" + std::to_string(k));
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    TakeCalls();
    CallVoid(kFlood, "start", "(II)V", static_cast<jint>(kThreads), static_cast<jint>(kResultsEach));
    while (!CallBool(kFlood, "isDone", "()Z")) {
        Frame(0.25);
        Collect();
    }
    CallVoid(kFlood, "join", "()V");
    Frame();
    Collect();

    m_results.ExpectEveryResultInOrder(kThreads, kResultsEach);
}

TEST_F(JavaThreads, ANativeThreadIsAttachedForItsCallAndDetachedWhenItEnds) {
    bool bAliveDuringCall = false;
    std::thread worker([&bAliveDuringCall] {
        ObjCalls::OpenCamera();
        // Still this thread: it is attached now.
        bAliveDuringCall = CallBool("com/vek/qortravel/testing/Recorder", "lastThreadAlive", "()Z");
    });
    worker.join();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"callCamera()"}));
    EXPECT_TRUE(bAliveDuringCall);
    EXPECT_FALSE(CallBool("com/vek/qortravel/testing/Recorder", "lastThreadAlive", "()Z"))
        << "the thread the helper attached was not detached";
}

TEST_F(JavaThreads, TheMainThreadStaysAttached) {
    ObjCalls::OpenCamera();
    TakeCalls();
    JNIEnv* pEnv = nullptr;
    EXPECT_EQ(JniHelper::GetJavaVM()->GetEnv(reinterpret_cast<void**>(&pEnv), JNI_VERSION_1_6), JNI_OK);
    EXPECT_EQ(pEnv, Env());
}

TEST_F(JavaThreads, ManyNativeThreadsMayCallThePlatformAtOnce) {
    std::vector<std::thread> vecThreads;
    for (int k = 0; k < 8; ++k)
        vecThreads.emplace_back([] {
            for (int i = 0; i < 50; ++i) ObjCalls::isInternetActive();
        });
    for (std::thread& t : vecThreads) t.join();
    EXPECT_EQ(TakeCalls().size(), 400u);
}
