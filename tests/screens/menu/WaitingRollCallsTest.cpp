// Roll calls waiting on the device: their number on the main menu's upload
// button, and the roll call whose upload lost its answer, which is looked
// for on the server before it is sent again and is dropped only on the
// teacher's word. The main menu against the real stand-in (which can store a
// roll call and then reset the connection) and a real store file, with the
// feature on and off; the rules alone are in ServerCopyCheckTest.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/LogUtil.h"
#include "core/Utils.h"
#include "engine/nodes/Label.h"
#include "net/PhpCalls.h"
#include "net/xnDownloader.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"
#include "rollcall/SentWithoutAnswer.h"
#include "screens/ServerScreenTest.h"
#include "screens/menu/MainMenuTest.h"
#include "screens/menu/MainScene.h"
#include "widgets/CCAlert.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace uitest {
namespace {

constexpr const char* kDetailPath = "/api/api2/getTouristCheckInDetail";
constexpr int kQuestionTag = MainScene::kSameRollCallAlertTag;
constexpr int kUploadAlertTag = MainScene::kUploadAlertTag;

// ================================================================ the main menu

Json::Value FeatureSettings(bool bOn) {
    Json::Value extra(Json::objectValue);
    extra["features"]["waiting_roll_calls"] = bOn;
    return extra;
}

// The main menu of the demo teacher 7 with the stand-in behind every base
// URL and a store file of its own; the feature on unless a test says so.
class WaitingRollCallsTest : public MainMenuTest {
protected:
    Json::Value FirstSettings() const override { return FeatureSettings(true); }

    void SwitchFeature(bool bOn, Json::Value extra = Json::Value(Json::objectValue)) {
        for (const std::string& strName : FeatureSettings(bOn).getMemberNames())
            extra[strName] = FeatureSettings(bOn)[strName];
        ApplySettings(extra);
    }

    // The director's reset takes the API client's step with it: a new client.
    void Close() {
        MainMenuTest::Close();
        Network::Destroy();
        Network::Create()->start(0);
    }
    // A new start: the menu, the store object and the offline store made
    // afresh on the same file.
    void Restart() {
        Close();
        OfflineManager::Destroy();
        sqliteDB::Destroy();
        Open();
    }

    void TapUpload() { TapNode(m_pMenu->GetUploadButton()); }
    // The run is over: no loading page, nothing in flight.
    bool RunOver() const { return !m_pMenu->getChildByTag(kLoadingTag) && Network::getInstance()->isStop(); }

    // A roll call of class 12 waiting in the store, taken now.
    std::string SaveWaiting(const std::string& strAddr, const RollCallClientList& vecMembers) {
        EXPECT_TRUE(OfflineManager::Share()->AddData(12, vecMembers, strAddr));
        return OfflineManager::Share()->GetList().back()->m_strKey;
    }
    std::string SaveWaiting(const std::string& strAddr) {
        return SaveWaiting(strAddr, rolltest::Members({{101, rolltest::P}, {102, rolltest::P}, {103, rolltest::A}}));
    }
    size_t WaitingCount() const { return OfflineManager::Share()->GetCount(); }
    size_t Sent() { return m_pServer->Requests(kSubmitPath).size(); }
    // The application's reads of the server's roll calls, not the test's own.
    size_t Read() { return m_pServer->Requests(kDetailPath).size() - m_nOwnReads; }

    // The server's roll calls of class 12 on the date of the waiting ones.
    Json::Value ServerRollCalls(const std::string& strDate) {
        std::string strReply;
        ++m_nOwnReads;
        m_pServer->Send("POST", kDetailPath, "date=" + strDate + "&class_id=12", &strReply,
                        "application/x-www-form-urlencoded");
        Json::Value reply;
        JsonUtil::Parse(strReply, reply);
        return reply;
    }
    std::string TodayDate() const { return GetDateStr(Clock::nowSeconds()); }

