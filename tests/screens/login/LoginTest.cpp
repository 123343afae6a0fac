// The login flow as a teacher meets it: the login screen with its panel, the
// automatic login with a remembered account, the connecting layer and its
// alerts, the back key, the version label; against the real stand-in school
// platform on loopback and a real key-value store in a scratch directory.
// The rules that need no screen are checked directly first.

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/nodes/Label.h"
#include "net/Md5.h"
#include "net/Network.h"
#include "net/PhpCalls.h"
#include "net/QorSchoolObject.h"
#include "net/Reachability.h"
#include "net/ServerTime.h"
#include "net_support/StandInServer.h"
#include "support/TestFiles.h"
#include "screens/login/AccountLayer.h"
#include "screens/login/ConnectLayer.h"
#include "screens/login/LoginRules.h"
#include "screens/login/LoginScene.h"
#include "widgets/LoadingLayer.h"
#include "screens/menu/MainScene.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace uitest {
namespace {

namespace fs = std::filesystem;

const char* const kPassword = "qor2024";

// ---------------------------------------------------------------- the rules

TEST(LoginRules, TheLoginButtonNeedsThreeBytesOfNameAndFourOfPassword) {
    struct Case {
        const char* pszName;
        const char* pszPassword;
        bool bComplete;
    };
    // The limits count bytes, not characters. In UTF-8 陳 is one character of three bytes and
    // passes as a name, and 密碼 is two characters of six bytes and passes as a password, while "ab"
    // and "123" each fall one byte short.
    for (const Case& c : {Case{"abc", "1234", true}, Case{"ab", "1234", false}, Case{"abc", "123", false},
                          Case{"", "", false}, Case{"陳", "1234", true}, Case{"abc", "密碼", true},
                          Case{"teacher01", "qor2024", true}})
        EXPECT_EQ(IsLoginInputComplete(c.pszName, c.pszPassword), c.bComplete) << c.pszName << " / " << c.pszPassword;
}

// StoreLoginChoice writes the panel's type, name, password and box state into GameData, where
// PlanConnect later reads them. Types 2, 3 and 7 are stored as they are; the others tried here, 0,
// 1 and 5, become 7, the school platform login.
TEST(LoginRules, TheLoginButtonKeepsTheTypeItsPanelStandsForAndTheBoxForEveryType) {
    struct Case {
        int nPanelType;
        bool bKeep;
        int nStoredType;
        bool bStoredFlag;  // the setting was true before
    };
    for (const Case& c : {Case{2, false, 2, false}, Case{2, true, 2, true}, Case{3, false, 3, false},
                          Case{3, true, 3, true}, Case{7, false, 7, false}, Case{7, true, 7, true},
                          Case{0, false, 7, false}, Case{5, false, 7, false}, Case{1, false, 7, false}}) {
        // A fresh GameData for each case, so a value that StoreLoginChoice failed to write cannot
        // be hidden by the one the case before left behind.
        GameData::Destroy();
        GameData& data = *GameData::Share();
        // Set to true first: a case with the box unticked passes only if the call really writes
        // false.
        data.m_bAccountFlag = true;
        StoreLoginChoice(data, c.nPanelType, "teacher01", kPassword, c.bKeep);
        EXPECT_EQ(data.m_nAccountType, c.nStoredType) << c.nPanelType;
        EXPECT_EQ(data.m_bAccountFlag, c.bStoredFlag) << c.nPanelType;
        EXPECT_EQ(data.m_strAccountName, "teacher01");
        EXPECT_EQ(data.m_strAccountLogin, kPassword) << "the password as typed, whatever the type";
    }
    GameData::Destroy();
}

TEST(LoginRules, TheRememberedTypeChoosesTheLoginAndThePasswordItSends) {
    struct Case {
        int nType;
        ConnectPlan::Kind eKind;
        std::string strPassword;
    };
    // Type 1 sends the password as typed and type 2 sends its MD5 digest, both to the account
    // login; type 7 sends it as typed to the school platform. The remaining types plan no login,
    // yet the name and the unchanged password are still filled in.
    for (const Case& c : {Case{1, ConnectPlan::ACCOUNT, kPassword},
                          Case{2, ConnectPlan::ACCOUNT, "9595ca6cc58cd43e8957e513bae1ecff"},
                          Case{7, ConnectPlan::SCHOOL, kPassword}, Case{0, ConnectPlan::NONE, kPassword},
                          Case{3, ConnectPlan::NONE, kPassword}, Case{5, ConnectPlan::NONE, kPassword}}) {
        GameData::Destroy();
        GameData& data = *GameData::Share();
        data.m_nAccountType = c.nType;
        data.m_strAccountName = "teacher01";
        data.m_strAccountLogin = kPassword;
        const ConnectPlan plan = PlanConnect(data);
        EXPECT_EQ(plan.eKind, c.eKind) << c.nType;
        EXPECT_EQ(plan.strLogin, "teacher01");
        EXPECT_EQ(plan.strPassword, c.strPassword) << c.nType;
    }
    GameData::Destroy();
}

TEST(LoginRules, OnlyTypesTwoThreeAndSevenAskForThePasswordAgainWhenItIsNotKept) {
    // Type 1 is the odd one: PlanConnect gives it a login, yet it does not ask again when the
    // password was not kept. With the password kept, no type in the list asks.
    for (int nType : {0, 1, 2, 3, 5, 7}) {
        const bool bAsks = nType == 2 || nType == 3 || nType == 7;
        EXPECT_EQ(NeedsPasswordAgain(nType, false), bAsks) << nType;
        EXPECT_FALSE(NeedsPasswordAgain(nType, true)) << nType;
    }
}

TEST(LoginRules, ARefusedAccountLoginNamesItsCause) {
    struct Case {
        int nResult;
        bool bAlert;
        const char* pszKey;
        int nTag;
    };
    // The tag tells the causes apart on the connecting layer: 1 when the network failed, 3 when
    // the account was refused, whether for a wrong password or a forbidden login. The refusal
    // cases further down look the alert up by these same tags.
    for (const Case& c : {Case{1, true, "network_error", 1}, Case{2, true, "login_acc_error", 3},
                          Case{3, true, "forbid_login_desc", 3}, Case{0, false, "", 0}, Case{4, false, "", 0},
                          Case{-1, false, "", 0}}) {
        const char* pszMessage = nullptr;
        int nTag = 0;
        ASSERT_EQ(AccountLoginAlert(c.nResult, pszMessage, nTag), c.bAlert) << c.nResult;
        // Without an alert the message and tag have no agreed value, so they are not looked at.
        if (!c.bAlert) continue;
        EXPECT_STREQ(pszMessage, LocalText(c.pszKey));
        EXPECT_EQ(nTag, c.nTag);
    }
}

TEST(VersionLabel, TheVersionNamesTheTestAndAcceptanceServers) {
    struct Case {
        int nServerType;
        const char* pszText;
    };
    // Only 1 and 2 add a suffix. A number outside the known ones, such as 3 or -1, shows the bare
    // version.
    for (const Case& c : {Case{0, "2.4.1"}, Case{1, "2.4.1(Test)"}, Case{2, "2.4.1(UAT)"}, Case{3, "2.4.1"},
                          Case{-1, "2.4.1"}})
        EXPECT_EQ(VersionText("2.4.1", c.nServerType), c.pszText) << c.nServerType;
}

// ---------------------------------------------------------------- the screen

// Every node of the subtree that is a T, in drawing order, parents first.
template <class T>
void CollectAll(Node* pRoot, std::vector<T*>& vecOut) {
    // A null root adds nothing, so a search on a missing scene gives an empty list instead of a
    // crash.
    if (!pRoot) return;
    if (T* pFound = dynamic_cast<T*>(pRoot)) vecOut.push_back(pFound);
    // The parent is stored before its children are visited, so the last entry of the result is the
    // match reached last in the walk. Panel() relies on this to pick the panel on top.
    for (const auto& refChild : pRoot->children()) CollectAll(refChild.get(), vecOut);
}
// The pointers are borrowed from the node tree and stay good only as long as the tree keeps the
// nodes. Tests therefore search again after time has passed or a menu was rebuilt.
template <class T>
std::vector<T*> FindAll(Node* pRoot) {
    std::vector<T*> vecOut;
    CollectAll(pRoot, vecOut);
    return vecOut;
}

// The label of the subtree showing the text, or null.
Label* FindLabel(Node* pRoot, const std::string& strText) {
    // The text must match exactly, and the first match in walking order wins when several labels
    // show the same text.
    for (Label* pLabel : FindAll<Label>(pRoot))
        if (pLabel->string() == strText) return pLabel;
    return nullptr;
}

// Looks at direct children only. It shows a duplicate that getChildByTag, which hands back a
// single node, would hide; each comparison adds 0 or 1 to the count.
size_t CountTagged(Node* pParent, int nTag) {
    size_t nCount = 0;
    for (const auto& refChild : pParent->children()) nCount += refChild->tag() == nTag;
    return nCount;
}

// World coordinates, so the result can be handed to UiWorld::Tap however deep the node is nested
// or wherever its parents have moved.
Vec2 WorldCentre(Node* pNode) {
    const Rect box = pNode->worldBoundingBox();
    return Vec2(box.midX(), box.midY());
}

class LoginFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::StandInServer& server = Server();
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
        ASSERT_TRUE(server.Reset());
        // Clears what an earlier test may have left before the world and the new directory exist,
        // so no singleton carries on with the old store.
        ResetSingletons();
        LogUtil::getInstance()->setEnable(false);
        m_pWorld = std::make_unique<UiWorld>(Window());
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer;
        // afterwards strPattern holds the real directory name.
        std::string strPattern = (fs::temp_directory_path() / "qt-login-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        // The slash matters: Stored() appends the database name directly to this path.
        m_strDir = strPattern + "/";
        FileUtils::instance().setWritablePath(m_strDir);
        // As start-up has it: the settings pointing at the school platform,
        // the blocking calls' base and key, the bridge queue open.
        ASSERT_TRUE(server.ApplyClientSettings());
        // Reads the API key from the configuration, so it has to follow ApplyClientSettings, which
        // puts the settings there.
        phpSetBasicParamstr(server.PhpBase().c_str(), Configuration::Share()->GetString("api_key").c_str());
        // The probe captures this fixture and reads m_bInternet at each call, so a test can change
        // the answer midway. TearDown must replace the probe before the fixture goes, or it would
        // point at a dead object.
        SetInternetProbe([this] { return m_bInternet; });
        ObjCalls_Init();
        GameData::Create();
        // Reads the account settings from the store, so it comes after setWritablePath. In a new
        // directory nothing is remembered, which is the state of a first start.
        GameData::Share()->LoadSetting();
    }

