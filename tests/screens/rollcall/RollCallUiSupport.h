// The roll-call screen's world for the ui tests: the screen world of
// UiTestSupport.h (headless backend, stepped clock, the built archive and
// string table) in a window of the test's choosing, plus what the roll call
// needs: a fresh writable directory with a real key-value store, the API
// client answering offline from that store (or the stand-in server, for the
// tests that go online), a teacher logged in, the archive's warning sound with a
// player that counts its starts, and the class's replies. The tests that go
// online ask the stand-in server's demo data, made anew for each.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Music.h"
#include "engine/audio/silent/SilentAudioPlayer.h"
#include "engine/render/Texture.h"
#include "engine/ui/MenuItemSprite.h"
#include "net/CacheKeys.h"
#include "net/Reachability.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"
#include "screens/rollcall/RollCallScene.h"
#include "support/TestFiles.h"
#include "support/UiTestSupport.h"

namespace rollui {

using rolltest::Detection;
using rolltest::Student;
using rolltest::Tourist;
namespace fs = std::filesystem;

constexpr int kClass = 12;
constexpr const char* kUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";

inline std::string BeaconOf(int nMinor) { return std::string(kUuid) + ":10001:" + std::to_string(nMinor); }

// "on" or "off", for the traces of tests that switch an addition.
inline const char* OnOff(bool bOn) { return bOn ? "on" : "off"; }

// ---- the warning sound

// The silent player, counting the tracks started by name.
class CountingPlayer : public engine::SilentAudioPlayer {
public:
    engine::AudioId play(const std::string& strFile, bool bLoop, float fVolume) override {
        if (fs::path(strFile).filename() == "wraning.wav") ++s_nWarningStarts;
        return SilentAudioPlayer::play(strFile, bLoop, fVolume);
    }
    static inline int s_nWarningStarts = 0;
};

// ---- textures made, for the redraw's cost

// The id the next texture will get: ids count every texture ever made.
inline uint64_t NextTextureId() {
    engine::Texture* pProbe = engine::Texture::createFromPixels(1, 1, std::vector<uint8_t>(4, 0));
    return pProbe->id() + 1;
}

// ---- the fixture

class RollCallUiTest : public ::testing::Test {
protected:
    void SetUp() override { MakeWorld(engine::Size(640, 1136)); }

