// Submitting a roll call from the screen: the location dialog, online to the
// stand-in server on loopback (a demo class loaded from it), offline into the
// real store, the replies' alerts, and taps while the screen is busy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "net/Reachability.h"
#include "rollcall/SentWithoutAnswer.h"
#include "net_support/StandInServer.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "widgets/LoadingLayer.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace rollui {
namespace {

// The server's recorded requests are looked up by this path. The fault descriptions further down
// spell the same path out inside their JSON, so a change here has to be made there too.
constexpr const char* kSubmitPath = "/api/api2/submitTouristCheckIn";

// Each form field arrives as a pair of name and value and becomes one "name=value" string. The
// order of the request is kept and nothing is merged, so a comparison against a list also notices
// a field that is doubled, missing or out of place.
std::vector<std::string> FormOf(const Json::Value& request) {
    std::vector<std::string> vecFields;
    for (const Json::Value& field : request["form"]) vecFields.push_back(field[0].asString() + "=" + field[1].asString());
    return vecFields;
}

// "&", both quotes, a line break, and 2000 characters in all.
std::string AwkwardLocation() {
    // The opening text is 32 characters long, the line break included, which is where the count
    // below starts. The loop then adds 1968 more to reach 2000. It counts characters, not bytes:
    // in UTF-8 each added one takes three bytes, so the text comes to 32 + 5904 = 5936 bytes.
    std::string strText = "Gate 3 & \"North\" 'exit'\nbus bay ";
    size_t nCharacters = 32;
    while (nCharacters < 2000) {
        strText += "站";
        ++nCharacters;
    }
    return strText;
}

// Fills a text of the string table that takes two integers. For attendance_record the absent come
// first and the present second: 7 members with one heard gives 6, 1. Anything beyond 1023 bytes is
// cut by snprintf.
std::string Format2(const char* pszFormat, int a, int b) {
    char szText[1024];
    std::snprintf(szText, sizeof szText, pszFormat, a, b);
    return szText;
}

// Helpers shared by the offline tests and, through RollCallOnlineTest, by the online ones. The
// usual path is to open a class, have some beacons heard, open the location dialog, press one of
// its buttons and then look for the alert that follows by its tag.
class RollCallSubmitTest : public RollCallUiTest {
protected:
    // The location dialog, slid in, with the text typed as the teacher types it.
    CCAlert* OpenLocationDialog(RollCallScene* pScreen, const std::string& strTyped) {
        // The mark-record button in the middle of the bottom bar.
        Tap(WinSize().width / 2, 45);
        CCAlert* pAlert = AlertOn(pScreen, RollCallScene::kAlertMarkRecord);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and null is returned. Callers assert on the result before they touch the
        // dialog.
        EXPECT_NE(pAlert, nullptr);
        if (!pAlert) return nullptr;
        // The dialog needs this time to slide in. TapNode aims at where the box is at that moment,
        // so a tap during the slide could miss.
        Seconds(0.5);
        TapNode(pAlert->m_pInputBox);
        // Typing goes through the edit box and therefore meets its length limit. Tests that need a
        // longer location call setText on the box instead.
        Backend().typeText(strTyped);
        return pAlert;
    }
    // Members 101 to 100 + nMembers in roll-call mode, those of the minors heard near.
    RollCallScene* OpenHearing(int nMembers, std::initializer_list<int> minors) {
        // The class has to be in the store before the screen opens, because offline the API client
        // answers from the store at once. Bluetooth has to be ready before the detections are
        // posted, as they are not observed earlier.
        CacheNumbered(nMembers);
        RollCallScene* pScreen = Open(true);
        BluetoothReady();
        HearNear(minors);
        Seconds(0.5);
        return pScreen;
    }
    // Unlike the fixture's Confirm, these two add no wait before or after the tap. They suit a
    // dialog that OpenLocationDialog has already let slide in, and they let a test look at what
    // the press did straight away.
    void PressOk(CCAlert* pAlert) { TapNode(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag)); }
    void PressCancel(CCAlert* pAlert) { TapNode(pAlert->GetMenu()->getChildByTag(CCAlert::kCancelTag)); }
};