    // The network client goes first, then the world, then the singletons the screens work with.
    // The process-wide settings follow: probe, timeouts, base address and key. They would
    // otherwise reach into the next test, such as the one-second timeouts of the refusal cases.
    void TearDown() override {
        Network::Destroy();
        m_pWorld.reset();
        ResetSingletons();
        SetInternetProbe({});
        phpSetTimeouts(0, 0);
        phpSetBasicParamstr("", "");
        // The error_code form of remove_all reports a failure instead of throwing, so a leftover
        // directory does not turn a passed test into a failed one.
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    // Virtual and called from SetUp, not from the constructor, so an override in a derived fixture
    // takes effect before the world is built.
    virtual Size Window() const { return Size(640, 1136); }
    static nettest::StandInServer& Server() { return nettest::StandInServer::Http(); }

    // Also called when some or all of these do not exist: at the start of SetUp, and in TearDown
    // after Network has already been destroyed. Anything added here has to accept a missing
    // instance.
    static void ResetSingletons() {
        Network::Destroy();
        QorSchoolObject::Destroy();
        ServerTime::Destroy();
        CCObjCalls::Destroy();
        ObjCalls::ResetAll();
        sqliteDB::Destroy();
        GameData::Destroy();
        LogUtil::Destroy();
    }

    // What an earlier login left in the store, read back as start-up reads
    // it. The password in the plain Base64 an earlier installation wrote: the
    // desktop tests have no platform key store.
    void Remember(int nType, const std::string& strName, const std::string& strPassword, int nUin = 0,
                  bool bKeepPassword = true) {
        sqliteDB* pDB = sqliteDB::Share();
        pDB->setIntegerForKey("account_type", nType);
        pDB->setStringForKey("account_name", strName);
        // An empty password is stored as an empty string, which stands for one that was not kept.
        pDB->setStringForKey("account_login", strPassword.empty() ? std::string() : base64_encode(strPassword));
        pDB->setBoolForKey("account_flag", bKeepPassword);
        pDB->setIntegerForKey("account_uin", nUin);
        // Writing to the store alone would leave the running GameData with the old account; the
        // screen reads GameData.
        GameData::Share()->LoadSetting();
    }

    // The application started again on the same store: nothing of the last
    // run is left but what it saved.
    void Restart() {
        // The old scenes go before the singletons. The scratch directory and the world stay, which
        // is what lets the next run find the saved settings. m_pScene still holds the old scene's
        // address afterwards, so call Start() before using it again.
        Director::instance().reset();
        ResetSingletons();
        // ResetSingletons destroyed the log object together with its switch, so logging has to be
        // turned off again on the new one.
        LogUtil::getInstance()->setEnable(false);
        ObjCalls_Init();
        GameData::Create();
        GameData::Share()->LoadSetting();
    }

    // Cancelling has to come before Run, because the screen begins the automatic login by itself
    // 0.2 s after it appears. With nothing remembered, leaving it on has no effect.
    LoginScene* Start(bool bAutoConnect = true) {
        LoginScene* pScene = LoginScene::create();
        if (!bAutoConnect) pScene->CancelAutoConnect();
        m_pScene = m_pWorld->Run(pScene);
        return pScene;
    }

    void Seconds(double fSeconds) { m_pWorld->Seconds(fSeconds); }
    void Tap(Node* pNode) { m_pWorld->Tap(WorldCentre(pNode).x, WorldCentre(pNode).y); }
    // The text is added to what the box already holds: "a" typed into "te" gives "tea". Return
    // ends the editing, and that end is what makes the panel check its texts again, so typing an
    // empty string is a way to force the check alone.
    void Type(EditBox* pBox, const std::string& strText) {
        Tap(pBox);
        ASSERT_TRUE(pBox->isEditing());
        m_pWorld->Backend().typeText(strText);
        m_pWorld->Backend().pressReturn();
    }

    // The last panel found is the one on top: the fresh panel when one was opened over the
    // screen's own, otherwise the screen's. Null when the top scene has none.
    AccountLayer* Panel() const {
        std::vector<AccountLayer*> vecPanels = FindAll<AccountLayer>(Director::instance().topScene());
        return vecPanels.empty() ? nullptr : vecPanels.back();
    }
    // Searches the top scene only, so the list is also empty once the main menu has taken over.
    // Check OnMainMenu() to tell a finished login from one that never began.
    std::vector<ConnectLayer*> Connecting() const { return FindAll<ConnectLayer>(Director::instance().topScene()); }
    bool OnMainMenu() const { return dynamic_cast<MainScene*>(Director::instance().topScene()) != nullptr; }
    // An empty path counts every request the server has seen since its last reset, across a
    // Restart() too. Tests that restart therefore compare with a count taken beforehand. A reply
    // that is no array counts as 0.
    size_t RequestCount(const std::string& strPath = "") {
        Json::Value requests = Server().Requests(strPath);
        return requests.isArray() ? requests.size() : 0;
    }
    std::string Stored(const char* pszKey) const {
        return testfiles::RawValue(m_strDir + "UserData.db", pszKey).value_or("<none>");
    }

    // The alert of the one connecting layer with the tag; null when none.
    CCAlert* ConnectAlert(int nTag) const {
        std::vector<ConnectLayer*> vecLayers = Connecting();
        return vecLayers.size() == 1 ? dynamic_cast<CCAlert*>(vecLayers[0]->getChildByTag(nTag)) : nullptr;
    }
    // Presses the alert's confirm button once it has slid in.
    void Confirm(CCAlert* pAlert) {
        // Before the slide has ended the button is still moving, and a tap on its momentary
        // position could miss.
        Seconds(0.35);
        Tap(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
    }

    std::unique_ptr<UiWorld> m_pWorld;
    std::string m_strDir;
    bool m_bInternet = true;
    LoginScene* m_pScene = nullptr;
};

// ---- building the screen

TEST_F(LoginFlowTest, AFirstStartShowsOnlyThePanelWhoseButtonWaitsForEnoughTextAndTheEndOfEditing) {
    Start();
    // Well past the 0.2 s after which an automatic login would have begun.
    Seconds(1);
    EXPECT_EQ(FindAll<AccountLayer>(m_pScene).size(), 1u);
    EXPECT_TRUE(Connecting().empty());
    EXPECT_EQ(RequestCount(), 0u) << "nothing remembered, no login";
    AccountLayer* pPanel = Panel();
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->GetLoginType(), 7);
    EXPECT_EQ(pPanel->GetNameBox()->text(), "");
    MenuItemSprite* pButton = pPanel->GetLoginButton();
    EXPECT_FALSE(pButton->isEnabled());

    // Text that is long enough does nothing until editing ends.
    Tap(pPanel->GetNameBox());
    m_pWorld->Backend().typeText("teacher01");
    // Tapping the second box ends editing in the first. The check that follows sees nine bytes of
    // name but no password yet, so the button stays disabled.
    Tap(pPanel->GetPasswordBox());
    m_pWorld->Backend().typeText(kPassword);
    EXPECT_FALSE(pPanel->GetNameBox()->isEditing());
    EXPECT_FALSE(pButton->isEnabled()) << "the name's editing ended before the password was typed";
    m_pWorld->Backend().pressReturn();
    EXPECT_TRUE(pButton->isEnabled());

    // Shortened below three bytes of name: disabled again at the next end of editing.
    pPanel->GetNameBox()->setText("te");
    // setText does not run the check; the end of this empty edit does. It finds "te", two bytes.
    Type(pPanel->GetPasswordBox(), "");
    EXPECT_FALSE(pButton->isEnabled());
    // "te" and "a" make "tea", exactly the three bytes needed, and the password typed earlier is
    // still in its box.
    Type(pPanel->GetNameBox(), "a");
    EXPECT_TRUE(pButton->isEnabled());
    pPanel->GetPasswordBox()->setText("abc");
    Type(pPanel->GetNameBox(), "");
    EXPECT_FALSE(pButton->isEnabled()) << "three bytes of password are too few";
}

TEST_F(LoginFlowTest, TypingANameAndAPasswordThenTappingElsewhereEnablesTheLoginButton) {
    Start(false);
    AccountLayer* pPanel = Panel();
    ASSERT_NE(pPanel, nullptr);
    Tap(pPanel->GetNameBox());
    m_pWorld->Backend().typeText("teacher01");
    Tap(pPanel->GetPasswordBox());
    m_pWorld->Backend().typeText(kPassword);
    EXPECT_FALSE(pPanel->GetLoginButton()->isEnabled()) << "still typing";
    // Ends editing without the return key: a touch outside the box has to count as the end too, or
    // the button would stay disabled for a teacher who never presses return.
    m_pWorld->Tap(320, 800);  // on the picture above the panel
    EXPECT_FALSE(pPanel->GetPasswordBox()->isEditing());
    ASSERT_TRUE(pPanel->GetLoginButton()->isEnabled());
    Tap(pPanel->GetLoginButton());
    EXPECT_EQ(Connecting().size(), 1u) << "the button logs in";
}

TEST_F(LoginFlowTest, BuildingTheScreenMarksTheStageLeavesTheKeptPasswordAloneAndNotesTheNetwork) {
    // The two rounds use opposite values. The kept-password flag is false in the first and true in
    // the second, so overwriting it either way is caught; the network flag starts out wrong each
    // time, so it must be written to pass.
    for (bool bInternet : {true, false}) {
        m_bInternet = bInternet;
        GameData::Share()->m_bAccountFlag = !bInternet;
        GameData::Share()->m_nStage = 0;
        GameData::Share()->m_bNetworkActive = !bInternet;
        LoginScene* pScene = LoginScene::create();
        EXPECT_EQ(LoginScene::getInstance(), pScene);
        EXPECT_TRUE(pScene->IsAutoConnect());
        EXPECT_EQ(GameData::Share()->m_nStage, 1);
        EXPECT_EQ(GameData::Share()->m_bAccountFlag, !bInternet) << "as the last login left it";
        EXPECT_EQ(GameData::Share()->m_bNetworkActive, bInternet);
    }
    EXPECT_TRUE(Network::getInstance() && Network::getInstance()->IsStarted()) << "the API client runs";
}

TEST_F(LoginFlowTest, ThePanelShowsTheRememberedNameUnlessTheTypeIsFive) {
    struct Case {
        int nType;
        const char* pszShown;
    };
    // The panel is built without a scene: its boxes are filled on creation from GameData, which
    // Remember() has just reloaded. The password is remembered in every case and still not shown.
    for (const Case& c : {Case{7, "teacher01"}, Case{0, "teacher01"}, Case{2, "teacher01"}, Case{5, ""}}) {
        Remember(c.nType, "teacher01", kPassword);
        AccountLayer* pPanel = AccountLayer::create();
        EXPECT_EQ(pPanel->GetNameBox()->text(), c.pszShown) << c.nType;
        EXPECT_EQ(pPanel->GetPasswordBox()->text(), "") << "never the password";
        EXPECT_EQ(AccountLayer::getInstance(), pPanel);
    }
}

TEST_F(LoginFlowTest, ARememberedTypeFiveLeavesTheNameBoxEmptyOnTheScreen) {
    // Type 5 does not even bring up the connecting layer. Type 3, which has no login planned
    // either, does show it for a moment, as a later test checks.
    Remember(5, "teacher01", kPassword);
    Start();
    Seconds(1.2);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->GetNameBox()->text(), "");
    EXPECT_TRUE(Connecting().empty());
    EXPECT_EQ(RequestCount(), 0u);
}

