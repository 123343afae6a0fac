// Whether a failed request may still have been acted on: the client tells
// an observer, during the delivery, that the answer was lost after the whole
// request went out, and only then; against the real stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiTestFixture.h"
#include "engine/base/RefPtr.h"
#include "net/xnPostUrl.h"

namespace apitest {
namespace {

constexpr const char* kSubmitPath = "/api/api2/submitTouristCheckIn";
constexpr const char* kSubmitReply = "PostSubmitTouristChekInOffline";

class LostReply : public ApiTest {
protected:
    bool ResetsData() const override { return true; }

    void SetUp() override {
        ApiTest::SetUp();
        m_refObserver = engine::Factory::make<Observer>();
        engine::NotificationCenter::instance().addObserver(m_refObserver.get(), kSubmitReply, [this](auto&) {
            m_vecLost.push_back(Network::getInstance()->IsLastReplyLost());
        });
    }
    void TearDown() override {
        engine::NotificationCenter::instance().removeAllObservers(m_refObserver.get());
        m_refObserver.reset();
        ApiTest::TearDown();
    }
    class Observer : public engine::Ref {
    public:
        bool init() { return true; }
    };
    engine::RefPtr<Observer> m_refObserver;
    int Submit() { return Network::getInstance()->PostSubmitTouristChekInOffline(7, 12, "1700000000", "gate", {101}, {102}); }
    // The stand-in misbehaves in this mode (see server/faults.py) for the
    // next submission.
    bool FailNextSubmit(const char* pszMode) {
        Json::Value fault;
        fault["path"] = kSubmitPath;
        fault["mode"] = pszMode;
        return Server().SetFault(fault);
    }
    // Steps frames until the submission was delivered this many times in all.
    bool StepUntilDelivered(size_t nCount = 1) {
        return nettest::StepFramesUntil(*m_pBackend, [&] { return m_vecLost.size() >= nCount; });
    }
    // The flag as each delivery of the submission saw it.
    std::vector<bool> m_vecLost;
};

struct LostCase {
    const char* pszMode;  // null: no fault
    bool bLost;
};

TEST_F(LostReply, OnlyABreakAfterTheWholeRequestWentOutIsALostAnswer) {
    const LostCase kCases[] = {
        {nullptr, false}, {"html", false}, {"json500", false}, {"reset_after", true}, {"reset", true}, {"close", true},
    };
    for (const LostCase& c : kCases) {
        const std::string strName = c.pszMode ? c.pszMode : "answered";
        if (c.pszMode) {
            ASSERT_TRUE(FailNextSubmit(c.pszMode)) << strName;
        }
        m_vecLost.clear();
        Submit();
        ASSERT_TRUE(StepUntilDelivered()) << strName;
        EXPECT_EQ(m_vecLost, std::vector<bool>{c.bLost}) << strName;
    }
}

TEST_F(LostReply, ARequestGivenUpUnsentOrRefusedAtTheDoorWasNotActedOn) {
    ASSERT_TRUE(FailNextSubmit("reset"));
    Submit();
    Submit();  // given up behind the first one's transfer error
    ASSERT_TRUE(StepUntilDelivered(2));
    EXPECT_EQ(m_vecLost, (std::vector<bool>{true, false}));

    Json::Value extra(Json::objectValue);
    extra["api_base_production"] = "http://127.0.0.1:1/api/api2/";
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    m_vecLost.clear();
    Submit();
    ASSERT_TRUE(StepUntilDelivered());
    EXPECT_EQ(m_vecLost, std::vector<bool>{false}) << "nobody listens there";
}

TEST_F(LostReply, WithTheCheckOnAnUploadHasAConnectionOfItsOwnAndLibcurlNeverSendsItAgain) {
    for (bool bOn : {false, true}) {
        SCOPED_TRACE(bOn ? "check on" : "check off");
        ASSERT_TRUE(Server().Reset(true));
        Json::Value extra(Json::objectValue);
        extra["features"]["waiting_roll_calls"] = bOn;
        ASSERT_TRUE(Server().ApplyClientSettings(extra));
        ASSERT_TRUE(FailNextSubmit("reset_after"));
        m_vecLost.clear();
        Network::getInstance()->PostGetClassList(7);  // the upload follows on its connection
        Submit();
        ASSERT_TRUE(StepUntilDelivered());
        // Off, libcurl tries once more on a fresh connection and gets the
        // stand-in's answer to a repeat: the server was sent it twice.
        EXPECT_EQ(RequestCount(kSubmitPath), bOn ? 1u : 2u);
        EXPECT_EQ(m_vecLost, std::vector<bool>{bOn});
    }
}

TEST_F(LostReply, OnlyAPendingRequestTakesAConnectionOfItsOwn) {
    xnPostUrl* pQueue = Network::getInstance()->GetPostUrl();
    EXPECT_FALSE(pQueue->SetOwnConnection(1)) << "nothing pending";
    const int nId = Network::getInstance()->PostGetClassList(7);
    EXPECT_TRUE(pQueue->SetOwnConnection(nId));
    EXPECT_FALSE(pQueue->SetOwnConnection(nId + 1));
}

TEST_F(LostReply, AnAnswerFromTheCacheSentNothing) {
    ASSERT_TRUE(FailNextSubmit("reset_after"));
    Submit();
    ASSERT_TRUE(StepUntilDelivered());
    ASSERT_TRUE(Network::getInstance()->IsLastReplyLost());
    m_bInternet = false;
    Network::getInstance()->PostGetClassList(7);
    EXPECT_FALSE(Network::getInstance()->IsLastReplyLost());
}

}  // namespace
}  // namespace apitest