// ---------------------------------------------------------------- offline

TEST_F(RollCallSubmitTest, OfflineTheRollCallIsSavedAndTheScreenLeavesAfterTheConfirmation) {
    // Beacons 2 and 3 belong to members 102 and 103, so two are present and 101 and 104 are
    // absent. That gives the two entries each in "on" and "off" checked below.
    RollCallScene* pScreen = OpenHearing(4, {2, 3});
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo gate");
    ASSERT_NE(pAlert, nullptr);
    PressOk(pAlert);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    const stOfflineRollCallDataList& saved = *OfflineManager::Share()->GetList()[0];
    EXPECT_EQ(saved.m_strAddr, "Zoo gate");
    // Read from the database file itself rather than through the manager, so this proves that the
    // record was written and not just held in memory.
    const std::optional<std::string> record = testfiles::RawValue(m_strDir + "UserData.db", saved.m_strKey);
    ASSERT_TRUE(record.has_value());
    Json::Value stored;
    ASSERT_TRUE(JsonUtil::Parse(*record, stored));
    EXPECT_EQ(stored["classid"].asInt(), kClass);
    EXPECT_EQ(stored["on"].size(), 2u);
    EXPECT_EQ(stored["off"].size(), 2u);
    // The second record is the list of waiting roll calls, a JSON array of their keys. The 7
    // matches the teacher that MakeWorld logs in.
    EXPECT_EQ(testfiles::RawValue(m_strDir + "UserData.db", "7_offline_data"), "[\"" + saved.m_strKey + "\"]\n");

    CCAlert* pSaved = AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave);
    ASSERT_NE(pSaved, nullptr);
    EXPECT_EQ(pSaved->GetMessage(), LocalText("rollcall_saveoffline_success"));
    Seconds(2);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen) << "the screen waits for the confirmation";
    Confirm(pSaved);
    EXPECT_EQ(RollCallScene::getInstance(), nullptr);
    // What is left is the base scene that the fixture ran before the roll call was pushed over it.
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
}

TEST_F(RollCallSubmitTest, TheOfflineSaveKeepsTheRollCallTheDialogShowedWhateverHappensMeanwhile) {
    RollCallScene* pScreen = OpenHearing(4, {2, 3});
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo gate");
    ASSERT_NE(pAlert, nullptr);
    Seconds(16);  // 102 and 103 time out behind the dialog
    // Guards the test's own premise. If the two were still present here, the check after the press
    // could not tell the roll call as confirmed from the roll call as it is now.
    ASSERT_EQ(pScreen->GetModel()->GetOnlineCount(), 0);
    PressOk(pAlert);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    std::vector<int> vecPresent, vecAbsent;
    OfflineManager::Share()->GetList()[0]->SplitIds(vecPresent, vecAbsent);
    EXPECT_THAT(vecPresent, ElementsAre(102, 103)) << "as confirmed, not as it is now";
    EXPECT_THAT(vecAbsent, ElementsAre(101, 104));
}

