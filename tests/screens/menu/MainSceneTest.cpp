// The main menu driven as a teacher drives it, against the real stand-in
// school platform on loopback and a real key-value store: its layout, the
// online/offline switch, the upload of the roll calls kept offline, the
// version label, the avatar, logout and exit. The rules it forwards to (the
// judging of an upload's answer, the upload run) are checked on their own
// first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LogUtil.h"
#include "engine/nodes/Label.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "net/PhpCalls.h"
#include "net/xnDownloader.h"
#include "net/xnPostUrl.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"
#include "screens/group/GroupScene.h"
#include "screens/login/LoginScene.h"
#include "screens/menu/DownloadLayer.h"
#include "screens/menu/MainMenuRules.h"
#include "screens/menu/MainMenuTest.h"
#include "screens/menu/MainScene.h"
#include "screens/records/RecordScene.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;

namespace uitest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLogoutPath = "/qorpublic/velumix/logout.php";
// The spelling is part of the value. The tests below post under this name by hand and expect
// nothing to happen, so a name the menu does not observe would let them pass without checking
// anything.
constexpr const char* kUploadReply = "PostSubmitTouristChekInOffline";

// ================================================================ the rules

struct ReplyCase {
    const char* pszName;
    // Null and the empty text are separate rows of the table: the pointer goes to the judging as
    // it is, so both inputs are tried.
    const char* pszReply;  // null: no text at all
    int nVerdict;
    // Compared whole with what the judging hands back, so it includes the two spaces and the
    // brackets around an error. It is empty for an accepted answer.
    std::string strMessage;  // after the string table's text of the first key
};

// The rows fix an order of precedence. An "error" member decides first, even beside a true
// "success" and even when it is null, which gives the failure text followed by "  ()". Without
// one, only the JSON boolean true is accepted; the text "true", the number 1 and a missing member
// all count as offline.
TEST(UploadReplyJudging, EachAnswerGetsItsVerdictAndMessage) {
    const std::string strOffline = Text("offline_desc");
    const std::string strFailed = Text("rollcall_submit_failed");
    const ReplyCase kCases[] = {
        {"no text", nullptr, UPLOAD_REPLY_OFFLINE, strOffline},
        {"the failure text", "", UPLOAD_REPLY_OFFLINE, strOffline},
        {"an error page", "<html><body>502</body></html>", UPLOAD_REPLY_OFFLINE, strOffline},
        {"cut short", R"({"success":tr)", UPLOAD_REPLY_OFFLINE, strOffline},
        {"error text", R"({"success":false,"error":"class is closed"})", UPLOAD_REPLY_REFUSED,
         strFailed + "  (class is closed)"},
        {"error number", R"({"error":42})", UPLOAD_REPLY_REFUSED, strFailed + "  (42)"},
        {"error beats success", R"({"success":true,"error":true})", UPLOAD_REPLY_REFUSED, strFailed + "  (true)"},
        {"error null", R"({"error":null})", UPLOAD_REPLY_REFUSED, strFailed + "  ()"},
        {"success missing", R"({"checkin_id":3})", UPLOAD_REPLY_OFFLINE, strOffline},
        {"success null", R"({"success":null})", UPLOAD_REPLY_OFFLINE, strOffline},
        {"success false", R"({"success":false})", UPLOAD_REPLY_OFFLINE, strOffline},
        {"success as text", R"({"success":"true"})", UPLOAD_REPLY_OFFLINE, strOffline},
        {"success as number", R"({"success":1})", UPLOAD_REPLY_OFFLINE, strOffline},
        {"not an object", "[true]", UPLOAD_REPLY_OFFLINE, strOffline},
        {"success true", R"({"success":true,"checkin_id":9})", UPLOAD_REPLY_ACCEPTED, ""},
    };
    for (const ReplyCase& c : kCases) {
        // Filled beforehand so that the accepted row proves the message is emptied: a judging that
        // left the text alone would still hold "left over" and fail.
        std::string strMessage = "left over";
        EXPECT_EQ(JudgeUploadReply(c.pszReply, strMessage), c.nVerdict) << c.pszName;
        EXPECT_EQ(strMessage, c.strMessage) << c.pszName;
    }
}

// The run over roll calls saved a minute apart.
class OfflineUploaderTest : public UploadRunTest {
protected:
    // Roll call i is saved at the start time plus 60 * i seconds and carries the address "stop i",
    // by which the tests tell which one is left. A failed assertion in here returns from this
    // helper only, so the calling test goes on with fewer roll calls than it asked for.
    void Save(int nCount) {
        for (int i = 0; i < nCount; ++i) {
            At(rolltest::kStartTime + 60 * i);
            ASSERT_TRUE(OfflineManager::Share()->AddData(
                12, rolltest::Members({{101, rolltest::P}, {102, rolltest::A}}), "stop " + std::to_string(i)));
        }
    }
    // The request the upload in flight went out in.
    static int Sent() { return OfflineManager::Share()->GetUploadRequest(); }
    // Declared before the uploader, which is given its address: members are built in this order
    // and destroyed in reverse, so the menu outlives the uploader that calls it.
    RecordingMenu m_menu;
    OfflineUploader m_uploader{&m_menu};
};

// No frame is stepped, so the run moves only when an answer is handed in. Each accepted answer
// removes the first roll call and sends the next, and the count goes 3, 2, 1, 0. The loading page
// and the button are touched again only at the last step.
TEST_F(OfflineUploaderTest, AcceptedAnswersSendTheNextUntilNoneIsLeft) {
    Save(3);
    m_uploader.Start();
    m_uploader.OnReply(Sent(), R"({"success":true})");
    m_uploader.OnReply(Sent(), R"({"success":true})");
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading")) << "one loading page for every upload";
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u);
    m_uploader.OnReply(Sent(), R"({"success":true})");
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading", "loaded", "no button"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
}