// ---- the panel

class PanelLayoutTest : public LoginFlowTest, public ::testing::WithParamInterface<Size> {
protected:
    Size Window() const override { return GetParam(); }
};

TEST_P(PanelLayoutTest, PlacesEveryElementFromTheWindowEdges) {
    // Taken from the world and not from the test parameter, since the layout works in design
    // points and the window is given in pixels.
    const float fWidth = m_pWorld->WinSize().width;
    AccountLayer* pPanel = AccountLayer::create();
    Menu* pMenu = dynamic_cast<Menu*>(pPanel->getChildByTag(0));
    ASSERT_NE(pMenu, nullptr);
    EXPECT_EQ(pMenu->position(), Vec2(0, 0));

    // The background box has to be the menu's first child for this lookup to find it; an item
    // added before it would break the test, not the layout.
    Node* pBox = pMenu->children().front().get();
    EXPECT_EQ(pBox->contentSize(), Size(fWidth, 424));
    EXPECT_EQ(pBox->anchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(pBox->position(), Vec2(fWidth / 2, 0));
    Label* pTitle = FindLabel(pBox, LocalText("btn_account_login"));
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->systemFontSize(), 30);
    EXPECT_EQ(pTitle->anchorPoint(), Vec2(0.5f, 1));
    // The anchor is the middle of the title's top edge, so the text hangs 30 points below the top
    // of the 424-point box, at 394.
    EXPECT_EQ(pTitle->position(), Vec2(fWidth / 2, 424 - 30));

    struct BoxCase {
        EditBox* pBox;
        Vec2 origin;
        const char* pszPlaceHolder;
        EditBoxInputFlag eFlag;
    };
    // The two boxes share size, font and length limit and differ in height, hint and input flag.
    // Their left edge stays at 100 whatever the window width, unlike the title, the button and the
    // keep-password items.
    for (const BoxCase& c :
         {BoxCase{pPanel->GetNameBox(), Vec2(100, 280), LocalText("text_account_name"),
                  EditBoxInputFlag::InitialCapsWord},
          BoxCase{pPanel->GetPasswordBox(), Vec2(100, 210), LocalText("text_account_password"),
                  EditBoxInputFlag::Password}}) {
        EXPECT_EQ(c.pBox->parent(), pMenu);
        EXPECT_EQ(c.pBox->contentSize(), Size(360, 36));
        EXPECT_EQ(c.pBox->anchorPoint(), Vec2(0, 0));
        EXPECT_EQ(c.pBox->position(), c.origin);
        EXPECT_EQ(c.pBox->fontSize(), 30);
        EXPECT_EQ(c.pBox->fontColor(), Color3B::black());
        EXPECT_EQ(c.pBox->placeHolder(), c.pszPlaceHolder);
        EXPECT_EQ(c.pBox->maxLength(), 20);
        EXPECT_EQ(c.pBox->inputFlag(), c.eFlag);
        EXPECT_EQ(c.pBox->inputMode(), EditBoxInputMode::SingleLine);
        // The panel must be the delegate of both boxes, because it decides about the login button
        // when either one stops being edited.
        EXPECT_EQ(c.pBox->delegate(), pPanel);
    }

    MenuItemSprite* pButton = pPanel->GetLoginButton();
    EXPECT_EQ(pButton->tag(), 1);
    EXPECT_EQ(pButton->parent(), pMenu);
    EXPECT_FALSE(pButton->isEnabled());
    EXPECT_EQ(pButton->position(), Vec2(fWidth / 2, 90));
    EXPECT_EQ(pButton->anchorPoint(), Vec2(0.5f, 0.5f));
    ASSERT_NE(ButtonLabel(pButton), nullptr);
    EXPECT_EQ(ButtonLabel(pButton)->string(), LocalText("btn_login"));
    EXPECT_EQ(ButtonLabel(pButton)->systemFontSize(), 30);
    EXPECT_EQ(ButtonLabel(pButton)->color(), Color3B::black());

    MenuItemLabel* pKeep = pPanel->GetKeepPasswordItem();
    Label* pKeepLabel = dynamic_cast<Label*>(pKeep->label());
    ASSERT_NE(pKeepLabel, nullptr);
    EXPECT_EQ(pKeepLabel->string(), LocalText("btn_keep_password"));
    EXPECT_EQ(pKeepLabel->systemFontSize(), 20);
    EXPECT_EQ(pKeepLabel->color(), (Color3B{35, 24, 21}));
    EXPECT_EQ(pKeep->anchorPoint(), Vec2(0, 0));
    EXPECT_EQ(pKeep->position(), Vec2(fWidth - 124, 118));

    MenuItemSprite* pCheck = pPanel->GetCheckBox();
    EXPECT_EQ(pCheck->anchorPoint(), Vec2(1, 0));
    // The box is anchored at its right edge and the label at its left, so they keep a gap of six
    // points at any width. At a width of 640 the box ends at 510 and the label begins at 516.
    EXPECT_EQ(pCheck->position(), Vec2(fWidth - 130, 114));
    ASSERT_NE(pCheck->getChildByTag(100), nullptr);
    EXPECT_TRUE(pCheck->getChildByTag(100)->isVisible());
    EXPECT_TRUE(pPanel->IsKeepPassword());
}