TEST_F(RollCallSubmitTest, TheDialogNamesTheAbsentMembersOnlyWithTheAdditionOn) {
    for (bool bOn : {true, false}) {
        SCOPED_TRACE(bOn ? "on" : "off");
        // Each pass gets its own world, so the second does not find the first one's screen or
        // dialog. The settings are loaded after that and before Open, because the screen reads
        // them when it is made.
        MakeWorld(Size(640, 1136));
        Json::Value root;
        ASSERT_TRUE(JsonUtil::ParseText(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json").c_str(), root));
        root["features"]["confirm_names"] = bOn;
        ASSERT_TRUE(Configuration::Share()->LoadText(JsonUtil::WriteCompact(root)));
        CacheMembers({"王小明", "李佳穎", "張家豪", "劉怡君", "陳冠宇", "林志豪", "黃柏翰"});
        RollCallScene* pScreen = Open(true);
        BluetoothReady();
        HearNear({2});
        Seconds(0.5);
        CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo gate");
        ASSERT_NE(pAlert, nullptr);
        const std::string strCounts = Format2(LocalText("attendance_record"), 6, 1);
        // Only beacon 2 is heard, so six of the seven are absent. The dialog names the first five
        // in list order and counts the rest, here one, as "等 1 人". With the addition off, the
        // message is the line of counts alone.
        EXPECT_EQ(pAlert->GetMessage(), bOn ? strCounts + "\n未到：王小明、張家豪、劉怡君、陳冠宇、林志豪 等 1 人" : strCounts);
    }
}

TEST_F(RollCallSubmitTest, AnOfflineSaveTheStoreRefusesSaysSoAndKeepsTheScreenAndItsRollCall) {
    RollCallScene* pScreen = OpenHearing(2, {1});
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo gate");
    ASSERT_NE(pAlert, nullptr);
    // While this hook returns false the store takes no write. No assertion stands between setting
    // and clearing it, since a fatal one would leave the test with the hook still in place.
    sqliteDB::SetWriteHook([](const char*) { return false; });
    PressOk(pAlert);
    sqliteDB::SetWriteHook(nullptr);
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave), nullptr) << "nothing was saved";
    CCAlert* pFailed = AlertOn(pScreen, RollCallScene::kAlertPlain);
    ASSERT_NE(pFailed, nullptr);
    EXPECT_EQ(pFailed->GetMessage(), LocalText("rollcall_saveoffline_failed"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    Confirm(pFailed);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    // One of two members was heard, and the failed save has not changed that.
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "1/2");

    CCAlert* pAgain = OpenLocationDialog(pScreen, "Zoo gate");
    ASSERT_NE(pAgain, nullptr);
    PressOk(pAgain);
    EXPECT_NE(AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave), nullptr);
    // A new manager loaded from the store sees what was really written. A count of one shows both
    // that the second try was stored and that the refused first try left nothing beside it.
    OfflineManager::Create()->Load();
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "one copy, stored";
}

TEST_F(RollCallSubmitTest, AnEmptyLocationSubmitsNothingAndSaysSo) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(true);
    CCAlert* pAlert = OpenLocationDialog(pScreen, "");
    ASSERT_NE(pAlert, nullptr);
    PressOk(pAlert);
    CCAlert* pTold = AlertOn(pScreen, RollCallScene::kAlertPlain);
    ASSERT_NE(pTold, nullptr);
    EXPECT_EQ(pTold->GetMessage(), LocalText("rollcall_title_input_addr"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    Confirm(pTold);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertMarkRecord), nullptr) << "the dialog has closed";
}

TEST_F(RollCallSubmitTest, TheLocationBoxTakesOneLineOfAtMost20Characters) {
    CacheNumbered(1);
    RollCallScene* pScreen = Open(true);
    CCAlert* pAlert = OpenLocationDialog(pScreen, "National Palace Museum, north gate");
    ASSERT_NE(pAlert, nullptr);
    // "National " is 9 characters, "Palace " brings it to 16 and "Muse" to 20, where the box stops
    // taking input.
    EXPECT_EQ(pAlert->m_pInputBox->text(), "National Palace Muse");
    EXPECT_EQ(pAlert->m_pInputBox->inputMode(), EditBoxInputMode::SingleLine);
}

TEST_F(RollCallSubmitTest, AnAwkwardLocationHandedStraightToTheStoreIsKeptIntactInOneField) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(true);
    CCAlert* pAlert = OpenLocationDialog(pScreen, "");
    ASSERT_NE(pAlert, nullptr);
    const std::string strLocation = AwkwardLocation();
    // setText puts in all 2000 characters, past the limit that typing meets, so the store has to
    // cope with a text the box would not take from the keyboard.
    pAlert->m_pInputBox->setText(strLocation);
    PressOk(pAlert);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    const std::string strKey = OfflineManager::Share()->GetList()[0]->m_strKey;
    Json::Value stored;
    // If the record is missing, value_or hands the parser an empty text and the assertion fails in
    // an orderly way, where dereferencing an empty optional would be undefined behaviour.
    ASSERT_TRUE(JsonUtil::Parse(testfiles::RawValue(m_strDir + "UserData.db", strKey).value_or(""), stored));
    EXPECT_EQ(stored["addr"].asString(), strLocation);
    // Nobody was heard, so there is no "on" field, unlike the first test. Counting the names shows
    // that the quotes and the line break in the location did not create another field.
    EXPECT_EQ(stored.getMemberNames().size(), 5u) << "classid, date, time, addr and off";
    OfflineManager::Create()->Load();
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_strAddr, strLocation);
}

