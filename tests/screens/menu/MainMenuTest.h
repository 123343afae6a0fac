// The main menu under test: the upload run on its own with a menu that
// records what it was asked, and the menu in its world against the real
// stand-in and a store file of its own.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LogUtil.h"
#include "net/PhpCalls.h"
#include "net/xnDownloader.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"
#include "screens/menu/MainMenuRules.h"
#include "screens/menu/MainScene.h"
#include "support/UiTestSupport.h"
#include "widgets/CCAlert.h"

namespace uitest {

constexpr const char* kSubmitPath = "/api/api2/submitTouristCheckIn";
constexpr int kLoadingTag = ErrorHandleScene::kLoadingPageTag;

// The string table's text of the key.
inline std::string Text(const char* pszKey) { return LocalText(pszKey); }

// What the upload run asked of its menu, in order.
class RecordingMenu : public OfflineUploadOwner {
public:
    void ShowLoading() override { m_vecCalls.push_back("loading"); }
    void HideLoading() override { m_vecCalls.push_back("loaded"); }
    void ShowUploadButton(bool bShow) override { m_vecCalls.push_back(bShow ? "button" : "no button"); }
    void ShowUploadAlert(const std::string& strMessage) override { m_vecCalls.push_back("alert " + strMessage); }
    std::vector<std::string> m_vecCalls;
};

// The upload run on its own: the answers are handed in as the menu would
// forward them; the API client queues what the run sends, and no frame
// steps it.
class UploadRunTest : public rolltest::RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        SetInternetProbe([] { return true; });
        Network::Create();
    }
};

// A main menu in its world: the teacher 7 (teacher01) logged in, the stand-in
// server answering every base URL, the device's connection under the test's
// hand, the bridge queue the platform's answers go into, and a scratch
// writable directory holding the store and "res/".
class MainMenuTest : public ::testing::Test {
protected:
    virtual engine::Size Window() const { return engine::Size(640, 1136); }
    // What the client settings of a test add to the shipped ones at first.
    virtual Json::Value FirstSettings() const { return Json::Value(Json::objectValue); }

    void SetUp() override {
        std::string strPattern = (std::filesystem::temp_directory_path() / "qortravel-mainmenu-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        rolltest::ResetRollCallSingletons();
        xnDownloader::Destroy();
        m_pWorld = std::make_unique<UiWorld>(Window());
        engine::FileUtils::instance().setWritablePath(m_strDir);
        LogUtil::getInstance()->setEnable(false);  // as start-up leaves it

        m_pServer = &nettest::StandInServer::Http();
        ASSERT_TRUE(m_pServer->IsRunning()) << m_pServer->GetError();
        ASSERT_TRUE(m_pServer->Reset(true));
        ASSERT_NO_FATAL_FAILURE(ApplySettings(FirstSettings()));
        SetInternetProbe([this] { return m_bDeviceOnline; });
        Network::Create()->start(0);
        ObjCalls::Create();

        GameData* pData = GameData::Share();
        pData->m_nAccountUin = 7;
        pData->m_PlayerInfo.m_strName = "Chen Mei-ling";
        pData->m_bNetworkActive = true;
    }

    void TearDown() override {
        engine::Director::instance().reset();
        xnDownloader::Destroy();
        rolltest::ResetRollCallSingletons();
        m_pWorld.reset();
        phpSetBasicParamstr("", "");
        LogUtil::Destroy();
        std::error_code ignored;
        std::filesystem::remove_all(m_strDir, ignored);
    }

    // The client settings with these additions, the platform calls' base too.
    void ApplySettings(const Json::Value& extra) {
        ASSERT_TRUE(m_pServer->ApplyClientSettings(extra));
        phpSetBasicParamstr(m_pServer->PhpBase().c_str(), Configuration::Share()->GetString("api_key").c_str());
    }

    MainScene* Open() {
        m_pMenu = m_pWorld->Run(MainScene::create());
        return m_pMenu;
    }
    // Drops the menu and whatever else is on the stack.
    void Close() {
        engine::Director::instance().reset();
        m_pMenu = nullptr;
    }

    bool StepUntil(const std::function<bool()>& done) {
        return nettest::StepFramesUntil(m_pWorld->Backend(), done, 15.0);
    }
    void TapNode(engine::Node* pNode) {
        const engine::Rect box = pNode->worldBoundingBox();
        m_pWorld->Tap(box.midX(), box.midY());
    }
    CCAlert* AlertTagged(int nTag) const { return dynamic_cast<CCAlert*>(m_pMenu->getChildByTag(nTag)); }
    // Presses one of the alert's buttons once it has slid in, and lets it leave.
    void Answer(CCAlert* pAlert, int nButtonTag) {
        m_pWorld->Seconds(0.5);
        TapNode(pAlert->GetMenu()->getChildByTag(nButtonTag));
        m_pWorld->Seconds(0.31);
    }

    std::unique_ptr<UiWorld> m_pWorld;
    nettest::StandInServer* m_pServer = nullptr;
    MainScene* m_pMenu = nullptr;
    bool m_bDeviceOnline = true;
    std::string m_strDir;  // ends with '/'
};

}  // namespace uitest
