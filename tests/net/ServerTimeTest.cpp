// The server clock: the offset taken from the stand-in's gettime.php, the
// offline case, a failed answer asked again later, and a given offset.

#include <ctime>

#include "ApiTestFixture.h"
#include "engine/base/Clock.h"

namespace apitest {
namespace {

using ServerTimeSync = ApiTest;

// Checks how ServerTime derives its offset and how gettime() adds that offset to the moving device
// clock. The device time starts at a fixed value, so offsets and times can be compared exactly.
// Each test prepares the server or the connection before Create(), so that the first request
// already meets it, and counts requests to see when the server is asked.
constexpr int64_t kDevice = static_cast<int64_t>(kDeviceTime);

TEST_F(ServerTimeSync, TheOffsetIsTheServersTimeMinusTheDevicesTime) {
    Json::Value config(Json::objectValue);
    config["time_offset"] = 3600;
    ASSERT_TRUE(Server().SetConfig(config));
    ServerTime* pTime = ServerTime::Create();
    ASSERT_EQ(ServerTime::Share(), pTime);
    // The server runs on real time plus the configured 3600 seconds; the tolerance of 5 covers the
    // time that passes between the two readings.
    const int64_t nServer = static_cast<int64_t>(time(nullptr)) + 3600;
    EXPECT_NEAR(static_cast<double>(pTime->GetSyncTime()), static_cast<double>(nServer), 5.0);
    EXPECT_EQ(pTime->GetOffset(), pTime->GetSyncTime() - kDevice);
    EXPECT_EQ(pTime->gettime(), pTime->GetSyncTime());
    // Only gettime() follows the device clock; the synchronised time stays at the moment of the
    // answer.
    engine::Clock::advance(10);
    EXPECT_EQ(pTime->gettime(), pTime->GetSyncTime() + 10);
    EXPECT_EQ(RequestCount("/qorpublic/velumix/gettime.php"), 1u) << "a synchronised clock does not ask again";
}

TEST_F(ServerTimeSync, OfflineTheOffsetIsZero) {
    m_bInternet = false;
    ServerTime* pTime = ServerTime::Create();
    EXPECT_EQ(pTime->GetOffset(), 0);
    EXPECT_EQ(pTime->GetSyncTime(), kDevice);
    EXPECT_EQ(pTime->gettime(), kDevice);
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(ServerTimeSync, NoAnswerLeavesItUnsynchronisedUntilTheNextRead) {
    ASSERT_TRUE(Server().SetFault(R"({"path":"/qorpublic/velumix/gettime.php","mode":"html"})"));
    ServerTime* pTime = ServerTime::Create();
    EXPECT_EQ(pTime->GetOffset(), 0);
    EXPECT_EQ(pTime->GetSyncTime(), -1);
    // The fault served the first request only, so this read asks again, succeeds and brings the
    // count to 2.
    const int64_t nNow = pTime->gettime();
    EXPECT_NE(pTime->GetSyncTime(), -1);
    EXPECT_EQ(nNow, pTime->GetSyncTime());
    EXPECT_NEAR(static_cast<double>(nNow), static_cast<double>(time(nullptr)), 5.0);
    EXPECT_EQ(RequestCount("/qorpublic/velumix/gettime.php"), 2u);
}

TEST_F(ServerTimeSync, CreateReplacesTheInstanceAndAGivenOffsetKeepsIt) {
    ServerTime::Create(-50);
    EXPECT_EQ(ServerTime::Share()->GetOffset(), -50);
    EXPECT_EQ(ServerTime::Share()->GetSyncTime(), kDevice);
    EXPECT_EQ(ServerTime::Share()->gettime(), kDevice - 50);
    ServerTime::Create(20);
    EXPECT_EQ(ServerTime::Share()->gettime(), kDevice + 20);
    EXPECT_EQ(RequestCount(), 0u) << "a given offset asks nobody";

    // Offline, a new instance must start from 0; a 20 here would be left over from the previous
    // one.
    m_bInternet = false;
    ServerTime::Create();
    EXPECT_EQ(ServerTime::Share()->GetOffset(), 0) << "a new instance, not the old offset";
    ServerTime::Destroy();
    EXPECT_EQ(ServerTime::Share(), nullptr);
}

}  // namespace
}  // namespace apitest