// The generated names may hold only letters and digits, as GoogleTest requires, so the sizes are
// given as words.
INSTANTIATE_TEST_SUITE_P(Windows, PanelLayoutTest, ::testing::Values(Size(640, 1136), Size(1920, 1080)),
                         [](const auto& info) { return info.param.width > 640 ? std::string("Wide")
                                                                              : std::string("DesignSize"); });

TEST_F(LoginFlowTest, TheLabelAndTheBoxBothToggleKeepPasswordAndARebuildKeepsIt) {
    Start(false);
    AccountLayer* pPanel = Panel();
    Node* pMark = pPanel->GetCheckBox()->getChildByTag(100);
    Tap(pPanel->GetKeepPasswordItem());
    EXPECT_FALSE(pPanel->IsKeepPassword());
    EXPECT_FALSE(pMark->isVisible());
    Tap(pPanel->GetCheckBox());
    EXPECT_TRUE(pPanel->IsKeepPassword());
    EXPECT_TRUE(pMark->isVisible());
    Tap(pPanel->GetCheckBox());
    EXPECT_FALSE(pMark->isVisible());

    // The order of typing matters little, but the last end of editing must find both texts in
    // place, or the button would still be disabled below.
    Type(pPanel->GetPasswordBox(), kPassword);
    Type(pPanel->GetNameBox(), "teacher01");
    ASSERT_TRUE(pPanel->GetLoginButton()->isEnabled());
    // LoadMenu throws the old menu away with its boxes, button and tick. pMark belongs to that
    // menu and must not be used after this call, which is why the tick is looked up again.
    pPanel->LoadMenu();
    EXPECT_EQ(CountTagged(pPanel, 0), 1u) << "the old menu is replaced";
    EXPECT_FALSE(pPanel->GetCheckBox()->getChildByTag(100)->isVisible()) << "the setting outlives the rebuild";
    EXPECT_FALSE(pPanel->GetLoginButton()->isEnabled());
    EXPECT_EQ(pPanel->GetNameBox()->text(), "");
}