TEST_F(OfflineUploaderTest, ARefusalEndsTheRunWithOneAlertAndKeepsThatRollCallFirst) {
    Save(3);
    m_uploader.Start();
    m_uploader.OnReply(Sent(), R"({"success":true})");
    m_uploader.OnReply(Sent(), R"({"success":false,"error":"class is closed"})");
    // The order matters here: the alert is asked for before the loading page is dropped. No "no
    // button" follows, since two roll calls still wait and the teacher needs the button to try
    // again.
    EXPECT_THAT(m_menu.m_vecCalls,
                ElementsAre("loading", "alert " + Text("rollcall_submit_failed") + "  (class is closed)", "loaded"));
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 2u);
    // "stop 0" was accepted and removed. The refused "stop 1" keeps its place at the front, so the
    // next run begins with it.
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_strAddr, "stop 1");
}

// Only the answer to the request sent finishes a roll call, and only once: an
// answer to no request or to another one, the same answer again, and any
// answer while nothing is in flight are ignored.
TEST_F(OfflineUploaderTest, OnlyTheAnswerToTheRequestSentFinishesARollCallAndOnlyOnce) {
    const char* const pszSuccess = R"({"success":true})";
    Save(2);
    // Tried before Start, while nothing has been sent: neither 0 nor the plausible number 1 may
    // remove a roll call.
    m_uploader.OnReply(0, pszSuccess);
    m_uploader.OnReply(1, pszSuccess);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 2u) << "nothing was sent";
    m_uploader.Start();
    const int nFirst = Sent();
    // Zero is used below as the number of no request, so a real request has to be above it for
    // that check to mean anything.
    ASSERT_GT(nFirst, 0);
    // One number that stands for no request and one that differs from the request in flight by
    // just one. Both carry a success text, so only the number can be the reason they are ignored.
    for (int nOther : {0, nFirst + 1}) m_uploader.OnReply(nOther, pszSuccess);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 2u) << "answers to no request sent";
    m_uploader.OnReply(nFirst, pszSuccess);
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    // The number must change with the second upload. If it were used again, the repeated first
    // answer below would finish a roll call whose own answer has not come.
    EXPECT_NE(Sent(), nFirst) << "the second is on its way";
    m_uploader.OnReply(nFirst, pszSuccess);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "the first answer a second time";
    m_uploader.OnReply(Sent(), R"({"success":false,"error":"class is closed"})");
    // Whatever number the store reports after the refusal, the run is over, so a success arriving
    // now must not remove "stop 1".
    m_uploader.OnReply(Sent(), pszSuccess);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "the run had stopped";
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_strAddr, "stop 1");
    EXPECT_THAT(m_menu.m_vecCalls,
                ElementsAre("loading", "alert " + Text("rollcall_submit_failed") + "  (class is closed)", "loaded"));
}

TEST_F(OfflineUploaderTest, NothingWaitingDropsTheLoadingPageAtOnceAndOfflineSendsNothing) {
    m_uploader.Start();
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading", "loaded", "no button"));
    // Cleared so that the offline half is compared on its own, without the three calls of the
    // empty run before it.
    m_menu.m_vecCalls.clear();
    Save(1);
    // The probe set up by the fixture still reports a connection, so the teacher's choice alone
    // makes this start offline. The run then asks for the alert straight away and never shows the
    // loading page.
    g_bOnlineMode = false;
    m_uploader.Start();
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("alert " + Text("offline_desc")));
    EXPECT_EQ(Network::getInstance()->GetPostUrl()->GetRequestCount(), 0) << "nothing queued";
}

// ================================================================ the screen

// The menu with its feature buttons and the roll calls it uploads.
class MainSceneTest : public MainMenuTest {
protected:
    Size Win() const { return m_pWorld->WinSize(); }
    void Seconds(double dSeconds) { m_pWorld->Seconds(dSeconds); }

    // The feature button whose label is the text of the key.
    MenuItemSprite* Button(const char* pszKey) const {
        // The search goes by label text and does not look at visibility, so it finds a hidden
        // button too. It returns null when no label matches, and TapNode uses its node unchecked,
        // so a test that taps the result directly relies on the button being there.
        for (const auto& refChild : m_pMenu->GetMenu()->children()) {
            auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get());
            const Label* pLabel = ButtonLabel(pItem);
            if (pLabel && pLabel->string() == Text(pszKey)) return pItem;
        }
        return nullptr;
    }
    // Each comparison adds 0 or 1. Looking a child up by its tag yields one node at most and could
    // not show that a dialog was opened twice.
    size_t CountTagged(int nTag) const {
        size_t nCount = 0;
        for (const auto& refChild : m_pMenu->children()) nCount += refChild->tag() == nTag;
        return nCount;
    }

    // Roll calls of class 12 waiting in the store, a minute apart.
    void SaveWaiting(int nCount) {
        for (int i = 0; i < nCount; ++i) {
            // The clock moves on before each save, so a second call in the same test continues
            // later in time. The addresses start again at "stop 0" on each call, though, so they
            // tell roll calls apart only within one call.
            Clock::advance(60);
            ASSERT_TRUE(OfflineManager::Share()->AddData(
                12,
                rolltest::Members({{101, rolltest::P}, {102, rolltest::P}, {103, rolltest::A}, {104, rolltest::N}}),
                "stop " + std::to_string(i)));
        }
    }
    std::vector<std::string> Waiting() const {
        std::vector<std::string> vecAddrs;
        for (const auto& pRollCall : OfflineManager::Share()->GetList()) vecAddrs.push_back(pRollCall->m_strAddr);
        return vecAddrs;
    }
    // Collects the "location" field of each upload in the order the server lists its requests. A
    // form is read as a list of name and value pairs, hence the indexes 0 and 1. A roll call that
    // was sent twice appears twice.
    std::vector<std::string> SentLocations() const {
        std::vector<std::string> vecLocations;
        for (const Json::Value& request : m_pServer->Requests(kSubmitPath))
            for (const Json::Value& field : request["form"])
                if (field[0].asString() == "location") vecLocations.push_back(field[1].asString());
        return vecLocations;
    }
};