    // The first upload goes to the server, which stores it, and its answer is
    // lost on the way back: the run stops with the offline alert.
    void LoseTheFirstAnswer() {
        ASSERT_TRUE(m_pServer->SetFault(ModeFault(kSubmitPath, "reset_after")));
        TapUpload();
        ASSERT_TRUE(StepUntil([&] { return AlertTagged(kUploadAlertTag) != nullptr; }));
        EXPECT_EQ(AlertTagged(kUploadAlertTag)->GetMessage(), Text("offline_desc"));
        Answer(AlertTagged(kUploadAlertTag), CCAlert::kConfirmTag);
        ASSERT_TRUE(StepUntil([&] { return RunOver(); }));
    }
    // Steps until no roll call waits and the run is over, the question never
    // shown on the way.
    void ExpectAllSentUnasked(const char* pszWhy = "") {
        bool bAsked = false;
        ASSERT_TRUE(StepUntil([&] {
            bAsked = bAsked || AlertTagged(kQuestionTag) != nullptr;
            return WaitingCount() == 0 && RunOver();
        }));
        EXPECT_FALSE(bAsked) << pszWhy;
    }
    // The next tap reads the server's roll calls and asks the teacher.
    CCAlert* UploadUntilAsked() {
        TapUpload();
        if (!StepUntil([&] { return AlertTagged(kQuestionTag) != nullptr; })) return nullptr;
        return AlertTagged(kQuestionTag);
    }

    size_t m_nOwnReads = 0;
};

// ---------------------------------------------------------------- the count

TEST_F(WaitingRollCallsTest, TheUploadButtonCountsTheWaitingRollCallsAfterEveryStep) {
    for (const char* pszAddr : {"gate", "hall", "bus"}) {
        SaveWaiting(pszAddr);
        Clock::advance(60);
    }
    ASSERT_TRUE(m_pServer->SetFault(
        R"([{"path":"/api/api2/submitTouristCheckIn","mode":"delay","seconds":0},)"
        R"( {"path":"/api/api2/submitTouristCheckIn","mode":"body","body":{"success":false,"error":"closed"}}])"));
    Open();
    Node* pBadge = m_pMenu->GetWaitingBadge();
    ASSERT_NE(pBadge, nullptr);
    EXPECT_EQ(pBadge->parent(), m_pMenu->GetUploadButton()) << "it moves with the button and nothing else";
    EXPECT_TRUE(pBadge->isVisible());
    EXPECT_EQ(m_pMenu->GetWaitingCount()->string(), "3");

    std::vector<std::string> vecSeen;
    TapUpload();
    ASSERT_TRUE(StepUntil([&] {
        if (vecSeen.empty() || vecSeen.back() != m_pMenu->GetWaitingCount()->string())
            vecSeen.push_back(m_pMenu->GetWaitingCount()->string());
        return AlertTagged(kUploadAlertTag) != nullptr;
    }));
    EXPECT_THAT(vecSeen, ElementsAre("3", "2")) << "one less after the first upload, none after the refusal";
    Answer(AlertTagged(kUploadAlertTag), CCAlert::kConfirmTag);

    // A roll call saved on a screen over the menu is counted when it is back.
    Director::instance().pushScene(Scene::create());
    m_pWorld->Backend().step(1);
    SaveWaiting("museum");
    Director::instance().popScene();
    m_pWorld->Backend().step(1);
    EXPECT_EQ(m_pMenu->GetWaitingCount()->string(), "3");

    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return WaitingCount() == 0 && RunOver(); }));
    EXPECT_FALSE(pBadge->isVisible());
    EXPECT_FALSE(m_pMenu->GetUploadButton()->isVisible());
}

TEST_F(WaitingRollCallsTest, ManyWaitingRollCallsShowAsNinetyNinePlus) {
    Open();
    for (int i = 0; i < 100; ++i) {
        SaveWaiting("stop " + std::to_string(i));
        Clock::advance(1);
    }
    Close();
    Open();
    EXPECT_EQ(m_pMenu->GetWaitingCount()->string(), "99+");
}