TEST_F(LoginFlowTest, ThePanelTakesEveryTouchSoNothingUnderItReacts) {
    Start(false);
    int nBehind = 0;
    MenuItem* pBehind = MenuItem::create([&](Ref*) { ++nBehind; });
    pBehind->setContentSize(Size(200, 200));
    pBehind->setPosition(320, 800);
    Menu* pMenu = Menu::create({pBehind});
    // Order -1 puts the button under the panel. Its place at height 800 is clear of the panel's
    // 424-point box, so it is the panel's touch handling, not a covering picture, that keeps the
    // first tap from it.
    m_pScene->addChild(pMenu, -1);
    m_pWorld->Tap(320, 800);
    EXPECT_EQ(nBehind, 0);
    // The same tap at the same place works once the panel is gone, which proves that the panel
    // held it back and that the button was not simply missed.
    Panel()->removeFromParent();
    m_pWorld->Tap(320, 800);
    EXPECT_EQ(nBehind, 1) << "the button behind works";
}

TEST_F(LoginFlowTest, APanelClosesByMovingDownHalfTheWindowWhenItsAlertIsAnswered) {
    Start(false);
    for (int nButton : {CCAlert::kConfirmTag, CCAlert::kCancelTag}) {
        AccountLayer* pPanel = AccountLayer::create();
        m_pScene->addChild(pPanel);
        // The panel is passed as the alert's delegate and so receives the answer. Either button
        // closes it.
        CCAlert* pAlert = CCAlert::create(nullptr, "?", 9, pPanel, ALERT_TYPE_CANCEL_CONFIRM);
        pPanel->addChild(pAlert, 5);
        Seconds(0.35);
        Tap(pAlert->GetMenu()->getChildByTag(nButton));
        // A look in the middle of the movement: the panel is still attached and somewhere between
        // 0 and minus half the window height, with its menu already disabled so that no second tap
        // gets through.
        Seconds(0.1);
        ASSERT_EQ(pPanel->parent(), m_pScene);
        EXPECT_FALSE(static_cast<Menu*>(pPanel->getChildByTag(0))->isEnabled());
        EXPECT_LT(pPanel->position().y, 0);
        EXPECT_GT(pPanel->position().y, -m_pWorld->WinSize().height / 2);
        Seconds(0.2);
        EXPECT_EQ(FindAll<AccountLayer>(m_pScene).size(), 1u) << "gone; the screen's own panel stays";
    }
}

// ---- the automatic login

TEST_F(LoginFlowTest, ARememberedSchoolLoginLogsInByItselfAndReachesTheMainMenu) {
    // The remembered number 42 differs from the 7 the server returns, so the value found in the
    // store at the end tells whether saving came before or after the new number was set.
    Remember(7, "teacher01", kPassword, 42);
    Start();
    Seconds(0.15);
    EXPECT_TRUE(Connecting().empty()) << "0.2 s first";
    Seconds(0.1);
    ASSERT_EQ(Connecting().size(), 1u);
    ConnectLayer* pLayer = Connecting()[0];
    EXPECT_EQ(pLayer->parent(), m_pScene);
    Node* pIndicator = pLayer->getChildByTag(0);
    ASSERT_NE(dynamic_cast<LoadingLayer*>(pIndicator), nullptr);
    // 0.55 s after the start: the dimming has reached its full opacity of 100, and the request is
    // still to come. The dim layer is a separate child, so fading it leaves the indicator at full
    // strength.
    Seconds(0.3);
    EXPECT_EQ(pLayer->getChildByTag(ConnectLayer::kDimTag)->opacity(), 100);
    EXPECT_EQ(pLayer->opacity(), 255) << "the indicator is not faded with the layer";
    EXPECT_TRUE(pIndicator->isVisibleOnScreen());
    EXPECT_EQ(RequestCount(), 0u) << "the indicator shows before the login holds the main thread";

    Seconds(0.3);
    ASSERT_TRUE(OnMainMenu());
    EXPECT_EQ(RequestCount("/api/api2/login"), 1u);
    EXPECT_EQ(RequestCount("/qorpublic/velumix/gettime.php"), 1u) << "the server clock";
    EXPECT_NE(ServerTime::Share(), nullptr);
    const GameData& data = *GameData::Share();
    EXPECT_EQ(data.m_nAccountUin, 7);
    EXPECT_EQ(data.m_PlayerInfo.m_strName, "陳美玲");
    EXPECT_EQ(data.m_PlayerInfo.m_nRole, 1);
    EXPECT_EQ(data.m_PlayerInfo.m_nSchoolID, 3);
    EXPECT_EQ(data.m_PlayerInfo.m_strSchoolName, "臺北市立星河國民小學");
    EXPECT_EQ(data.m_PlayerInfo.m_strAvatar, Server().Url("/avatars/teacher07.png"));
    EXPECT_EQ(Stored("account_type"), "7");
    EXPECT_EQ(Stored("account_name"), "teacher01");
    EXPECT_EQ(Stored("account_uin"), "42") << "saved before the user's number is set";
    Seconds(0.1);
    // The layer must stop observing when it leaves, or a later school notification would reach a
    // layer that is no longer on stage.
    EXPECT_EQ(NotificationCenter::instance().observerCount("QORS_LOGIN_SUCCESS"), 0u);
}

TEST_F(LoginFlowTest, CancelAutoConnectLeavesTheRememberedAccountToTheTeacher) {
    Remember(7, "teacher01", kPassword);
    Start(false);
    Seconds(1.5);
    EXPECT_TRUE(Connecting().empty());
    EXPECT_EQ(RequestCount(), 0u);
    EXPECT_FALSE(OnMainMenu());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->GetNameBox()->text(), "teacher01");
    EXPECT_EQ(Panel()->GetPasswordBox()->text(), "");
}

// ---- remembering the password