// The label somewhere under the node whose text is this.
const Label* FindLabel(const Node* pRoot, const std::string& strText) {
    // Searches depth first, testing a child before going into its own children. The root itself is
    // never compared, and null means the text is nowhere below it.
    for (const auto& refChild : pRoot->children()) {
        if (auto* pLabel = dynamic_cast<const Label*>(refChild.get()); pLabel && pLabel->string() == strText)
            return pLabel;
        if (const Label* pFound = FindLabel(refChild.get(), strText)) return pFound;
    }
    return nullptr;
}

// A direct child of the scene laid out as given.
const Node* ChildPlaced(const Node* pScene, Size size, Vec2 anchor, Vec2 position) {
    // Size, anchor and position must all be exactly equal, with no tolerance, so the caller has to
    // state the same values the scene computes. Grandchildren are not considered.
    for (const auto& refChild : pScene->children())
        if (refChild->contentSize() == size && refChild->anchorPoint() == anchor && refChild->position() == position)
            return refChild.get();
    return nullptr;
}

// ---------------------------------------------------------------- building

TEST_F(MainSceneTest, BuildingSetsTheStageTheServerTypeAndTheResFolder) {
    Json::Value config(Json::objectValue);
    config["server_type"] = 2;
    ASSERT_TRUE(m_pServer->SetConfig(config));
    // The permissions checked below say something about the menu only if the menu itself creates
    // the folder.
    ASSERT_FALSE(fs::exists(m_strDir + "res"));
    // The mask has to be cleared for the check to tell anything: under a mask of 077 a folder made
    // with the default 0777 would also come out as 0700, and a missing explicit mode would go
    // unnoticed.
    const mode_t nUmask = umask(0);  // what a folder made with the default mode would then get: 0777
    Open();
    // Put back straight after building, since the mask belongs to the whole process and would
    // affect files made by later tests.
    umask(nUmask);
    EXPECT_EQ(MainScene::m_pMainScene, m_pMenu);
    EXPECT_EQ(GameData::Share()->m_nStage, 2);
    EXPECT_EQ(GameData::Share()->m_nServerType, 2);
    EXPECT_TRUE(fs::is_directory(m_strDir + "res"));
    EXPECT_EQ(fs::status(m_strDir + "res").permissions(), fs::perms::owner_all) << "the teacher's pictures, 0700";
    EXPECT_EQ(m_pServer->Requests("/qorpublic/velumix/getservertype.php").size(), 1u);
    Close();
    EXPECT_EQ(MainScene::m_pMainScene, nullptr);
}

TEST_F(MainSceneTest, AServerTypeThatCannotBeReadIsProduction) {
    // Starts from a value other than production, so that the 0 expected below must have been
    // written by the menu and cannot be left over from before.
    GameData::Share()->m_nServerType = 1;
    ASSERT_TRUE(m_pServer->SetFault(R"({"path":"/qorpublic/velumix/getservertype.php","mode":"html"})"));
    Open();
    EXPECT_EQ(GameData::Share()->m_nServerType, 0);
}

struct PlaceCase {
    const char* pszKey;
    // With a height of 1136, a drop of 215 puts the button's top edge at y = 921, because the
    // anchor is the middle of the top edge.
    float fDrop;  // the button hangs from H minus this
};

TEST_F(MainSceneTest, EveryButtonSitsInTheOneMenuAtItsPlace) {
    Open();
    const Size win = Win();
    ASSERT_EQ(CountTagged(1), 1u);
    EXPECT_EQ(m_pMenu->getChildByTag(1), m_pMenu->GetMenu());
    for (const PlaceCase& c : {PlaceCase{"rollcall_btn1", 215}, PlaceCase{"rollcall_btn2", 520},
                               PlaceCase{"rollcall_btn3", 835}, PlaceCase{"rollcall_btn4", 950}}) {
        MenuItemSprite* pButton = Button(c.pszKey);
        ASSERT_NE(pButton, nullptr) << c.pszKey;
        EXPECT_EQ(pButton->anchorPoint(), Vec2(0.5f, 1)) << c.pszKey;
        EXPECT_EQ(pButton->position(), Vec2(win.width / 2, win.height - c.fDrop)) << c.pszKey;
        EXPECT_EQ(ButtonLabel(pButton)->systemFontSize(), 35) << c.pszKey;
    }
    // The store is empty in this test, so the upload button is hidden; it is found all the same
    // and must be in its place before it is ever shown.
    EXPECT_EQ(Button("rollcall_btn3"), m_pMenu->GetUploadButton());
    // Both indicators share one spot and only one is visible at a time, which is why the tests can
    // tap (55, 95) whatever the mode is.
    EXPECT_EQ(m_pMenu->GetOnlineIndicator()->position(), Vec2(55, 95));
    EXPECT_EQ(m_pMenu->GetOfflineIndicator()->position(), Vec2(55, 95));
    EXPECT_EQ(m_pMenu->GetOnlineIndicator()->parent(), m_pMenu->GetMenu());
    EXPECT_EQ(m_pMenu->GetOfflineIndicator()->parent(), m_pMenu->GetMenu());
}