// ---------------------------------------------------------------- a lost answer

TEST_F(WaitingRollCallsTest, ALostAnswerThenTheSameRollCallOnTheServerIsNotSentAgain) {
    const std::string strKey = SaveWaiting("gate");
    Open();
    LoseTheFirstAnswer();
    EXPECT_EQ(WaitingCount(), 1u) << "it stays until we know";
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey));
    ASSERT_EQ(ServerRollCalls(TodayDate()).size(), 1u) << "the stand-in stored it";

    CCAlert* pQuestion = UploadUntilAsked();
    ASSERT_NE(pQuestion, nullptr);
    EXPECT_EQ(Read(), 1u);
    EXPECT_EQ(Sent(), 1u) << "nothing sent before the answer";
    EXPECT_THAT(pQuestion->GetMessage(), StartsWith(Text("waiting_same_msg")));
    EXPECT_THAT(pQuestion->GetMessage(), HasSubstr("gate"));
    EXPECT_EQ(pQuestion->GetType(), ALERT_TYPE_CANCEL_CONFIRM);
    EXPECT_EQ(m_pMenu->getChildByTag(kLoadingTag), nullptr) << "the question is not under a loading page";
    m_pWorld->Seconds(3);
    EXPECT_EQ(WaitingCount(), 1u) << "nothing happens without the teacher's answer";

    Answer(pQuestion, CCAlert::kConfirmTag);
    ASSERT_TRUE(StepUntil([&] { return RunOver(); }));
    EXPECT_EQ(WaitingCount(), 0u) << "the same roll call leaves the device";
    EXPECT_EQ(Sent(), 1u) << "and is not sent again";
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(rolltest::RawValue(m_strDir + "UserData.db", SentWithoutAnswer::GetKey()), std::nullopt);
    EXPECT_EQ(ServerRollCalls(TodayDate()).size(), 1u);
    EXPECT_FALSE(m_pMenu->GetUploadButton()->isVisible());
    EXPECT_EQ(AlertTagged(kUploadAlertTag), nullptr);
}

TEST_F(WaitingRollCallsTest, ALostAnswerThenTheTeacherSaysAnotherRollCallSendsIt) {
    const std::string strKey = SaveWaiting("gate");
    Open();
    LoseTheFirstAnswer();
    CCAlert* pQuestion = UploadUntilAsked();
    ASSERT_NE(pQuestion, nullptr);
    Answer(pQuestion, CCAlert::kCancelTag);
    ASSERT_TRUE(StepUntil([&] { return RunOver(); }));
    EXPECT_EQ(Sent(), 2u) << "sent once more";
    EXPECT_EQ(WaitingCount(), 0u);
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
}

TEST_F(WaitingRollCallsTest, AnAnswerLostAfterAnotherUploadIsNotSentAgainBehindTheTeachersBack) {
    SaveWaiting("gate");
    Clock::advance(60);
    const std::string strSecond = SaveWaiting("hall");
    // The second upload would go on the first one's connection, and libcurl
    // sends a request again by itself when such a connection breaks.
    ASSERT_TRUE(m_pServer->SetFault(R"([{"path":"/api/api2/submitTouristCheckIn","mode":"delay","seconds":0},)"
                                    R"( {"path":"/api/api2/submitTouristCheckIn","mode":"reset_after"}])"));
    Open();
    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return AlertTagged(kUploadAlertTag) != nullptr && RunOver(); }));
    EXPECT_EQ(Sent(), 2u) << "each once";
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strSecond));
    Answer(AlertTagged(kUploadAlertTag), CCAlert::kConfirmTag);
    CCAlert* pQuestion = UploadUntilAsked();
    ASSERT_NE(pQuestion, nullptr);
    Answer(pQuestion, CCAlert::kConfirmTag);
    ASSERT_TRUE(StepUntil([&] { return WaitingCount() == 0 && RunOver(); }));
    EXPECT_EQ(Sent(), 2u);
    EXPECT_EQ(ServerRollCalls(TodayDate()).size(), 2u);
}