// ---------------------------------------------------------------- replies

struct ReplyCase {
    const char* pszName;
    const char* pszReply;  // null: a notification without a text
    bool bSuccess;
    // Compared for failures, where an empty string still expects the brackets, as "  ()". The
    // success row leaves it null because its message is not built from it.
    const char* pszInParentheses;
};

TEST_F(RollCallSubmitTest, EachReplyShowsSuccessOrTheFailureWithTheServersErrorInParentheses) {
    // Success takes both a true "success" and no "error": the "late" row has both and counts as a
    // failure. An error that is a number is shown as its text, 42. Replies that are not JSON, or
    // are empty, fail with nothing between the parentheses.
    const ReplyCase kCases[] = {
        {"success", R"({"success":true,"checkin_id":5})", true, nullptr},
        {"refused with error", R"({"success":false,"error":"class is closed"})", false, "class is closed"},
        {"refused without error", R"({"success":false})", false, ""},
        {"success with error", R"({"success":true,"error":"late"})", false, "late"},
        {"error of another type", R"({"success":false,"error":42})", false, "42"},
        {"no success", R"({"checkin_id":5})", false, ""},
        {"not JSON", "<html><body>502 Bad Gateway</body></html>", false, ""},
        {"empty after a failed transfer", "", false, ""},
    };
    CacheNumbered(2);
    for (const ReplyCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        RollCallScene* pScreen = Open(true);
        // No request is out in this test, so the loading page is put up by hand. Without it, the
        // check that the reply takes it down would pass for nothing.
        pScreen->showLoadingPage(true);
        Post("PostSubmitTouristChekIn", c.pszReply);
        EXPECT_FALSE(IsLoading(pScreen));
        CCAlert* pAlert = AlertOn(pScreen, c.bSuccess ? RollCallScene::kAlertLeaveAfterSave : RollCallScene::kAlertPlain);
        ASSERT_NE(pAlert, nullptr);
        const std::string strExpected = c.bSuccess ? std::string(LocalText("rollcall_submit_success"))
                                                   : std::string(LocalText("rollcall_submit_failed")) + "  (" +
                                                         c.pszInParentheses + ")";
        EXPECT_EQ(pAlert->GetMessage(), strExpected);
        Confirm(pAlert);
        EXPECT_EQ(RollCallScene::getInstance() == nullptr, c.bSuccess) << "only success leaves";
        // After a failure the screen is still there. It is popped, and one frame is run, so that
        // the next case opens its own screen and finds no alert of this one.
        if (RollCallScene::getInstance()) {
            Director::instance().popScene();
            Backend().step(1);
        }
    }
}

TEST_F(RollCallSubmitTest, ANotificationWithoutTextChangesNothing) {
    CacheNumbered(2);
    RollCallScene* pScreen = Open(true);
    pScreen->showLoadingPage(true);
    // Posted directly because the fixture's Post attaches a text, even if an empty one. The
    // loading page must stay, since a notification without a text is not an answer.
    NotificationCenter::instance().post("PostSubmitTouristChekIn");
    EXPECT_TRUE(IsLoading(pScreen));
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertPlain), nullptr);
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave), nullptr);
}

// ---------------------------------------------------------------- busy screens