TEST_F(MainSceneTest, TheBarsCarryTheTeachersNameAndFrameTheScreen) {
    Open();
    const Size win = Win();
    // The bar is 72 high and hangs from the top edge, so its lower edge is at H - 72, and 36 is
    // the middle on which the name is centred. The banner starts at H - 71 and so overlaps the bar
    // by one unit, leaving no gap between them.
    const Node* pTopBar = ChildPlaced(m_pMenu, Size(win.width, 72), Vec2(0.5f, 1), Vec2(win.width / 2, win.height));
    ASSERT_NE(pTopBar, nullptr);
    const Label* pName = FindLabel(pTopBar, "Chen Mei-ling");
    ASSERT_NE(pName, nullptr);
    EXPECT_EQ(pName->systemFontSize(), 30);
    EXPECT_EQ(pName->position(), Vec2(win.width / 2, 36)) << "centred on the bar";
    EXPECT_NE(ChildPlaced(m_pMenu, Size(win.width, 140), Vec2(0, 1), Vec2(0, win.height - 71)), nullptr)
        << "the banner";
    EXPECT_NE(ChildPlaced(m_pMenu, Size(win.width, 40), Vec2(0, 0), Vec2(0, 0)), nullptr) << "the footer bar";
}

// ---------------------------------------------------------------- version label

TEST_F(MainSceneTest, TheVersionLabelShowsWhatThePlatformReportedMarkedByServerType) {
    struct Case {
        int nServerType;
        const char* pszText;
    };
    for (const Case& c : {Case{0, "3.1.4"}, Case{1, "3.1.4(Test)"}, Case{2, "3.1.4(UAT)"}}) {
        Json::Value config(Json::objectValue);
        config["server_type"] = c.nServerType;
        ASSERT_TRUE(m_pServer->SetConfig(config));
        Open();
        EXPECT_EQ(m_pMenu->getChildByTag(13), nullptr) << "not before the platform answers";
        // The platform's answer only goes into the bridge queue here. The label appears when the
        // next frame empties the queue.
        ObjCalls::GetAppVersionResult("3.1.4");
        m_pWorld->Backend().step(1);  // the pump posts the answer
        auto* pLabel = dynamic_cast<Label*>(m_pMenu->getChildByTag(13));
        ASSERT_NE(pLabel, nullptr) << c.nServerType;
        EXPECT_EQ(pLabel->string(), c.pszText);
        EXPECT_EQ(pLabel->systemFontSize(), 20);
        EXPECT_EQ(pLabel->color(), Color3B::black());
        EXPECT_EQ(pLabel->anchorPoint(), Vec2(0, 0));
        EXPECT_EQ(pLabel->position(), Vec2(0, 0));
        // A second report must reuse the label. The pointer from the first report is read again
        // below, and the count shows that no second label was laid over it.
        ObjCalls::GetAppVersionResult("3.2.0");
        m_pWorld->Backend().step(1);
        EXPECT_EQ(CountTagged(13), 1u) << "the label gets the new text";
        // Compares only the five characters of the version, so the check holds with or without the
        // server type's mark behind them.
        EXPECT_EQ(pLabel->string().substr(0, 5), "3.2.0");
        Close();
    }
}

// ---------------------------------------------------------------- online/offline switch

TEST_F(MainSceneTest, TheSwitchStartsFromTheDeviceAndATapSwapsIt) {
    for (bool bDevice : {true, false}) {
        SCOPED_TRACE(bDevice ? "device online" : "device offline");
        m_bDeviceOnline = bDevice;
        // The last choice is set to the opposite of the device's state, so the right mode after
        // opening can only come from the device.
        g_bOnlineMode = !bDevice;
        Open();
        MenuItemSprite* pOn = m_pMenu->GetOnlineIndicator();
        MenuItemSprite* pOff = m_pMenu->GetOfflineIndicator();
        EXPECT_EQ(g_bOnlineMode, bDevice);
        EXPECT_EQ(pOn->isVisible(), bDevice);
        EXPECT_EQ(pOff->isVisible(), !bDevice);
        EXPECT_EQ(InNetOnline(), bDevice);

        m_pWorld->Tap(55, 95);
        EXPECT_EQ(g_bOnlineMode, !bDevice);
        EXPECT_EQ(pOn->isVisible(), !bDevice);
        EXPECT_EQ(pOff->isVisible(), bDevice);
        // False in both passes for different reasons. With a connection, the tap chose offline
        // work; without one, the tap chose online work but the device cannot follow. Being online
        // needs the choice and the connection together.
        EXPECT_FALSE(InNetOnline()) << "offline by choice, or without a connection";

        m_pWorld->Tap(55, 95);
        EXPECT_EQ(g_bOnlineMode, bDevice);
        EXPECT_EQ(pOn->isVisible(), bDevice);
        EXPECT_EQ(InNetOnline(), bDevice);
        Close();
    }
}

// ---------------------------------------------------------------- upload button