// The box unticked at the login: the next start asks for the password on a
// fresh panel instead of logging in without it.
TEST_F(LoginFlowTest, ALoginWithoutKeepingThePasswordMakesTheNextStartAskForIt) {
    Start();
    AccountLayer* pPanel = Panel();
    Type(pPanel->GetNameBox(), "teacher01");
    Type(pPanel->GetPasswordBox(), kPassword);
    Tap(pPanel->GetCheckBox());
    ASSERT_FALSE(pPanel->IsKeepPassword());
    Tap(pPanel->GetLoginButton());
    Seconds(0.6);
    ASSERT_TRUE(OnMainMenu());
    EXPECT_EQ(Stored("account_type"), "7");
    EXPECT_EQ(Stored("account_flag"), "0");
    EXPECT_EQ(Stored("account_login"), "");

    Restart();
    // The server still counts the login of the first run, so the second start is measured against
    // this number and not against zero.
    const size_t nLogins = RequestCount("/api/api2/login");
    Start();
    Seconds(1);
    EXPECT_TRUE(Connecting().empty()) << "no login without the password";
    EXPECT_EQ(RequestCount("/api/api2/login"), nLogins);
    ASSERT_EQ(FindAll<AccountLayer>(m_pScene).size(), 2u) << "a fresh panel over the screen's own";
    EXPECT_EQ(Panel()->GetLoginType(), 7);
    EXPECT_EQ(Panel()->GetNameBox()->text(), "teacher01");
    EXPECT_EQ(Panel()->GetPasswordBox()->text(), "");
}

// Whatever the remembered type, a password not kept is asked for again: the
// screen does not tick the box again behind the teacher's back.
TEST_F(LoginFlowTest, ARememberedLoginWithoutItsPasswordAsksForItOnAPanelOfItsType) {
    for (int nType : {2, 3, 7}) {
        SCOPED_TRACE(nType);
        Remember(nType, "teacher01", "", 0, false);
        // Counted anew for each type, since the server is not reset between the rounds.
        const size_t nRequests = RequestCount();
        Start();
        Seconds(0.3);
        EXPECT_TRUE(Connecting().empty());
        ASSERT_EQ(FindAll<AccountLayer>(m_pScene).size(), 2u);
        EXPECT_EQ(Panel()->GetLoginType(), nType);
        EXPECT_EQ(Panel()->GetPasswordBox()->text(), "");
        Seconds(1);
        EXPECT_EQ(RequestCount(), nRequests) << "nothing sent";
        Restart();
    }
}

TEST_F(LoginFlowTest, AWrongPasswordAlertsThenThePanelLogsInAgainWithTypeSeven) {
    // As long as the right password, so it passes the length rule and is refused by the server
    // alone.
    Remember(7, "teacher01", "qor2025");
    Start();
    Seconds(0.8);
    CCAlert* pAlert = ConnectAlert(100);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), LocalText("qorschool_login_error4"));
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
    EXPECT_NE(FindLabel(pAlert, LocalText("error_title")), nullptr);
    EXPECT_EQ(Connecting()[0]->getChildByTag(0), nullptr) << "the indicator goes";

    Confirm(pAlert);
    Seconds(0.3);
    EXPECT_TRUE(Connecting().empty());
    // With type 0 PlanConnect plans no login, so a restart at this point would not send the wrong
    // password again. The name is kept and fills the panel.
    EXPECT_EQ(GameData::Share()->m_nAccountType, 0) << "no automatic login until a login succeeds";
    AccountLayer* pPanel = Panel();
    ASSERT_NE(pPanel, nullptr);
    EXPECT_EQ(pPanel->GetNameBox()->text(), "teacher01");
    EXPECT_EQ(pPanel->GetPasswordBox()->text(), "");

    Type(pPanel->GetPasswordBox(), kPassword);
    ASSERT_TRUE(pPanel->GetLoginButton()->isEnabled());
    Tap(pPanel->GetLoginButton());
    ASSERT_EQ(Connecting().size(), 1u);
    // A login from the button hangs the layer on the panel; the automatic one at the start hangs
    // it on the scene.
    EXPECT_EQ(Connecting()[0]->parent(), pPanel);
    EXPECT_EQ(GameData::Share()->m_nAccountType, 7);
    Seconds(0.6);
    ASSERT_TRUE(OnMainMenu());
    EXPECT_EQ(Stored("account_type"), "7");
    EXPECT_EQ(GameData::Share()->m_nAccountUin, 7);
}

TEST_F(LoginFlowTest, LoginTypeThreeLogsInNothingAndGivesThePanelBack) {
    // For type 3 PlanConnect gives no login, so the layer appears at 0.2 s, finds nothing to do,
    // and is on its way down by 0.85 s and gone by 1.15 s.
    Remember(3, "teacher01", kPassword);
    Start();
    Seconds(0.3);
    ASSERT_EQ(Connecting().size(), 1u);
    ConnectLayer* pLayer = Connecting()[0];
    Seconds(0.55);
    EXPECT_LT(pLayer->position().y, 0) << "moving down";
    Seconds(0.3);
    EXPECT_TRUE(Connecting().empty());
    EXPECT_EQ(RequestCount(), 0u);
    EXPECT_FALSE(OnMainMenu());
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(GameData::Share()->m_nAccountType, 3) << "no alert, nothing forgotten";
}

TEST_F(LoginFlowTest, ASchoolNotificationWithoutObjectOrTextIsNoLoginAndNoReason) {
    // Type 3 sends no request of its own, so the notifications posted here are the only ones the
    // layer can react to.
    Remember(3, "teacher01", kPassword);
    Start();
    Seconds(0.3);
    ASSERT_EQ(Connecting().size(), 1u);
    NotificationCenter::instance().post("QORS_LOGIN_SUCCESS");
    Seconds(0.05);
    EXPECT_FALSE(OnMainMenu());
    // Without a text the layer falls back to a general message, a different one from the message a
    // refusal by the school platform shows.
    NotificationCenter::instance().post("QORS_LOGIN_FAILED");
    CCAlert* pAlert = ConnectAlert(100);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), LocalText("login_err_qorschool"));
    Confirm(pAlert);
    Seconds(0.3);
    EXPECT_TRUE(Connecting().empty());
    EXPECT_EQ(NotificationCenter::instance().observerCount("QORS_LOGIN_FAILED"), 0u) << "off the stage, not observing";
}

// The account logins: the password as typed or as its digest, the settings
// saved once logged in.
class AccountLoginTest : public LoginFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(AccountLoginTest, SendsTheTypedPasswordOrItsDigestAndSavesOnceLoggedIn) {
    const int nType = GetParam();
    // teacher02 has the number 8, so the stored number cannot be mistaken for teacher01's 7.
    Remember(nType, "teacher02", kPassword);
    Start();
    Seconds(0.9);
    ASSERT_TRUE(OnMainMenu());
    Json::Value requests = Server().Requests("/qorpublic/velumix/login.php");
    ASSERT_EQ(requests.size(), 1u);
    // The form arrives as a list of pairs, field name first, so [0][1] is the value of the first
    // field. The third field is not checked here.
    const Json::Value& form = requests[0u]["form"];
    ASSERT_TRUE(form.isArray() && form.size() == 3u);
    EXPECT_EQ(form[0u][1u].asString(), base64_encode("teacher02"));
    // Both values travel in Base64. Type 2 encodes the digest of the password, type 1 the password
    // itself.
    EXPECT_EQ(form[1u][1u].asString(), base64_encode(nType == 2 ? MD5Hex(kPassword) : std::string(kPassword)));
    EXPECT_EQ(RequestCount("/api/api2/login"), 0u) << "not the school platform";
    EXPECT_EQ(GameData::Share()->m_nAccountUin, 8);
    // Unlike the school login, which saves before the number is known and leaves the old one in
    // the store.
    EXPECT_EQ(Stored("account_uin"), "8") << "the account login saves once it has the number";
    EXPECT_EQ(Stored("account_type"), std::to_string(nType));
}