TEST_F(WaitingRollCallsTest, TheMarkOutlivesARestart) {
    SaveWaiting("gate");
    Open();
    LoseTheFirstAnswer();
    Restart();
    ASSERT_NE(UploadUntilAsked(), nullptr) << "asked after a new start too";
    EXPECT_EQ(Sent(), 1u);
}

struct DifferCase {
    const char* pszName;
    int nSecondsLater;      // the server's roll call was taken this much later
    const char* pszPlace;
    const char* pszMember103;  // its state of member 103
};

TEST_F(WaitingRollCallsTest, AMarkedRollCallTheServerHoldsOnlyInAnotherFormIsSentWithoutAsking) {
    const DifferCase kCases[] = {
        {"member 103 present there", 0, "gate", "1"},
        {"a minute later", 60, "gate", "0"},
        {"another place", 0, "gate B", "0"},
    };
    for (const DifferCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        ASSERT_TRUE(m_pServer->Reset(true));
        m_nOwnReads = 0;
        const std::string strKey = SaveWaiting("gate");
        const stOfflineRollCallDataList& rollCall = *OfflineManager::Share()->GetList().back();
        const std::string strBody = "teacher_id=7&class_id=12&time=" +
                                    std::to_string(rollCall.GetUploadTime() + c.nSecondsLater) + "&location=" +
                                    c.pszPlace + "&student_status[101]=1&student_status[102]=1&student_status[103]=" +
                                    c.pszMember103;
        ASSERT_EQ(m_pServer->Send("POST", kSubmitPath, strBody, nullptr, "application/x-www-form-urlencoded"), 200);
        ASSERT_TRUE(SentWithoutAnswer::Mark(strKey));
        Open();
        TapUpload();
        ASSERT_NO_FATAL_FAILURE(ExpectAllSentUnasked());
        EXPECT_EQ(Read(), 1u) << "looked for first";
        EXPECT_EQ(Sent(), 2u) << "then sent as any other";
        EXPECT_EQ(ServerRollCalls(TodayDate()).size(), 2u);
        Close();
    }
}

TEST_F(WaitingRollCallsTest, TwoGenuineRollCallsOfOneClassInOneMinuteBothReachTheServer) {
    SaveWaiting("gate");
    Clock::advance(10);  // the same minute
    SaveWaiting("gate", rolltest::Members({{101, rolltest::P}, {102, rolltest::P}, {103, rolltest::P}}));
    ASSERT_EQ(OfflineManager::Share()->GetList()[0]->m_strTime, OfflineManager::Share()->GetList()[1]->m_strTime);
    Open();
    LoseTheFirstAnswer();
    CCAlert* pQuestion = UploadUntilAsked();
    ASSERT_NE(pQuestion, nullptr) << "about the first one";
    Answer(pQuestion, CCAlert::kConfirmTag);
    ASSERT_NO_FATAL_FAILURE(ExpectAllSentUnasked("the second one never lost an answer"));
    EXPECT_EQ(Sent(), 2u);
    const Json::Value server = ServerRollCalls(TodayDate());
    ASSERT_EQ(server.size(), 2u);
    EXPECT_EQ(server[0]["checkin_info"]["checkin_result"].asString(), "2/3");
    EXPECT_EQ(server[1]["checkin_info"]["checkin_result"].asString(), "3/3");
}