TEST_F(MainSceneTest, TheUploadButtonShowsOnlyWhileRollCallsWaitAndIsRefreshedOnReturn) {
    Open();
    EXPECT_FALSE(m_pMenu->GetUploadButton()->isVisible()) << "the store is empty";

    // The roll-call screen saves one offline and is closed again.
    Director::instance().pushScene(Scene::create());
    // The pushed scene takes over with the next frame. Until then the menu is still on the stage
    // and would hear the notification posted below.
    m_pWorld->Backend().step(1);
    SaveWaiting(1);
    NotificationCenter::instance().post(kUploadReply, NotificationPayload::text("not for a covered menu"));
    EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kUploadAlertTag), nullptr) << "off the stage nothing is heard";
    // Saving alone does not show the button: the roll call is already in the store, but the menu
    // looks again only when it returns to the stage.
    EXPECT_FALSE(m_pMenu->GetUploadButton()->isVisible());
    Director::instance().popScene();
    m_pWorld->Backend().step(1);
    EXPECT_TRUE(m_pMenu->GetUploadButton()->isVisible());
}

// ---------------------------------------------------------------- uploading

TEST_F(MainSceneTest, OneTapUploadsThreeWaitingRollCallsUnderOneLoadingPage) {
    // Saved before the menu opens, because the menu judges the button's visibility when it comes
    // on the stage, not when a roll call is stored.
    SaveWaiting(3);
    Open();
    ASSERT_TRUE(m_pMenu->GetUploadButton()->isVisible());
    TapNode(m_pMenu->GetUploadButton());
    ASSERT_NE(m_pMenu->getChildByTag(kLoadingTag), nullptr);
    bool bPageLeftEarly = false;
    // Looks at the page between frames. A page missing while roll calls still wait would mean it
    // was dropped between two uploads; the flag records that and the waiting ends at once.
    ASSERT_TRUE(StepUntil([&] {
        const bool bPage = m_pMenu->getChildByTag(kLoadingTag) != nullptr;
        if (!bPage && OfflineManager::Share()->GetCount() > 0) bPageLeftEarly = true;
        return !bPage;
    }));
    EXPECT_FALSE(bPageLeftEarly);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    EXPECT_THAT(SentLocations(), ElementsAre("stop 0", "stop 1", "stop 2"));
    EXPECT_FALSE(m_pMenu->GetUploadButton()->isVisible());
    EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kUploadAlertTag), nullptr) << "no alert after a success";
}

TEST_F(MainSceneTest, AnErrorOnTheSecondUploadShowsOneAlertAndTheNextTapStartsWithIt) {
    SaveWaiting(3);
    // The faults are used up one per request. The zero delay lets the first upload through
    // unharmed and the second gets the refusal. Nothing is left for later requests, so the
    // repeated "stop 1" succeeds after the next tap.
    ASSERT_TRUE(m_pServer->SetFault(
        R"([{"path":"/api/api2/submitTouristCheckIn","mode":"delay","seconds":0},)"
        R"( {"path":"/api/api2/submitTouristCheckIn","mode":"body",)"
        R"(  "body":{"success":false,"error":"class is closed"}}])"));
    Open();
    TapNode(m_pMenu->GetUploadButton());
    ASSERT_TRUE(StepUntil([&] { return AlertTagged(MainScene::kUploadAlertTag) != nullptr; }));
    CCAlert* pAlert = AlertTagged(MainScene::kUploadAlertTag);
    EXPECT_EQ(pAlert->GetMessage(), Text("rollcall_submit_failed") + "  (class is closed)");
    EXPECT_NE(FindLabel(pAlert->GetDLG(), Text("error_title")), nullptr) << "the title";
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
    EXPECT_EQ(m_pMenu->getChildByTag(kLoadingTag), nullptr);
    // Leaves a run that wrongly went on enough time to send a third request or raise a second
    // alert before both are counted.
    Seconds(0.5);
    EXPECT_EQ(CountTagged(MainScene::kUploadAlertTag), 1u);
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 2u) << "the run stopped";
    EXPECT_THAT(Waiting(), ElementsAre("stop 1", "stop 2"));
    EXPECT_TRUE(m_pMenu->GetUploadButton()->isVisible());

    // The alert has to be gone before the upload button is tapped again, which is why its answer
    // includes the time it takes to leave.
    Answer(pAlert, CCAlert::kConfirmTag);
    TapNode(m_pMenu->GetUploadButton());
    ASSERT_TRUE(StepUntil([&] { return OfflineManager::Share()->GetCount() == 0; }));
    EXPECT_THAT(SentLocations(), ElementsAre("stop 0", "stop 1", "stop 1", "stop 2"));
}

// The notification of an upload's answer posted by anyone but the API client
// delivering that upload's reply finishes nothing: not the roll call in
// flight, not one saved after the run and never sent.
TEST_F(MainSceneTest, AStraySuccessDuringOrAfterTheUploadFinishesNoRollCall) {
    SaveWaiting(2);
    // The delay holds the first answer back for a second, which gives the test a moment in which
    // that upload is surely in flight.
    ASSERT_TRUE(m_pServer->SetFault(R"({"path":"/api/api2/submitTouristCheckIn","mode":"delay","seconds":1})"));
    Open();
    TapNode(m_pMenu->GetUploadButton());
    ASSERT_TRUE(StepUntil([&] { return m_pServer->Requests(kSubmitPath).size() == 1; }));
    // Same name and same text as a real success. What it lacks is the API client delivering the
    // reply to the request that was sent.
    NotificationCenter::instance().post(kUploadReply, NotificationPayload::text(R"({"success":true})"));
    EXPECT_THAT(Waiting(), ElementsAre("stop 0", "stop 1")) << "the first is still on its way";
    ASSERT_TRUE(StepUntil([&] { return m_pMenu->getChildByTag(kLoadingTag) == nullptr; }));
    EXPECT_THAT(SentLocations(), ElementsAre("stop 0", "stop 1"));
    EXPECT_TRUE(Waiting().empty());

    SaveWaiting(1);
    NotificationCenter::instance().post(kUploadReply, NotificationPayload::text(R"({"success":true})"));
    EXPECT_THAT(Waiting(), ElementsAre("stop 0")) << "saved after the run, never sent";
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 2u);
}

