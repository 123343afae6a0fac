// The roll-call screen and the tourist settings it opens, both real, against
// the stand-in server on loopback: what a save of the settings does to the
// roll call under them.
#include <gtest/gtest.h>

#include "engine/ui/EditBox.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "screens/settings/SettingScene.h"
#include "screens/settings/TouristSaveNotice.h"

using namespace engine;

namespace rollui {
namespace {

class RollCallSettingsTest : public RollCallUiTest {
protected:
    void SetUp() override {
        RollCallUiTest::SetUp();
        GoOnline();
    }
    void TearDown() override {
        RollCallUiTest::TearDown();
        TouristSaveNotice::Destroy();
    }
    // The gear at the top right, and the member list from the server.
    SettingScene* OpenSettings() {
        Tap(WinSize().width - 35, WinSize().height - 36);
        Backend().step(1);
        SettingScene* pSettings = SettingScene::getInstance();
        EXPECT_NE(pSettings, nullptr);
        if (!pSettings) return nullptr;
        EXPECT_TRUE(StepUntil([pSettings] { return !IsLoading(pSettings); }));
        return pSettings;
    }
    void TypeIntoName(SettingScene* pSettings, int nIndex, const std::string& strText) {
        auto* pBox = dynamic_cast<EditBox*>(pSettings->GetCard(nIndex)->getChildByTag(SettingScene::kNameBoxTag));
        ASSERT_NE(pBox, nullptr);
        TapNode(pBox);
        ASSERT_TRUE(pBox->isEditing());
        Backend().typeText(strText);
        Backend().pressReturn();
    }
};

// The teacher goes back while the save is out; the server keeps the change
// all the same, and the roll call follows it once the answer comes.
TEST_F(RollCallSettingsTest, ASaveAnsweredAfterTheSettingsScreenHasGoneStillReloadsTheRollCall) {
    RollCallScene* pScreen = OpenDemoClass();
    TapNode(Cell(pScreen, 104));  // present by hand
    Seconds(0.5);
    SettingScene* pSettings = OpenSettings();
    ASSERT_NE(pSettings, nullptr);
    TypeIntoName(pSettings, 0, "A");
    ASSERT_TRUE(m_pServer->SetFault(R"({"path":"/api/api2/setTouristInfo","mode":"delay","seconds":0.5})"));
    Tap(WinSize().width * 3 / 4, 32);  // save
    ASSERT_TRUE(IsLoading(pSettings));
    Tap(35, WinSize().height - 36);  // back, above the loading page
    Backend().step(2);
    ASSERT_EQ(SettingScene::getInstance(), nullptr);
    ASSERT_EQ(Director::instance().runningScene(), pScreen);
    EXPECT_EQ(Member(pScreen, 101)->m_strName, "王小明") << "not before the server has answered";

    ASSERT_TRUE(StepUntil([] { return Network::getInstance()->isStop(); }));
    Seconds(0.5);
    EXPECT_EQ(Member(pScreen, 101)->m_strName, "王小明A");
    EXPECT_EQ(Caption(Cell(pScreen, 101))->string().rfind("王小明A", 0), 0u) << "drawn with the new name";
    EXPECT_EQ(Member(pScreen, 104)->m_nState, rolltest::P) << "the hand mark is kept";
    EXPECT_TRUE(Member(pScreen, 104)->m_bManual);
    EXPECT_FALSE(IsLoading(pScreen));
}

}  // namespace
}  // namespace rollui