TEST_F(RollCallSubmitTest, TapsDuringTheLocationDialogReachNothingBehindItAndCancelKeepsEverything) {
    CacheNumbered(3);
    RollCallScene* pScreen = Open(true);
    BluetoothReady();
    HearNear({1});
    Seconds(0.5);
    // Measured before the dialog opens, so that the later tap goes to the cell's place on the
    // screen whatever lies over it.
    const Vec2 cell = WorldCentre(Cell(pScreen, 102));
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAlert, nullptr);
    // Away from the dialog's own buttons, which lie over the bottom bar.
    Tap(cell.x, cell.y);
    Tap(35, WinSize().height - 36);  // back
    // A tap that reached the cell would have marked 102 present by hand, and one that reached the
    // back button would have left the screen.
    EXPECT_EQ(Member(pScreen, 102)->m_nState, rolltest::A);
    EXPECT_EQ(Member(pScreen, 101)->m_nState, rolltest::P);
    PressCancel(pAlert);
    Seconds(0.5);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    EXPECT_EQ(pScreen->GetModel()->GetClientCount(), 3);
    EXPECT_EQ(Member(pScreen, 101)->m_nState, rolltest::P);
}

TEST_F(RollCallSubmitTest, WhileTheClassLoadsTheLoadingPageTakesEveryTap) {
    CacheNumbered(3);
    RollCallScene* pScreen = Open(true);
    pScreen->ShowLoading();  // as while a reply is awaited
    Tap(WinSize().width / 2, 45);    // mark record
    Tap(35, WinSize().height - 36);  // back
    Tap(WorldCentre(Cell(pScreen, 101)).x, WorldCentre(Cell(pScreen, 101)).y);
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertMarkRecord), nullptr);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    EXPECT_FALSE(Member(pScreen, 101)->m_bManual);
    pScreen->HideLoading();
    // The same tap that did nothing above now opens the dialog. This shows that the loading page
    // stopped it, and not that the tap had missed the button.
    Tap(WinSize().width / 2, 45);
    EXPECT_NE(AlertOn(pScreen, RollCallScene::kAlertMarkRecord), nullptr);
}

// ---------------------------------------------------------------- online, against the stand-in server

class RollCallOnlineTest : public RollCallSubmitTest {
protected:
    // The order matters: the base set-up builds the world with the client offline, and GoOnline
    // then replaces the client and switches to the server. The other way round, the tests would
    // run against the store.
    void SetUp() override {
        RollCallSubmitTest::SetUp();
        GoOnline();
    }
    // The twelve fields in the order they are sent: four for the roll call, then one for each of
    // the demo class's eight members by rising id. 101 to 103 are the members OpenDemoClass has
    // heard, so they get 1 and 104 to 108 get 0.
    std::vector<std::string> ExpectedForm(int64_t nTime, const std::string& strLocation) {
        std::vector<std::string> vecForm = {"teacher_id=7", "class_id=12", "time=" + std::to_string(nTime),
                                            "location=" + strLocation};
        for (int nId = 101; nId <= 103; ++nId) vecForm.push_back("student_status[" + std::to_string(nId) + "]=1");
        for (int nId = 104; nId <= 108; ++nId) vecForm.push_back("student_status[" + std::to_string(nId) + "]=0");
        return vecForm;
    }

    // Shared by the success and the refusal test. A null pszFault lets the server answer as usual,
    // and nAlertTag names the alert that shows the answer has been judged.
    void ExpectACopyOnlyUntilTheAnswer(const char* pszFault, int nAlertTag);
    // Submits at "Zoo" while the platform stores the roll call and its answer
    // is lost; whileOut runs once the request is out. The offer to keep it, or
    // null when it did not come.
    CCAlert* SubmitAndLoseTheAnswer(RollCallScene* pScreen, const std::function<void()>& whileOut = nullptr);
    // The waiting roll calls addition on or off, whatever settings file the run was given.
    void SwitchWaitingRollCalls(bool bOn) {
        // Call this before the screen is opened, because the screen reads its settings when it is
        // made.
        Json::Value extra(Json::objectValue);
        extra["features"]["waiting_roll_calls"] = bOn;
        ASSERT_TRUE(m_pServer->ApplyClientSettings(extra));
    }
};