    void TearDown() override {
        if (m_pServer) Network::Destroy();  // no reply of the server reaches the screens going away
        DropWorld();
        rolltest::ResetRollCallSingletons();
        ResetMusicState();
        engine::AudioPlayer::install(nullptr);
        engine::Clock::useSystemTime();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    // A fresh world in a window of this size (the design size follows it).
    void MakeWorld(engine::Size window) {
        DropWorld();
        if (m_strDir.empty()) {
            std::string strPattern = (fs::temp_directory_path() / "qortravel-rollui-XXXXXX").string();
            ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
            m_strDir = strPattern + "/";
        }
        rolltest::SetTimeZone("Asia/Taipei");
        rolltest::ResetRollCallSingletons();
        engine::FileUtils::instance().reset();
        m_pWorld = std::make_unique<uitest::UiWorld>(window);
        engine::FileUtils::instance().setWritablePath(m_strDir);
        GameData::Share()->m_nAccountUin = 7;
        GameData::Share()->m_PlayerInfo.m_strName = "Chen Mei-ling";
        Network::Create();
        g_bOnlineMode = false;  // the client answers from the store at once
        RollCallModel::SetBleCheckHook([this] { ++m_nBleChecks; });
        CountingPlayer::s_nWarningStarts = 0;
        engine::AudioPlayer::install(std::make_unique<CountingPlayer>());
        SetMediaPath("media");  // as start-up sets it: the archive's media/
        m_pBase = m_pWorld->Run(engine::Scene::create());
    }

    void DropWorld() {
        if (!m_pWorld) return;
        engine::Director::instance().reset();  // scenes go first, while everything they use is there
        m_pWorld.reset();
    }

    // ---- the settings

    // The shipped settings file as the edit leaves it: the screen reads
    // them when it is made.
    static void LoadShippedSettings(const std::function<void(Json::Value&)>& edit) {
        Json::Value root;
        ASSERT_TRUE(JsonUtil::ParseText(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json").c_str(), root));
        edit(root);
        ASSERT_TRUE(Configuration::Share()->LoadText(JsonUtil::WriteCompact(root)));
    }
    // With these switches of its features section on or off.
    static void SwitchFeatures(std::initializer_list<const char*> keys, bool bOn) {
        LoadShippedSettings([&](Json::Value& root) {
            for (const char* pszKey : keys) root["features"][pszKey] = bOn;
        });
    }
    // Warnings at the timeout, as the screen gave them before confirmed warnings.
    static void WarnAtTheTimeout() { SwitchFeatures({"confirmed_warning"}, false); }
    // One switch on or off, with warnings at the timeout.
    static void SwitchWarningAtTheTimeout(const char* pszKey, bool bOn) {
        LoadShippedSettings([=](Json::Value& root) {
            root["features"][pszKey] = bOn;
            root["features"]["confirmed_warning"] = false;
        });
    }

    // ---- the class

    void CacheClass(const std::vector<Tourist>& vecTourists, const std::vector<Student>& vecStudents,
                    int nClass = kClass) {
        sqliteDB::Share()->setStringForKey(GetTouristByClassKey(std::to_string(nClass).c_str()).c_str(),
                                           rolltest::TouristReply(vecTourists));
        sqliteDB::Share()->setStringForKey(GetStuByClassKey(std::to_string(nClass).c_str()).c_str(),
                                           rolltest::StudentReply(vecStudents));
    }
    // Members 101, 102, ... with beacons of minor 1, 2, ...; names from the list.
    void CacheMembers(const std::vector<std::string>& vecNames, const std::vector<std::string>& vecRemarks = {}) {
        std::vector<Tourist> vecTourists;
        std::vector<Student> vecStudents;
        for (size_t i = 0; i < vecNames.size(); ++i) {
            const std::string strId = std::to_string(101 + i);
            vecTourists.push_back({strId, Json::Value(0), vecNames[i], i < vecRemarks.size() ? vecRemarks[i] : "",
                                   i % 2 ? "2" : "1"});
            vecStudents.push_back({strId, kUuid, "10001", std::to_string(i + 1)});
        }
        CacheClass(vecTourists, vecStudents);
    }
    void CacheNumbered(int nMembers) {
        std::vector<std::string> vecNames;
        for (int i = 0; i < nMembers; ++i) vecNames.push_back("Member " + std::to_string(i + 1));
        CacheMembers(vecNames);
    }

    // The group selection's steps: create, mode, class, push; then one frame.
    RollCallScene* Open(bool bMode, const std::string& strGroup = "六甲 動物園校外教學", int nClass = kClass) {
        RollCallScene* pScreen = RollCallScene::create();
        pScreen->SetMode(bMode);
        pScreen->SetGroupID(nClass, strGroup);
        engine::Director::instance().pushScene(pScreen);
        Backend().step(1);
        return pScreen;
    }
    // Bluetooth ready: scanning opens and detections are observed.
    void BluetoothReady() { Post("OBJCALLS_BLE_STATE", "5"); }
    // One detection list as the pump posts it.
    void Hear(const std::vector<Detection>& vecDetections) {
        Post("OBJCALLS_BLE_DETECT", rolltest::DetectionList(vecDetections));
    }
    void HearNear(std::initializer_list<int> minors) {
        std::vector<Detection> vecDetections;
        for (int nMinor : minors) vecDetections.push_back({BeaconOf(nMinor), 1});
        Hear(vecDetections);
    }
    static void Post(const char* pszName, const std::string& strText) {
        engine::NotificationCenter::instance().post(pszName, engine::NotificationPayload::text(strText.c_str()));
    }

    // ---- online

    // The stand-in's demo data made anew, and an API client that asks it.
    void GoOnline() {
        m_pServer = &nettest::StandInServer::Http();
        ASSERT_TRUE(m_pServer->IsRunning()) << m_pServer->GetError();
        ASSERT_TRUE(m_pServer->Reset(true));
        ASSERT_TRUE(m_pServer->ApplyClientSettings());
        Network::Create()->start(0);
        g_bOnlineMode = true;
        SetInternetProbe([] { return true; });
    }
    bool StepUntil(const std::function<bool()>& done, double dSeconds = 15.0) {
        return nettest::StepFramesUntil(Backend(), done, dSeconds);
    }
    static bool IsLoading(engine::Node* pScreen) {
        return pScreen->getChildByTag(ErrorHandleScene::kLoadingPageTag) != nullptr;
    }
    // Demo class 12 of teacher 7 in roll-call mode, loaded from the server;
    // members 101 to 103 heard near.
    RollCallScene* OpenDemoClass() {
        RollCallScene* pScreen = Open(true, "六甲 動物園校外教學", 12);
        EXPECT_TRUE(IsLoading(pScreen));
        EXPECT_TRUE(StepUntil([&] { return m_nBleChecks > 0; }));
        EXPECT_FALSE(IsLoading(pScreen));
        BluetoothReady();
        HearNear({1, 2, 3});
        Seconds(0.5);
        return pScreen;
    }

    // ---- looking at the screen

    static RollCallClientData* Member(RollCallScene* pScreen, int nId) {
        return pScreen->GetModel()->GetClientById(nId);
    }
    // The list menu's cell of the member, or null when it is not drawn.
    static engine::MenuItemSprite* Cell(RollCallScene* pScreen, int nId) {
        engine::Menu* pMenu = pScreen->GetListMenu();
        if (!pMenu) return nullptr;
        for (const auto& refChild : pMenu->children())
            if (auto* pItem = dynamic_cast<engine::MenuItemSprite*>(refChild.get()); pItem && pItem->tag() == nId)
                return pItem;
        return nullptr;
    }
    static std::vector<engine::MenuItemSprite*> Cells(RollCallScene* pScreen) {
        std::vector<engine::MenuItemSprite*> vecCells;
        if (engine::Menu* pMenu = pScreen->GetListMenu())
            for (const auto& refChild : pMenu->children())
                if (auto* pItem = dynamic_cast<engine::MenuItemSprite*>(refChild.get())) vecCells.push_back(pItem);
        return vecCells;
    }
    static engine::Label* Caption(engine::Node* pCell) {
        for (const auto& refChild : pCell->children())
            if (auto* pLabel = dynamic_cast<engine::Label*>(refChild.get())) return pLabel;
        return nullptr;
    }
    // The cells that show a caption now.
    static std::vector<engine::MenuItemSprite*> CaptionedCells(RollCallScene* pScreen) {
        std::vector<engine::MenuItemSprite*> vecCells = Cells(pScreen);
        vecCells.erase(std::remove_if(vecCells.begin(), vecCells.end(),
                                      [](engine::MenuItemSprite* pCell) { return !Caption(pCell); }),
                       vecCells.end());
        return vecCells;
    }
    static engine::Vec2 WorldCentre(engine::Node* pNode) {
        const engine::Size size = pNode->contentSize();
        return pNode->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
    }
    void TapNode(engine::Node* pNode) {
        const engine::Vec2 point = WorldCentre(pNode);
        Tap(point.x, point.y);
    }
    void Tap(float x, float y) { m_pWorld->Tap(x, y); }
    void Seconds(double dSeconds) { m_pWorld->Seconds(dSeconds); }
    engine::HeadlessBackend& Backend() { return m_pWorld->Backend(); }
    engine::Size WinSize() const { return m_pWorld->WinSize(); }
    // The topmost child of the screen that is an alert with the tag, if any.
    static CCAlert* AlertOn(engine::Node* pScreen, int nTag) {
        const auto& children = pScreen->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto* pAlert = dynamic_cast<CCAlert*>(it->get()); pAlert && pAlert->tag() == nTag) return pAlert;
        return nullptr;
    }
    // Presses the alert's confirm button once it has slid in.
    void Confirm(CCAlert* pAlert) {
        Seconds(0.5);
        engine::Node* pButton = pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag);
        ASSERT_NE(pButton, nullptr);
        TapNode(pButton);
        Seconds(0.4);
    }

    std::unique_ptr<uitest::UiWorld> m_pWorld;
    engine::Scene* m_pBase = nullptr;  // what the screen is pushed over
    std::string m_strDir;              // ends with '/'
    int m_nBleChecks = 0;
    nettest::StandInServer* m_pServer = nullptr;  // set once online
};

}  // namespace rollui