TEST_F(MainSceneTest, OfflineTheUploadButtonAnswersWithTheOfflineAlertAndSendsNothing) {
    for (bool bBySwitch : {true, false}) {
        SCOPED_TRACE(bBySwitch ? "switched to offline work" : "no connection");
        SaveWaiting(1);
        // Two ways of being offline. In the first pass the device has a connection and the tap on
        // the switch chooses offline work; in the second the device has none, so the menu already
        // starts offline and needs no tap.
        m_bDeviceOnline = bBySwitch;  // the switch is tapped while the device is online
        Open();
        if (bBySwitch) m_pWorld->Tap(55, 95);
        ASSERT_FALSE(InNetOnline());
        // Read instead of assumed to be 1, because the roll call of the first pass was never sent
        // and is still in the store during the second.
        const size_t nWaiting = OfflineManager::Share()->GetCount();
        TapNode(m_pMenu->GetUploadButton());
        CCAlert* pAlert = AlertTagged(MainScene::kUploadAlertTag);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), Text("offline_desc"));
        EXPECT_NE(FindLabel(pAlert->GetDLG(), Text("error_title")), nullptr);
        EXPECT_EQ(m_pMenu->getChildByTag(kLoadingTag), nullptr);
        Seconds(0.5);
        EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 0u);
        EXPECT_EQ(OfflineManager::Share()->GetCount(), nWaiting);
        Close();
    }
}

// ---------------------------------------------------------------- logout

TEST_F(MainSceneTest, ConfirmedLogoutPutsANewLoginScreenWithoutAutoLoginAtTheRoot) {
    for (bool bNetworkActive : {true, false}) {
        SCOPED_TRACE(bNetworkActive ? "the login found a network" : "the login found none");
        // Empties the server's list of requests, so that the logout count of this pass does not
        // include the one before.
        ASSERT_TRUE(m_pServer->Reset());
        GameData::Share()->m_bNetworkActive = bNetworkActive;
        Open();
        m_pWorld->Tap(35, Win().height - 36);
        CCAlert* pAlert = AlertTagged(MainScene::kLogoutAlertTag);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), Text("main_scene_logout_msg"));
        EXPECT_NE(FindLabel(pAlert->GetDLG(), Text("main_scene_title")), nullptr);
        EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CANCEL_CONFIRM);

        Seconds(0.5);
        // Tapped directly and not through Answer, which would step further frames. The request is
        // counted before the test steps another one, showing that the server is told before the
        // login screen takes over.
        TapNode(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
        EXPECT_EQ(m_pServer->Requests(kLogoutPath).size(), bNetworkActive ? 1u : 0u);
        m_pWorld->Backend().step(1);
        LoginScene* pLogin = LoginScene::getInstance();
        ASSERT_NE(pLogin, nullptr);
        EXPECT_EQ(Director::instance().runningScene(), pLogin);
        EXPECT_EQ(Director::instance().sceneCount(), 1u);
        EXPECT_FALSE(pLogin->IsAutoConnect());
        EXPECT_TRUE(Director::instance().isInTransition()) << "a cross-fade";
        // The fade is bracketed: after one frame and 0.45 seconds it is still running, and 0.1
        // seconds later, at about 0.55, it is over. Only then is the old menu gone and its static
        // pointer null.
        Seconds(0.45);
        EXPECT_TRUE(Director::instance().isInTransition());
        Seconds(0.1);
        EXPECT_FALSE(Director::instance().isInTransition()) << "of half a second";
        EXPECT_EQ(MainScene::m_pMainScene, nullptr);
        Close();
    }
}

TEST_F(MainSceneTest, CancellingLogoutStaysOnTheMenu) {
    Open();
    m_pWorld->Tap(35, Win().height - 36);
    Answer(AlertTagged(MainScene::kLogoutAlertTag), CCAlert::kCancelTag);
    EXPECT_EQ(Director::instance().runningScene(), m_pMenu);
    EXPECT_EQ(LoginScene::getInstance(), nullptr);
    EXPECT_EQ(m_pServer->Requests(kLogoutPath).size(), 0u);
}

// ---------------------------------------------------------------- exit