TEST_F(WaitingRollCallsTest, TwoAlikeRollCallsInOneMinuteWithoutALostAnswerAreBothSentUnasked) {
    SaveWaiting("gate");
    Clock::advance(10);
    SaveWaiting("gate");
    Open();
    TapUpload();
    ASSERT_NO_FATAL_FAILURE(ExpectAllSentUnasked());
    EXPECT_EQ(Read(), 0u);
    EXPECT_EQ(Sent(), 2u) << "what the server makes of two alike is the server's";
}

// A kill while the upload is out must find the roll call marked at the next
// start, so it is looked for on the server before it could go twice.
TEST_F(WaitingRollCallsTest, WhileItsUploadIsOutTheRollCallIsMarkedUntilItsAnswerIsJudged) {
    const std::string strKey = SaveWaiting("gate");
    Open();
    TapUpload();
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey)) << "the request is out, its answer not in";
    ASSERT_NO_FATAL_FAILURE(ExpectAllSentUnasked());
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(rolltest::RawValue(m_strDir + "UserData.db", SentWithoutAnswer::GetKey()), std::nullopt);
}

TEST_F(WaitingRollCallsTest, ARequestThatNeverGotThroughOrWasAnsweredLeavesNoMark) {
    struct Case {
        const char* pszName;
        std::function<void()> arrange;
    };
    const Case kCases[] = {
        {"an error page came back", [&] { ASSERT_TRUE(m_pServer->SetFault(ModeFault(kSubmitPath, "html"))); }},
        {"nobody listens on the port",
         [&] {
             Json::Value extra(Json::objectValue);
             for (const char* pszKey : {"api_base_production", "api_base_development"})
                 extra[pszKey] = "http://127.0.0.1:1/api/api2/";
             SwitchFeature(true, extra);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        const std::string strKey = SaveWaiting("gate");
        Open();
        c.arrange();
        TapUpload();
        ASSERT_TRUE(StepUntil([&] { return AlertTagged(kUploadAlertTag) != nullptr; }));
        EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
        EXPECT_EQ(WaitingCount(), 1u);
        Close();
        OfflineManager::Share()->DropFirst(strKey);
        SwitchFeature(true);
    }
}

TEST_F(WaitingRollCallsTest, AResetBeforeTheServerActedIsLookedForThenSentWithoutAsking) {
    const std::string strKey = SaveWaiting("gate");
    ASSERT_TRUE(m_pServer->SetFault(ModeFault(kSubmitPath, "reset")));
    Open();
    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return AlertTagged(kUploadAlertTag) != nullptr; }));
    ASSERT_TRUE(SentWithoutAnswer::IsMarked(strKey)) << "the whole request went out: it may be there";
    Answer(AlertTagged(kUploadAlertTag), CCAlert::kConfirmTag);
    TapUpload();
    ASSERT_NO_FATAL_FAILURE(ExpectAllSentUnasked());
    EXPECT_EQ(Read(), 1u);
    EXPECT_EQ(Sent(), 2u);
    EXPECT_EQ(ServerRollCalls(TodayDate()).size(), 1u);
}

TEST_F(WaitingRollCallsTest, ServerRollCallsThatCannotBeReadStopTheRunAndKeepTheMark) {
    const std::string strKey = SaveWaiting("gate");
    Open();
    LoseTheFirstAnswer();
    ASSERT_TRUE(m_pServer->SetFault(ModeFault(kDetailPath, "html")));
    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return AlertTagged(kUploadAlertTag) != nullptr; }));
    EXPECT_EQ(AlertTagged(kUploadAlertTag)->GetMessage(), Text("offline_desc"));
    EXPECT_EQ(AlertTagged(kQuestionTag), nullptr);
    EXPECT_EQ(Sent(), 1u) << "not sent blindly";
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(WaitingCount(), 1u);
    EXPECT_EQ(m_pMenu->getChildByTag(kLoadingTag), nullptr);
}

// ---------------------------------------------------------------- switched off