TEST_F(RollCallOnlineTest, OnlineTheRollCallGoesUpAndTheScreenStaysUntilTheSuccessIsConfirmed) {
    RollCallScene* pScreen = OpenDemoClass();
    ASSERT_EQ(pScreen->GetModel()->GetClientCount(), 8);
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/8");
    CCAlert* pAlert = OpenLocationDialog(pScreen, "動物園 正門");
    ASSERT_NE(pAlert, nullptr);
    // Taken just before the press, to be compared with the time field of the request. The clock is
    // stepped by the test, so the seconds do not run on between the two lines.
    const int64_t nSent = Clock::nowSeconds();
    PressOk(pAlert);
    EXPECT_TRUE(IsLoading(pScreen));
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave) != nullptr; }));
    EXPECT_FALSE(IsLoading(pScreen));
    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(FormOf(requests[0]), ElementsAreArray(ExpectedForm(nSent, "動物園 正門")));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);

    CCAlert* pDone = AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave);
    EXPECT_EQ(pDone->GetMessage(), LocalText("rollcall_submit_success"));
    Seconds(1);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    Confirm(pDone);
    EXPECT_EQ(RollCallScene::getInstance(), nullptr);
}

TEST_F(RollCallOnlineTest, ARefusedSubmissionKeepsTheRollCallOnTheScreenToBeSentAgain) {
    RollCallScene* pScreen = OpenDemoClass();
    // The fault holds for one request: nothing clears it, yet the second submission below
    // succeeds. Both are recorded, hence the count of two at the end.
    ASSERT_TRUE(m_pServer->SetFault(
        R"({"path":"/api/api2/submitTouristCheckIn","mode":"body","body":{"success":false,"error":"class is closed"}})"));
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAlert, nullptr);
    PressOk(pAlert);
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertPlain) != nullptr; }));
    CCAlert* pFailed = AlertOn(pScreen, RollCallScene::kAlertPlain);
    EXPECT_EQ(pFailed->GetMessage(), std::string(LocalText("rollcall_submit_failed")) + "  (class is closed)");
    EXPECT_FALSE(IsLoading(pScreen));
    Confirm(pFailed);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    EXPECT_EQ(pScreen->GetCountLabel()->string(), "3/8");

    CCAlert* pAgain = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAgain, nullptr);
    PressOk(pAgain);
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave) != nullptr; }));
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 2u);
}

TEST_F(RollCallOnlineTest, TheRequestCarriesTheRollCallTheDialogShowed) {
    RollCallScene* pScreen = OpenDemoClass();
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAlert, nullptr);
    // The counts are the start of the message, as the names of the absent may follow them. Here
    // five are absent and three present.
    EXPECT_THAT(pAlert->GetMessage(), ::testing::StartsWith(Format2(LocalText("attendance_record"), 5, 3)));
    // These are members 104 and 105. The model goes up to five present while the request must
    // still carry the three that the dialog showed.
    HearNear({4, 5});  // two more arrive behind the dialog
    Seconds(0.5);
    ASSERT_EQ(pScreen->GetModel()->GetOnlineCount(), 5);
    const int64_t nSent = Clock::nowSeconds();
    PressOk(pAlert);
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave) != nullptr; }));
    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_THAT(FormOf(requests[0]), ElementsAreArray(ExpectedForm(nSent, "Zoo"))) << "101 to 103 present, as shown";
}

// ---------------------------------------------------------------- an answer lost on the way

// The school platform stores the roll call and its answer is lost on the way.
constexpr const char* kAnswerLost = R"({"path":"/api/api2/submitTouristCheckIn","mode":"reset_after"})";

// With a judged answer (nFault: none, or the platform's refusal) the copy
// kept while the request was out goes with its mark.
void RollCallOnlineTest::ExpectACopyOnlyUntilTheAnswer(const char* pszFault, int nAlertTag) {
    SwitchWaitingRollCalls(true);
    if (pszFault) {
        // The fault may be set before the class is opened because it names the submission's path,
        // so the requests that load the class are answered as usual.
        ASSERT_TRUE(m_pServer->SetFault(pszFault));
    }
    RollCallScene* pScreen = OpenDemoClass();
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAlert, nullptr);
    PressOk(pAlert);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u) << "kept before the request leaves";
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(OfflineManager::Share()->GetList()[0]->m_strKey));
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, nAlertTag) != nullptr; }));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u) << "a judged answer takes the copy away";
    EXPECT_TRUE(SentWithoutAnswer::GetMarked().empty());
    // Loading again from the store shows that the copy was removed there too, and would not come
    // back after a restart.
    OfflineManager::Create()->Load();
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
}