TEST_F(MainSceneTest, TheBackKeyAsksOnceAndOnlyConfirmingEndsTheApplication) {
    Open();
    m_pWorld->Backend().pressBack();
    // The alert from the first press is still a child of the menu, and its tag keeps the second
    // press from asking again.
    m_pWorld->Backend().pressBack();
    ASSERT_EQ(CountTagged(MainScene::kExitAlertTag), 1u);
    CCAlert* pAlert = AlertTagged(MainScene::kExitAlertTag);
    EXPECT_EQ(pAlert->GetMessage(), Text("exit_msg"));
    EXPECT_NE(FindLabel(pAlert->GetDLG(), Text("exit_title")), nullptr);
    // Cancelling also waits until the alert has left. While it remained a child, the next press of
    // the back key would be ignored.
    Answer(pAlert, CCAlert::kCancelTag);
    EXPECT_FALSE(Director::instance().hasEnded());

    m_pWorld->Backend().pressBack();
    pAlert = AlertTagged(MainScene::kExitAlertTag);
    ASSERT_NE(pAlert, nullptr) << "asked again";
    Seconds(0.5);
    TapNode(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
    EXPECT_TRUE(Director::instance().hasEnded());
}

TEST_F(MainSceneTest, TheBackKeyLeavesTheOtherDialogsAlone) {
    Open();
    for (int nTag : {4, 8, 9}) {
        // A bare node is enough, because the rule goes by the child's tag and not by its class.
        // Each one is removed before the next, so every tag is tested alone.
        Node* pDialog = Node::create();
        m_pMenu->addChild(pDialog, 10, nTag);
        m_pWorld->Backend().pressBack();
        EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kExitAlertTag), nullptr) << "tag " << nTag;
        pDialog->removeFromParent();
    }
    // Shows that the key works once no dialog is open; otherwise a back key that did nothing at
    // all would pass the loop above.
    m_pWorld->Backend().pressBack();
    EXPECT_NE(m_pMenu->getChildByTag(MainScene::kExitAlertTag), nullptr);
}

// ---------------------------------------------------------------- feature buttons

TEST_F(MainSceneTest, ADoubleTapOnAGroupButtonOpensOneGroupSelectionInItsMode) {
    for (bool bRollCall : {true, false}) {
        SCOPED_TRACE(bRollCall ? "roll call" : "team assistant");
        Open();
        MenuItemSprite* pButton = Button(bRollCall ? "rollcall_btn1" : "rollcall_btn4");
        TapNode(pButton);
        TapNode(pButton);  // before the frame ends, while the menu still hears taps
        // The menu and one group screen. A second tap that got through would have pushed another
        // and made it 3.
        ASSERT_EQ(Director::instance().sceneCount(), 2u);
        m_pWorld->Backend().step(1);
        GroupScene* pGroups = GroupScene::getInstance();
        ASSERT_NE(pGroups, nullptr);
        EXPECT_EQ(Director::instance().runningScene(), pGroups);
        EXPECT_EQ(pGroups->GetMode(), bRollCall);
        Close();
    }
}

TEST_F(MainSceneTest, ADoubleTapOnTheRecordsButtonOpensOneRecordsScreen) {
    Open();
    TapNode(Button("rollcall_btn2"));
    TapNode(Button("rollcall_btn2"));
    ASSERT_EQ(Director::instance().sceneCount(), 2u);
    m_pWorld->Backend().step(1);
    RecordScene* pRecords = RecordScene::getInstance();
    ASSERT_NE(pRecords, nullptr);
    EXPECT_EQ(Director::instance().runningScene(), pRecords);
}

// ---------------------------------------------------------------- avatar

TEST_F(MainSceneTest, AnAvatarKeptUnderResIsShownWithoutDownload) {
    std::string strPicture;
    // The kept file has to be a real picture, since its size is checked below, so it is taken from
    // the server.
    ASSERT_EQ(m_pServer->Send("GET", "/avatars/teacher07.png", "", &strPicture), 200);
    fs::create_directories(m_strDir + "res");
    testfiles::WriteText(m_strDir + "res/teacher07.png", strPicture);
    GameData::Share()->m_PlayerInfo.m_strAvatar = m_pServer->Url("/avatars/teacher07.png");
    // Forgets the test's own fetch of the picture, so that the count of 0 at the end speaks of the
    // menu alone.
    ASSERT_TRUE(m_pServer->Reset());
    Open();
    Sprite* pAvatar = m_pMenu->GetAvatar();
    ASSERT_NE(pAvatar, nullptr);
    EXPECT_EQ(pAvatar->parent(), m_pMenu->GetMenu());
    EXPECT_EQ(pAvatar->contentSize(), Size(128, 128));
    // The 128 pixel picture is scaled to 140 units, a factor of 1.09375, which matches the height
    // of the banner. Anchored by its top right corner at H - 71, it fills the banner's right end.
    EXPECT_FLOAT_EQ(pAvatar->scaleX(), 140.0f / 128);
    EXPECT_FLOAT_EQ(pAvatar->scaleY(), 140.0f / 128);
    EXPECT_EQ(pAvatar->anchorPoint(), Vec2(1, 1));
    EXPECT_EQ(pAvatar->position(), Vec2(Win().width, Win().height - 71));
    Seconds(0.5);
    EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kDownloadLayerTag), nullptr);
    EXPECT_EQ(m_pServer->Requests("/avatars/teacher07.png").size(), 0u);
}

TEST_F(MainSceneTest, AnAvatarNotKeptYetIsFetchedBehindTheDownloadLayerThenShown) {
    GameData::Share()->m_PlayerInfo.m_strAvatar = m_pServer->Url("/avatars/teacher07.png");
    Open();
    EXPECT_EQ(m_pMenu->GetAvatar(), nullptr);
    ASSERT_NE(dynamic_cast<DownloadLayer*>(m_pMenu->getChildByTag(MainScene::kDownloadLayerTag)), nullptr);
    ASSERT_TRUE(StepUntil([&] { return m_pMenu->GetAvatar() != nullptr; }));
    EXPECT_TRUE(fs::is_regular_file(m_strDir + "res/teacher07.png"));
    const Sprite* pAvatar = m_pMenu->GetAvatar();
    EXPECT_FLOAT_EQ(pAvatar->scaleY() * pAvatar->contentSize().height, 140);
    EXPECT_EQ(pAvatar->position(), Vec2(Win().width, Win().height - 71));
    Seconds(0.2);
    EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kDownloadLayerTag), nullptr) << "the layer removed itself";
    // Both observers must be gone once the download has ended, or the menu would go on reacting to
    // the result of any later download.
    EXPECT_FALSE(NotificationCenter::instance().isObserving(m_pMenu, "NTF_DOWNLOAD_FINISH"));
    EXPECT_FALSE(NotificationCenter::instance().isObserving(m_pMenu, "NTF_DOWNLOAD_FAILD"));
    EXPECT_EQ(m_pServer->Requests("/avatars/teacher07.png").size(), 1u);
}