INSTANTIATE_TEST_SUITE_P(Types, AccountLoginTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? std::string("Typed")
                                                                       : std::string("Digest"); });

// Reached only through the interface: with the school-platform type the
// account login is tried first, and a refusal marks the regular login as tried.
TEST_F(LoginFlowTest, ASchoolTypeAccountLoginTriesThePlainAccountFirst) {
    Start(false);
    GameData::Share()->m_nAccountType = 7;
    GameData::Share()->m_bAccountFirst = false;
    // Never stepped, so the layers' own logins never start.
    ConnectLayer* pRefused = ConnectLayer::create();
    // The first attempt is refused and sets m_bAccountFirst, then the regular login is tried and
    // refused as well: two requests, but one alert.
    EXPECT_FALSE(pRefused->CreateAndLogin("teacher01", "qor2025"));
    EXPECT_TRUE(GameData::Share()->m_bAccountFirst);
    EXPECT_EQ(RequestCount("/qorpublic/velumix/login.php"), 2u) << "tried, then the regular login";
    CCAlert* pAlert = dynamic_cast<CCAlert*>(pRefused->getChildByTag(3));
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), LocalText("login_acc_error"));
    // 2 is the result that AccountLoginAlert turns into login_acc_error. With the last argument
    // false the caller gets that number and no further alert, so the count stays at the one from
    // before.
    EXPECT_EQ(pRefused->LoginAccount("teacher01", "qor2025", false), 2);
    EXPECT_EQ(CountTagged(pRefused, 3), 1u) << "no alert when errors are not to be shown";

    // The refusal above left the flag true, which would skip the first attempt.
    GameData::Share()->m_bAccountFirst = false;
    EXPECT_TRUE(ConnectLayer::create()->CreateAndLogin("teacher01", kPassword));
    // Still false: the first attempt succeeded, so the regular login was not marked as tried.
    EXPECT_FALSE(GameData::Share()->m_bAccountFirst);
    EXPECT_EQ(GameData::Share()->m_nAccountUin, 7);
    EXPECT_TRUE(OnMainMenu());
}

// ---- refused logins and replies that are no answer

struct RefusalCase {
    const char* pszName;
    int nType;
    const char* pszLogin;
    const char* pszPassword;
    const char* pszFault;  // "" for none
    int nTag;
    const char* pszMessageKey;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of RefusalCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.pszName; }

class LoginRefusalTest : public LoginFlowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusalTest, EndsInTheAlertAndBackAtThePanel) {
    const RefusalCase& c = GetParam();
    // A server that never answers is given up after a second, not a minute.
    phpSetTimeouts(1, 1);
    if (*c.pszFault) {
        ASSERT_TRUE(Server().SetFault(c.pszFault));
    }
    Remember(c.nType, c.pszLogin, c.pszPassword);
    Start();
    Seconds(0.8);
    EXPECT_FALSE(OnMainMenu());
    CCAlert* pAlert = ConnectAlert(c.nTag);
    ASSERT_NE(pAlert, nullptr);
    EXPECT_EQ(pAlert->GetMessage(), LocalText(c.pszMessageKey));
    EXPECT_NE(FindLabel(pAlert, LocalText("error_title")), nullptr);
    EXPECT_EQ(Connecting()[0]->getChildByTag(0), nullptr);
    Confirm(pAlert);
    Seconds(0.3);
    EXPECT_TRUE(Connecting().empty());
    // A login that failed for whatever reason in these cases is not repeated at the next start,
    // even when only the network was at fault.
    EXPECT_EQ(GameData::Share()->m_nAccountType, 0);
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->GetNameBox()->text(), c.pszLogin);
}

// The tag and message follow from the login and the cause. The school platform has one alert for
// every failure listed; the account login separates a reply it cannot use from a refusal. In
// AccountWrongShape the code is 0, but the number comes as the text "7" and not as a number, so
// the reply counts as a network error.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRefusalTest,
    ::testing::Values(
        RefusalCase{"SchoolNotJson", 7, "teacher01", kPassword,
                    R"({"path":"/api/api2/login","mode":"html","status":200})", 100, "qorschool_login_error4"},
        RefusalCase{"SchoolWrongShape", 7, "teacher01", kPassword,
                    R"({"path":"/api/api2/login","mode":"body","body":[true]})", 100, "qorschool_login_error4"},
        RefusalCase{"SchoolNeverAnswers", 7, "teacher01", kPassword,
                    R"({"path":"/api/api2/login","mode":"delay","seconds":3})", 100, "qorschool_login_error4"},
        RefusalCase{"SchoolSuspended", 7, "suspended01", kPassword, "", 100, "qorschool_login_error4"},
        RefusalCase{"AccountWrongPassword", 2, "teacher01", "qor2025", "", 3, "login_acc_error"},
        RefusalCase{"AccountMayNotLogIn", 2, "suspended01", kPassword, "", 3, "forbid_login_desc"},
        RefusalCase{"AccountNotJson", 1, "teacher01", kPassword,
                    R"({"path":"/qorpublic/velumix/login.php","mode":"html","status":200})", 1, "network_error"},
        RefusalCase{"AccountWrongShape", 1, "teacher01", kPassword,
                    R"({"path":"/qorpublic/velumix/login.php","mode":"body","body":{"code":0,"uin":"7"}})", 1,
                    "network_error"},
        RefusalCase{"AccountNeverAnswers", 2, "teacher01", kPassword,
                    R"({"path":"/qorpublic/velumix/login.php","mode":"delay","seconds":3})", 1, "network_error"},
        RefusalCase{"AccountConnectionClosed", 2, "teacher01", kPassword,
                    R"({"path":"/qorpublic/velumix/login.php","mode":"close"})", 1, "network_error"}),
    [](const auto& info) { return std::string(info.param.pszName); });

// ---- the back key and the version

