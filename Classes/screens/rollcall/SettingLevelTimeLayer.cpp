/*
 * Lets the user pick one of a few timeout levels from a layer that covers the window. init builds
 * everything once into a single menu, and from then on only visibility and z-order change. A tap
 * on a level runs menuCallbackSet, which stores the level, hides the layer and refreshes the label
 * it was given; the back button only hides it. The label is optional and has to be handed over
 * separately after create.
 */
#include "screens/rollcall/SettingLevelTimeLayer.h"

#include <cstdio>

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/scene/Director.h"
#include "rollcall/TimeoutLevel.h"
#include "screens/rollcall/ScreenParts.h"
#include "widgets/Widgets.h"

using namespace engine;
using namespace rollcallui;

namespace {

constexpr float kTopBarHeight = 72;
constexpr float kFeaturesBarHeight = 52;
constexpr float kBarFont = 28;
constexpr float kButtonWidth = 500, kButtonHeight = 80, kButtonFont = 30;
constexpr float kFirstButtonGap = 100;  // between the features bar and the first button
constexpr float kButtonPitch = 120;
const Size kBackFallback(100, 100);

struct Level {
    const char* pszKey;
    int nSeconds;
};
// One button is made per row, from the top down. The seconds become the button's tag, which is the
// value later stored as the level, so a new row needs no other code, only its text key.
const Level kLevels[] = {
    {"rollcall_setting_level_time1", 15},
    {"rollcall_setting_level_time2", 20},
    {"rollcall_setting_level_time3", 30},
};

Size WinSize() { return Director::instance().winSize(); }

}  // namespace

SettingLevelTimeLayer* SettingLevelTimeLayer::create() { return Factory::make<SettingLevelTimeLayer>(); }

bool SettingLevelTimeLayer::init() {
    if (!Layer::init()) return false;
    // Hidden, the layer hears no touch: listeners of invisible nodes are skipped.
    SwallowEveryTouch(this);
    AddBackground();
    // Must exist before AddBars and AddLevelButtons run, since both add straight into m_pMenu.
    m_pMenu = Menu::create();
    addChild(m_pMenu, kShownZOrder, kMenuTag);
    AddBars();
    AddLevelButtons();
    return true;
}

void SettingLevelTimeLayer::AddBackground() {
    Layer* pLayer = Layer::create();
    addChild(pLayer, 0, kBackgroundTag);
    AddWidthBackground(pLayer, "bg_main.png");
}

void SettingLevelTimeLayer::AddBars() {
    const Size win = WinSize();
    Node* pTopBar = BarOr("top_bar.png", win.width, kTopBarHeight);
    pTopBar->setAnchorPoint(Vec2(0.5f, 1));
    pTopBar->setPosition(win.width / 2, win.height);
    m_pMenu->addChild(pTopBar);
    AddCentred(pTopBar, TextLabel(LocalText("rollcall_setting_level_time"), kBarFont));

    MenuItemSprite* pBack = PictureItem("top_back.png", kBackFallback, [this](Ref* p) { menuCallbackQuit(p); });
    pBack->setPosition(35, win.height - 36);
    m_pMenu->addItem(pBack);

    Node* pFeatures = BarOr("ms_features_top_bar.png", win.width, kFeaturesBarHeight);
    pFeatures->setAnchorPoint(Vec2(0.5f, 1));
    // The anchor is the bar's top edge, so this hangs it directly under the 72-high top bar.
    pFeatures->setPosition(win.width / 2, win.height - kTopBarHeight);
    m_pMenu->addChild(pFeatures);
    AddCentred(pFeatures, TextLabel(LocalText("rollcall_setting_level_time_title"), kBarFont));
}

void SettingLevelTimeLayer::AddLevelButtons() {
    const Size win = WinSize();
    float fTop = win.height - kFeaturesBarHeight - kFirstButtonGap;
    for (const Level& level : kLevels) {
        MenuItemSprite* pButton = BoxButton("media_btn.png", kButtonWidth, kButtonHeight, LocalText(level.pszKey),
                                            kButtonFont, Color3B::black(), [this](Ref* p) { menuCallbackSet(p); });
        pButton->setTag(level.nSeconds);
        pButton->setPosition(win.width / 2, fTop - kButtonHeight / 2);
        m_pMenu->addItem(pButton);
        // The pitch runs from top to top: 120 less the button's height of 80 leaves 40 free
        // between two buttons.
        fTop -= kButtonPitch;
    }
}

void SettingLevelTimeLayer::Show() {
    setZOrder(kShownZOrder);
    setVisible(true);
}

// The layer stays a child of its parent, ready for the next Show. IsShown looks at visibility
// alone, so z-order and visibility have to change together.
void SettingLevelTimeLayer::Hide() {
    setZOrder(kHiddenZOrder);
    setVisible(false);
}

void SettingLevelTimeLayer::menuCallbackSet(Ref* pSender) {
    const Node* pButton = dynamic_cast<const Node*>(pSender);
    // A sender that is null or no node changes nothing, and the picker stays open.
    if (!pButton) return;
    const int nTag = pButton->tag();
    TimeoutLevel::Set(nTag);
    std::printf("tag = %d\n", nTag);
    Hide();
    if (!m_pLevelTimeLabel) return;
    // LevelTimeText reads the level back from TimeoutLevel, so Set has to come first: a tap on the
    // button tagged 20 stores 20, and only then is the label's text made.
    m_pLevelTimeLabel->setString(LevelTimeText());
}

void SettingLevelTimeLayer::menuCallbackQuit(Ref*) { Hide(); }