TEST_F(RollCallOnlineTest, ASubmissionWaitsOnTheDeviceWhileItsRequestIsOutUntilItSucceeds) {
    ExpectACopyOnlyUntilTheAnswer(nullptr, RollCallScene::kAlertLeaveAfterSave);
}

TEST_F(RollCallOnlineTest, ASubmissionWaitsOnTheDeviceWhileItsRequestIsOutUntilItIsRefused) {
    ExpectACopyOnlyUntilTheAnswer(
        R"({"path":"/api/api2/submitTouristCheckIn","mode":"body","body":{"success":false,"error":"class is closed"}})",
        RollCallScene::kAlertPlain);
}

// Null stands for two failures, a dialog that did not open and an offer that did not come within
// StepUntil's limit, so callers assert on the result.
CCAlert* RollCallOnlineTest::SubmitAndLoseTheAnswer(RollCallScene* pScreen, const std::function<void()>& whileOut) {
    EXPECT_TRUE(m_pServer->SetFault(kAnswerLost));
    CCAlert* pAlert = OpenLocationDialog(pScreen, "Zoo");
    if (!pAlert) return nullptr;
    PressOk(pAlert);
    // Runs after the press and before the frames are stepped to wait for the offer, which makes it
    // the place to check the state while the answer is still outstanding.
    if (whileOut) whileOut();
    if (!StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertKeepOnDevice) != nullptr; })) return nullptr;
    return AlertOn(pScreen, RollCallScene::kAlertKeepOnDevice);
}

TEST_F(RollCallOnlineTest, ALostAnswerOffersToKeepTheRollCallWhichWaitsMarkedForTheCheckBeforeItGoesAgain) {
    SwitchWaitingRollCalls(true);
    RollCallScene* pScreen = OpenDemoClass();
    CCAlert* pOffer = SubmitAndLoseTheAnswer(pScreen);
    ASSERT_NE(pOffer, nullptr);
    // The server counts the request although its answer never arrives. With no error text to show,
    // the message below ends in empty parentheses.
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 1u) << "the platform stored it";
    EXPECT_EQ(pOffer->GetMessage(), std::string(LocalText("rollcall_submit_failed")) + "  ()") << "the failure text";
    EXPECT_EQ(pOffer->GetType(), ALERT_TYPE_CANCEL_CONFIRM);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    const std::string strKey = OfflineManager::Share()->GetList()[0]->m_strKey;
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey)) << "its next upload looks for it on the platform first";

    Confirm(pOffer);
    CCAlert* pKept = AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave);
    ASSERT_NE(pKept, nullptr);
    EXPECT_EQ(pKept->GetMessage(), LocalText("rollcall_kept_on_device"));
    Confirm(pKept);
    EXPECT_EQ(RollCallScene::getInstance(), nullptr);
    // Read afresh from the store, the list must hold the copy made before the request left and no
    // second one made by the teacher's confirmation.
    OfflineManager::Create()->Load();
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u) << "one copy, as a restart finds it";
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 1u) << "nothing sent again unseen";
}

TEST_F(RollCallOnlineTest, StayingAfterALostAnswerAndSubmittingAgainLeavesNoCopyOfTheFirstTryBehind) {
    SwitchWaitingRollCalls(true);
    RollCallScene* pScreen = OpenDemoClass();
    CCAlert* pOffer = SubmitAndLoseTheAnswer(pScreen);
    ASSERT_NE(pOffer, nullptr);
    TapNode(pOffer->GetMenu()->getChildByTag(CCAlert::kCancelTag));
    Seconds(0.5);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen) << "the teacher stays to submit again";
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "until then the first try still waits";

    CCAlert* pAgain = OpenLocationDialog(pScreen, "Zoo");
    ASSERT_NE(pAgain, nullptr);
    PressOk(pAgain);
    // The lost answer was arranged for the first request, so this one is answered. Its success has
    // to clear the first try's copy as well as its own, or the same roll call would wait to be
    // uploaded again.
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave) != nullptr; }));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u) << "the submission that went through stands for both";
    EXPECT_TRUE(SentWithoutAnswer::GetMarked().empty());
}