TEST_F(LoginFlowTest, TheBackKeyAsksOnceAndConfirmingEndsTheApplication) {
    Start(false);
    // The second press arrives while the first alert is still there and must not stack another on
    // it.
    m_pWorld->Backend().pressBack();
    m_pWorld->Backend().pressBack();
    ASSERT_EQ(CountTagged(m_pScene, 4), 1u) << "one exit alert however often the key is pressed";
    CCAlert* pAlert = static_cast<CCAlert*>(m_pScene->getChildByTag(4));
    EXPECT_EQ(pAlert->GetMessage(), LocalText("exit_msg"));
    EXPECT_NE(FindLabel(pAlert, LocalText("exit_title")), nullptr);
    EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CANCEL_CONFIRM);

    Seconds(0.35);
    Tap(pAlert->GetMenu()->getChildByTag(CCAlert::kCancelTag));
    EXPECT_FALSE(Director::instance().hasEnded()) << "cancelling does nothing";
    // Lets the answered alert leave the scene; until it has gone, tag 4 is still taken and the key
    // would not ask again.
    Seconds(0.4);
    m_pWorld->Backend().pressBack();
    ASSERT_EQ(CountTagged(m_pScene, 4), 1u) << "asked again after the first was answered";
    pAlert = static_cast<CCAlert*>(m_pScene->getChildByTag(4));
    Confirm(pAlert);
    EXPECT_TRUE(Director::instance().hasEnded());
}

TEST_F(LoginFlowTest, TheVersionLabelFollowsThePlatformAndTheServerType) {
    Start(false);
    EXPECT_EQ(m_pScene->getChildByTag(7), nullptr);
    struct Case {
        int nServerType;
        const char* pszVersion;
        const char* pszShown;
    };
    for (const Case& c : {Case{1, "2.4.1", "2.4.1(Test)"}, Case{2, "2.4.2", "2.4.2(UAT)"},
                          Case{0, "2.4.3", "2.4.3"}}) {
        // Set before the version arrives, because the label's text is put together from both at
        // that moment.
        GameData::Share()->m_nServerType = static_cast<int8_t>(c.nServerType);
        ObjCalls::GetAppVersionResult(c.pszVersion);
        // The platform's answer goes through the bridge queue and reaches the scene with the next
        // step, not inside the call above.
        m_pWorld->Backend().step();
        // A later answer replaces the label. Each case has its own version number, so a label left
        // from the case before would show up here.
        ASSERT_EQ(CountTagged(m_pScene, 7), 1u);
        Label* pLabel = dynamic_cast<Label*>(m_pScene->getChildByTag(7));
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(pLabel->string(), c.pszShown);
        EXPECT_EQ(pLabel->systemFontSize(), 20);
        EXPECT_EQ(pLabel->color(), Color3B::black());
        EXPECT_EQ(pLabel->anchorPoint(), Vec2(0, 0));
        EXPECT_EQ(pLabel->position(), Vec2(0, 0));
    }
}

// ---- pictures for people to look at

class LoginPictures : public LoginFlowTest, public ::testing::WithParamInterface<Size> {
protected:
    Size Window() const override { return GetParam(); }
    // Keeps the pictures of the two window sizes from overwriting each other.
    std::string Suffix() const { return GetParam().width > 640 ? "_wide" : ""; }
    // Hands the colour of the last drawn frame at each design point of the area to f.
    template <class F>
    void EachPixel(const Rect& area, F f) const {
        // One sample per design point, the upper edges left out, so an area 10 wide and 5 high
        // gives 50 colours. The values come from the last drawn frame, so let time pass after a
        // change before measuring.
        for (float y = area.minY(); y < area.maxY(); y += 1)
            for (float x = area.minX(); x < area.maxX(); x += 1) f(m_pWorld->At(x, y));
    }
    // The summed colour over the area.
    int Brightness(const Rect& area) const {
        // Each point adds between 0 and 765. The sum grows with the area, so it is only meaningful
        // against another sum over the same rectangle.
        int nSum = 0;
        EachPixel(area, [&](Color4B c) { nSum += c.r + c.g + c.b; });
        return nSum;
    }
    // The colour sum of the darkest pixel of the area: the ink of a text.
    int Darkest(const Rect& area) const {
        // Starts at 765, pure white, which is also the result for an empty area. Looking for the
        // darkest point ignores the background between the strokes of a text.
        int nDarkest = 3 * 255;
        EachPixel(area, [&](Color4B c) { nDarkest = std::min(nDarkest, c.r + c.g + c.b); });
        return nDarkest;
    }
};

TEST_P(LoginPictures, TheScreenWithThePanelAndWithTheConnectingLayer) {
    // Type 3 brings up the connecting layer without a request, so the picture does not depend on a
    // reply. The first picture is taken at 0.1 s, before the layer appears at 0.2 s, the second at
    // 0.5 s with the dimming in place.
    Remember(3, "teacher01", kPassword);
    GameData::Share()->m_nServerType = 1;
    Start();
    ObjCalls::GetAppVersionResult("2.4.1");
    Seconds(0.1);
    m_pWorld->Png("login" + Suffix());
    Label* pTitle = FindLabel(Panel(), LocalText("btn_account_login"));
    ASSERT_NE(pTitle, nullptr);
    // A copy of the rectangle, so both measurements cover the same points and their sums can be
    // compared.
    const Rect title = pTitle->worldBoundingBox();
    const int nLit = Brightness(title);
    EXPECT_GT(nLit, 0) << "the panel's title is drawn";
    Seconds(0.4);
    ASSERT_EQ(Connecting().size(), 1u);
    m_pWorld->Png("login_connecting" + Suffix());
    EXPECT_LT(Brightness(title), nLit / 2) << "dimmed under the connecting layer";
}

// The login button as the teacher sees it before and after the texts are
// long enough: dimmed, then in full colour, in the same place.
TEST_P(LoginPictures, TheLoginButtonIsDimmedUntilItCanLogIn) {
    Start(false);
    AccountLayer* pPanel = Panel();
    ASSERT_NE(pPanel, nullptr);
    MenuItemSprite* pButton = pPanel->GetLoginButton();
    Label* pLabel = ButtonLabel(pButton);
    ASSERT_NE(pLabel, nullptr);
    // Both rectangles are taken while the button is disabled and used again after it is enabled,
    // so a button that moved or changed size would be noticed.
    const Rect button = pButton->worldBoundingBox(), text = pLabel->worldBoundingBox();
    Seconds(0.1);
    m_pWorld->Png("login_button_disabled" + Suffix());
    // The scale runs from 0 for black to 765 for white. Above 300 even the darkest stroke is
    // clearly faded; the enabled text below has to come under 100.
    EXPECT_GT(Darkest(text), 300) << "the black text reads light grey while the button is disabled";

    Tap(pPanel->GetNameBox());
    m_pWorld->Backend().typeText("teacher01");
    Tap(pPanel->GetPasswordBox());
    m_pWorld->Backend().typeText(kPassword);
    // Half the window width and not a fixed 320, since this test also runs in the wide window. The
    // tap ends editing, which enables the button.
    m_pWorld->Tap(m_pWorld->WinSize().width / 2, 800);
    ASSERT_TRUE(pButton->isEnabled());
    Seconds(0.1);
    m_pWorld->Png("login_button_enabled" + Suffix());
    EXPECT_EQ(pButton->worldBoundingBox(), button) << "in the same place and size";
    EXPECT_LT(Darkest(text), 100) << "black once enabled";
}

INSTANTIATE_TEST_SUITE_P(Windows, LoginPictures, ::testing::Values(Size(640, 1136), Size(1920, 1080)),
                         [](const auto& info) { return info.param.width > 640 ? std::string("Wide")
                                                                              : std::string("DesignSize"); });

}  // namespace
}  // namespace uitest
