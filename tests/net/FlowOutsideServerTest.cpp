// A flow's reach into the stand-in school platform (FlowOutside): faults
// queued through its test controls, refusals passed on with the stand-in's
// reason, the whole data set read back, and a clear error when no stand-in
// is named.

#include "desktop/FlowOutside.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "net_support/StandInServer.h"

namespace {

constexpr const char* kServerVariable = "QORTRAVEL_SERVER";

class FlowOutsideServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
        // Passing true also restores the demo data, which the exact row counts below depend on.
        ASSERT_TRUE(server.Reset(true));
        ::setenv(kServerVariable, server.BaseUrl().c_str(), 1);
    }
    void TearDown() override { ::unsetenv(kServerVariable); }

    // This goes through the server object and not the environment variable, so it still works once
    // a test has unset that variable.
    Json::Value PendingFaults() {
        std::string strReply;
        EXPECT_EQ(server.Send("GET", "/__test__/faults", "", &strReply), 200);
        Json::Value pending;
        Json::Reader().parse(strReply, pending);
        return pending;
    }

    nettest::StandInServer& server = nettest::StandInServer::Http();
};

TEST_F(FlowOutsideServer, FaultsAreQueuedInTheirOrder) {
    std::string strError;
    ASSERT_TRUE(FlowOutside::QueueServerFaults(
        R"([{"path":"/api/api2/submitTouristCheckIn","mode":"json500"},{"mode":"refuse","count":2}])", strError))
        << strError;
    const Json::Value pending = PendingFaults();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0]["mode"].asString(), "json500");
    // This fault names no path, yet both uses remain after the list was requested, so reading the
    // queue does not use faults up.
    EXPECT_EQ(pending[1]["remaining"].asInt(), 2);
}

TEST_F(FlowOutsideServer, AFaultTheStandInRefusesIsAnErrorWithItsReason) {
    std::string strError;
    // A single fault may be given as a bare object instead of an array.
    EXPECT_FALSE(FlowOutside::QueueServerFaults(R"({"mode":"explode"})", strError));
    EXPECT_NE(strError.find("unknown mode"), std::string::npos) << strError;
    EXPECT_EQ(PendingFaults().size(), 0u);
}

TEST_F(FlowOutsideServer, TheWholeDataSetIsReadBack) {
    Json::Value data;
    std::string strError;
    ASSERT_TRUE(FlowOutside::ReadServerData(data, strError)) << strError;
    EXPECT_EQ(data["tourist"].size(), 72u);
    EXPECT_EQ(data["checkin"].size(), 4u);
}

TEST_F(FlowOutsideServer, WithoutAStandInNamedNothingIsReached) {
    ::unsetenv(kServerVariable);
    Json::Value data;
    std::string strError;
    EXPECT_FALSE(FlowOutside::ReadServerData(data, strError));
    // The error must name the variable, so that whoever runs a flow knows what to set.
    EXPECT_NE(strError.find(kServerVariable), std::string::npos) << strError;
    EXPECT_FALSE(FlowOutside::QueueServerFaults(R"({"mode":"html"})", strError));
    EXPECT_EQ(PendingFaults().size(), 0u);
}

}  // namespace