TEST_F(RollCallOnlineTest, WithoutTheWaitingRollCallsAdditionOnlyKeepingMakesACopyAndItIsUnmarked) {
    SwitchWaitingRollCalls(false);
    RollCallScene* pScreen = OpenDemoClass();
    // With the addition off no copy is made before the request, so until the teacher confirms the
    // offer the roll call exists on the screen alone.
    CCAlert* pOffer = SubmitAndLoseTheAnswer(
        pScreen, [] { EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u) << "nothing kept while the request is out"; });
    ASSERT_NE(pOffer, nullptr);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    Confirm(pOffer);
    ASSERT_NE(AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave), nullptr);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u) << "kept at the teacher's word";
    EXPECT_TRUE(SentWithoutAnswer::GetMarked().empty());
    std::vector<int> vecPresent, vecAbsent;
    OfflineManager::Share()->GetList()[0]->SplitIds(vecPresent, vecAbsent);
    // The copy made on confirming holds the roll call as submitted, with the three members heard
    // near as present.
    EXPECT_THAT(vecPresent, ElementsAre(101, 102, 103));
}

TEST_F(RollCallOnlineTest, AnAwkwardLocationHandedStraightToTheSubmissionArrivesIntactInOneField) {
    RollCallScene* pScreen = OpenDemoClass();
    CCAlert* pAlert = OpenLocationDialog(pScreen, "");
    ASSERT_NE(pAlert, nullptr);
    const std::string strLocation = AwkwardLocation();
    pAlert->m_pInputBox->setText(strLocation);
    const int64_t nSent = Clock::nowSeconds();
    PressOk(pAlert);
    ASSERT_TRUE(StepUntil([&] { return AlertOn(pScreen, RollCallScene::kAlertLeaveAfterSave) != nullptr; }));
    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 1u);
    // The comparison covers the number of fields as well as their text, so a location broken up at
    // its "&" would fail here.
    EXPECT_THAT(FormOf(requests[0]), ElementsAreArray(ExpectedForm(nSent, strLocation)));
}

TEST_F(RollCallOnlineTest, WhileTheServerIsSlowTheLoadingPageTakesEveryTapAndTheClassStillArrives) {
    ASSERT_TRUE(m_pServer->SetFault(R"({"path":"/api/api2/getStudentListByClassId","mode":"delay","seconds":1})"));
    // Opened directly, since OpenDemoClass waits until the class has loaded and this test has to
    // act before that.
    RollCallScene* pScreen = Open(true, "六甲 動物園校外教學", 12);
    // The eight members are in the model while the delayed student list is still out. This is the
    // moment at which the screen has content but must not take taps.
    ASSERT_TRUE(StepUntil([&] { return pScreen->GetModel()->GetClientCount() == 8; }));
    ASSERT_TRUE(IsLoading(pScreen)) << "the student list is awaited";
    Tap(WinSize().width / 2, 45);
    Tap(35, WinSize().height - 36);
    EXPECT_EQ(AlertOn(pScreen, RollCallScene::kAlertMarkRecord), nullptr);
    EXPECT_EQ(RollCallScene::getInstance(), pScreen);
    // The Bluetooth check is the sign that loading has finished, the same one OpenDemoClass waits
    // for. By then the page is gone and all eight cells are drawn.
    ASSERT_TRUE(StepUntil([&] { return m_nBleChecks > 0; }));
    EXPECT_FALSE(IsLoading(pScreen));
    EXPECT_EQ(Cells(pScreen).size(), 8u);
}

}  // namespace
}  // namespace rollui