TEST_F(WaitingRollCallsTest, SwitchedOffALostAnswerIsSentAgainAsBeforeAndNoCountShows) {
    SwitchFeature(false);
    const std::string strKey = SaveWaiting("gate");
    Open();
    EXPECT_EQ(m_pMenu->GetWaitingBadge(), nullptr);
    EXPECT_FALSE(NotificationCenter::instance().isObserving(m_pMenu, "PostGetTouristCheckInDetail"));
    LoseTheFirstAnswer();
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(rolltest::RawValue(m_strDir + "UserData.db", SentWithoutAnswer::GetKey()), std::nullopt);
    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return WaitingCount() == 0 && RunOver(); }));
    EXPECT_EQ(Read(), 0u);
    EXPECT_EQ(Sent(), 2u);
    EXPECT_EQ(AlertTagged(kQuestionTag), nullptr);
}

TEST_F(WaitingRollCallsTest, SwitchedOffAMarkLeftFromBeforeIsNotLookedAt) {
    const std::string strKey = SaveWaiting("gate");
    ASSERT_TRUE(SentWithoutAnswer::Mark(strKey));
    SwitchFeature(false);
    Open();
    TapUpload();
    ASSERT_TRUE(StepUntil([&] { return WaitingCount() == 0 && RunOver(); }));
    EXPECT_EQ(Read(), 0u);
    EXPECT_EQ(Sent(), 1u);
}

// ---------------------------------------------------------------- pictures

// Colours a person tells apart.
bool Differ(Color4B a, Color4B b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60; }

class WaitingPictureTest : public WaitingRollCallsTest {
protected:
    // Every point of the menu off the badge is drawn the same with the
    // feature on and off: nothing moved.
    void ExpectOnlyTheBadgeAdded(const std::string& strName) {
        for (int i = 0; i < 2; ++i) {
            SaveWaiting("stop " + std::to_string(i));
            Clock::advance(60);
        }
        Open();
        m_pWorld->Png(strName);
        const Size win = m_pWorld->WinSize();
        const Rect badge = m_pMenu->GetWaitingBadge()->worldBoundingBox();
        EXPECT_TRUE(Differ(m_pWorld->At(badge.midX(), badge.midY() + badge.size.height / 2 - 8),
                           m_pWorld->At(badge.midX() - badge.size.width, badge.midY())))
            << "the badge stands out from the button";
        std::vector<Color4B> vecOn;
        for (float y = 2; y < win.height; y += 6)
            for (float x = 2; x < win.width; x += 6) vecOn.push_back(m_pWorld->At(x, y));
        Close();
        SwitchFeature(false);
        Open();
        m_pWorld->Png(strName + "_off");
        size_t nAt = 0;
        int nMoved = 0;
        for (float y = 2; y < win.height; y += 6)
            for (float x = 2; x < win.width; x += 6, ++nAt)
                if (!badge.containsPoint(Vec2(x, y)) && Differ(vecOn[nAt], m_pWorld->At(x, y))) ++nMoved;
        EXPECT_EQ(nMoved, 0);
    }
};

class WideWaitingPictureTest : public WaitingPictureTest {
protected:
    Size Window() const override { return Size(1536, 2048); }
};

TEST_F(WaitingPictureTest, TheCountAtTheDesignSize) { ExpectOnlyTheBadgeAdded("main_menu_waiting"); }

TEST_F(WideWaitingPictureTest, TheCountOnAWideWindow) {
    ExpectOnlyTheBadgeAdded("main_menu_waiting_wide");
    EXPECT_EQ(m_pWorld->WinSize(), Size(852, 1136));
}

TEST_F(WaitingPictureTest, TheQuestion) {
    SaveWaiting("臺北市立動物園 正門");
    Open();
    LoseTheFirstAnswer();
    CCAlert* pQuestion = UploadUntilAsked();
    ASSERT_NE(pQuestion, nullptr);
    m_pWorld->Seconds(0.5);
    m_pWorld->Png("main_menu_same_roll_call");
}

}  // namespace
}  // namespace uitest