TEST_F(MainSceneTest, AFailedAvatarDownloadShowsNoAvatarAndNoMessage) {
    GameData::Share()->m_PlayerInfo.m_strAvatar = m_pServer->Url("/avatars/nobody.png");  // an error page
    Open();
    ASSERT_NE(m_pMenu->getChildByTag(MainScene::kDownloadLayerTag), nullptr);
    ASSERT_TRUE(StepUntil([&] { return m_pMenu->getChildByTag(MainScene::kDownloadLayerTag) == nullptr; }));
    Seconds(0.5);
    EXPECT_EQ(m_pMenu->GetAvatar(), nullptr);
    // Goes through all children instead of asking for one tag, so an alert under an unexpected tag
    // is found as well.
    for (const auto& refChild : m_pMenu->children())
        EXPECT_EQ(dynamic_cast<CCAlert*>(refChild.get()), nullptr) << "tag " << refChild->tag();
    EXPECT_FALSE(NotificationCenter::instance().isObserving(m_pMenu, "NTF_DOWNLOAD_FINISH"));
    EXPECT_FALSE(NotificationCenter::instance().isObserving(m_pMenu, "NTF_DOWNLOAD_FAILD"));
    EXPECT_EQ(m_pServer->Requests("/avatars/nobody.png").size(), 1u) << "tried once";
}

TEST_F(MainSceneTest, NoAvatarAddressShowsNoAvatarAndFetchesNothing) {
    Open();
    EXPECT_EQ(m_pMenu->GetAvatar(), nullptr);
    EXPECT_EQ(m_pMenu->getChildByTag(MainScene::kDownloadLayerTag), nullptr);
}

// ---------------------------------------------------------------- pictures

// Colours a person tells apart.
bool Differ(Color4B a, Color4B b) {
    // Adds the differences of the three channels and leaves alpha out. A grey of 200 against one
    // of 180 gives exactly 60 and still counts as the same; against 179 it gives 63 and differs.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60;
}

class MainScenePictureTest : public MainSceneTest {
protected:
    // What a person checks first: the bar, the avatar and the switch are drawn
    // over the background, each where it belongs.
    void ExpectTheMainPiecesDrawn() {
        const Size win = Win();
        const Color4B background = m_pWorld->At(win.width - 30, win.height / 2);
        EXPECT_TRUE(Differ(m_pWorld->At(win.width / 2, win.height - 8), background)) << "the top bar";
        // The avatar covers the last 140 units of the width, from H - 211 up to H - 71. The point
        // at W - 160 is 20 units to its left and the one at W - 70 is in its middle, both at the
        // same height on the banner.
        const Color4B banner = m_pWorld->At(win.width - 160, win.height - 190);
        EXPECT_TRUE(Differ(m_pWorld->At(win.width - 70, win.height - 190), banner)) << "the avatar on the banner";
        EXPECT_TRUE(Differ(m_pWorld->At(35, 95), background)) << "the online indicator";
    }

    // The menu as a teacher with one roll call waiting sees it, avatar and
    // version label included.
    void ShowEverything() {
        std::string strPicture;
        ASSERT_EQ(m_pServer->Send("GET", "/avatars/teacher07.png", "", &strPicture), 200);
        fs::create_directories(m_strDir + "res");
        testfiles::WriteText(m_strDir + "res/teacher07.png", strPicture);
        GameData::Share()->m_PlayerInfo.m_strAvatar = m_pServer->Url("/avatars/teacher07.png");
        // The picture and the roll call must be in place before the menu opens, as it looks for
        // both while coming up. The version can be reported only afterwards, when the menu is
        // there to hear it.
        SaveWaiting(1);
        Open();
        ObjCalls::GetAppVersionResult("3.1.4");
        m_pWorld->Backend().step(1);
    }
};

class WideMainScenePictureTest : public MainScenePictureTest {
protected:
    Size Window() const override { return Size(1920, 1080); }
};

TEST_F(MainScenePictureTest, TheMenuAtTheDesignSize) {
    ShowEverything();
    m_pWorld->Png("main_menu");
    ExpectTheMainPiecesDrawn();
}

TEST_F(WideMainScenePictureTest, TheMenuOnAWideWindow) {
    ShowEverything();
    // The height stays at 1136 and the width follows the window's shape: 1920 * 1136 / 1080 is
    // 2019.55, of which the whole part remains.
    EXPECT_EQ(Win(), Size(2019, 1136));
    EXPECT_EQ(Button("rollcall_btn1")->position(), Vec2(2019.0f / 2, 1136 - 215));
    EXPECT_EQ(m_pMenu->GetAvatar()->position(), Vec2(2019, 1136 - 71));
    m_pWorld->Png("main_menu_wide");
    ExpectTheMainPiecesDrawn();
}

}  // namespace
}  // namespace uitest
