// The fixed parts of the roll-call screen: the three bars of the top area
// with the title, group name, counts, clock and level time; the bottom bar
// with the mode's controls; and the scroll view the member list lives in.
#include "screens/rollcall/RollCallScene.h"

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "core/Utils.h"
#include "engine/base/Clock.h"
#include "screens/rollcall/ScreenParts.h"
#include "widgets/Widgets.h"

using namespace engine;
using namespace rollcallui;

namespace {

// The three top bars stack without gaps: 72 + 49 + 72 = 193. AddTopBars stores that sum in
// m_fTopHeight, and the list area and the silent-scanner banner are both placed from it, so a
// changed height here moves them too.
constexpr float kTopBarHeight = 72;
constexpr float kFeaturesBarHeight = 49;
constexpr float kNamedBarHeight = 72;
constexpr float kBottomBarHeight = 90;
constexpr float kTitleMargin = 300;  // the title keeps clear of the top bar's buttons
constexpr float kTopButtonScale = 0.6f;
constexpr float kTitleFont = 30, kGroupFont = 30, kCountFont = 50, kClockFont = 22, kLevelFont = 26;

// The size a control keeps when its picture is missing, so it can still be
// seen and tapped.
const Size kTopButtonFallback(100, 100);
const Size kMarkButtonFallback(220, 70);
const Size kSideButtonFallback(90, 70);

}  // namespace

// Builds the screen once. The mode, the feature switches and the model must be set before: the
// bars choose their controls by m_bMode, the counts are read from the model, and AddSilentBanner
// adds nothing unless its switch is already on.
void RollCallScene::createMenu() {
    if (m_bBuilt) return;
    // A second call would add every bar and button twice. The flag also tells ReadFeatures to stop
    // restarting the scanner watch.
    m_bBuilt = true;
    AddBackground();
    Menu* pMenu = Menu::create();
    AddTopBars(pMenu);
    AddBottomBar(pMenu);
    addChild(pMenu);  // after the bars, so the buttons are drawn on them
    // Needs both bar calls done: the list's height is what m_fTopHeight and m_fBottomHeight leave
    // of the window.
    AddListArea();
    AddSilentBanner();
    AddMissingBanner();
}

void RollCallScene::AddBackground() {
    const Size win = Director::instance().winSize();
    if (Node* pBackground = Create9Box("bg_main.png", win.width, win.height)) {
        pBackground->setAnchorPoint(Vec2(0, 0));
        pBackground->setPosition(0, 0);
        // Below the named bar, which goes in at -1; everything else on the scene is at 0 or
        // higher.
        addChild(pBackground, -2);
    }
}

void RollCallScene::AddTopBars(Menu* pMenu) {
    const Size win = Director::instance().winSize();
    Node* pTopBar = BarOr("top_bar.png", win.width, kTopBarHeight);
    pTopBar->setAnchorPoint(Vec2(0.5f, 1));
    pTopBar->setPosition(win.width / 2, win.height);
    addChild(pTopBar, 0, kTopBarTag);
    Label* pTitle = TextLabel(m_bMode ? LocalText("rollcall_btn1") : LocalText("rollcall_btn4"), kTitleFont);
    SqueezeToWidth(pTitle, win.width - kTitleMargin);
    AddCentred(pTopBar, pTitle, 0, kTitleTag);

    // The buttons are children of the screen-wide menu, not of the bar, so they are placed in
    // window coordinates; 36 below the top edge is the middle of the 72 high bar.
    MenuItemSprite* pBack = PictureItem("top_back.png", kTopButtonFallback, [this](Ref* p) { menuCallbackBack(p); });
    pBack->setPosition(35, win.height - 36);
    pMenu->addItem(pBack);
    // Only one button ever takes this corner: outside roll-call mode AddNamedBar puts the level
    // time button at the same point.
    if (m_bMode) {
        MenuItemSprite* pSetting =
            PictureItem("KT_edit_btm.png", kTopButtonFallback, [this](Ref* p) { menuCallbackSetting(p); });
        pSetting->setScale(kTopButtonScale);
        pSetting->setPosition(win.width - 35, win.height - 36);
        pMenu->addItem(pSetting);
    }

    Node* pFeatures = BarOr("ms_features_top_bar.png", win.width, kFeaturesBarHeight);
    pFeatures->setAnchorPoint(Vec2(0.5f, 1));
    pFeatures->setPosition(win.width / 2, win.height - kTopBarHeight);
    addChild(pFeatures);
    AddCentred(pFeatures, TextLabel(m_strGroupName, kGroupFont));

    AddNamedBar(pMenu, win.height - kTopBarHeight - kFeaturesBarHeight);
    m_fTopHeight = kTopBarHeight + kFeaturesBarHeight + kNamedBarHeight;
}

void RollCallScene::AddNamedBar(Menu* pMenu, float fTop) {
    const Size win = Director::instance().winSize();
    Node* pBar = BarOr("ms_named_top_bar.png", win.width, kNamedBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, fTop);
    addChild(pBar, -1);
    const Size bar = pBar->contentSize();
    if (Sprite* pSymbol = CreateSpriteA("ms_named_top_bar_symbol.png")) {
        pSymbol->setPosition(bar.width / 2 - 100, bar.height / 2);
        pBar->addChild(pSymbol);
    }
    // Present members over the whole class, as "3/12". UpdateClientData has the label brought up
    // to date after each redraw of the list.
    m_pCountLabel = TextLabel(FormatNumbers("%d/%d", m_pModel->GetOnlineCount(), m_pModel->GetClientCount()),
                               kCountFont, Color3B::black());
    m_pCountLabel->setPosition(bar.width / 2, bar.height / 2);
    pBar->addChild(m_pCountLabel);
    // One reading for both labels, so the date and the time cannot fall on different sides of
    // midnight.
    const int64_t nNow = Clock::nowSeconds();
    m_pDateLabel = TextLabel(GetDateStr(nNow), kClockFont, Color3B::black());
    m_pDateLabel->setAnchorPoint(Vec2(0, 1));
    m_pDateLabel->setPosition(10, bar.height - 10);
    pBar->addChild(m_pDateLabel);
    m_pTimeLabel = TextLabel(GetDateClockStr(nNow, false), kClockFont, Color3B::black());
    m_pTimeLabel->setAnchorPoint(Vec2(0, 0));
    m_pTimeLabel->setPosition(10, 10);
    pBar->addChild(m_pTimeLabel);
    // Roll-call mode has no level time, so m_pLevelTimeLabel is not made there.
    if (m_bMode) return;
    m_pLevelTimeLabel = TextLabel(LevelTimeText(), kLevelFont, Color3B::black());
    m_pLevelTimeLabel->setPosition(bar.width - 140, bar.height / 2);
    pBar->addChild(m_pLevelTimeLabel);
    MenuItemSprite* pLevel =
        PictureItem("KT_edit_btm.png", kTopButtonFallback, [this](Ref* p) { menuCallbackSetLevelTime(p); });
    pLevel->setScale(kTopButtonScale);
    pLevel->setPosition(win.width - 35, win.height - 36);
    pMenu->addItem(pLevel);
}

void RollCallScene::AddBottomBar(Menu* pMenu) {
    const Size win = Director::instance().winSize();
    Node* pBar = BarOr("ms_named_top_bar.png", win.width, kBottomBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 0));
    pBar->setPosition(win.width / 2, 0);
    addChild(pBar);
    // Taken from the bar as it was made, not from the constant, so the list starts exactly at its
    // upper edge.
    m_fBottomHeight = pBar->contentSize().height;
    if (m_bMode)
        AddRollCallButtons(pMenu);
    else
        AddSwitches(pMenu);
}

void RollCallScene::AddRollCallButtons(Menu* pMenu) {
    const float fWidth = Director::instance().winSize().width;
    MenuItemSprite* pMark =
        PictureItem("ms_named_btm.png", kMarkButtonFallback, [this](Ref* p) { menuCallbackMarkRecord(p); });
    pMark->setPosition(fWidth / 2, 45);
    pMenu->addItem(pMark);
    // The reset button stands midway between a point 152 right of the centre and the window's
    // edge, the lock button midway in the matching space on the left. For a width of 720, c is 512
    // and reset stands at 616, lock at 104, each 104 from its edge. The casts drop a fraction of
    // c.
    const float c = static_cast<float>(static_cast<int>(fWidth / 2 + 152));
    MenuItemSprite* pReset =
        PictureItem("KT_btm_refresh.png", kSideButtonFallback, [this](Ref* p) { menuCallbackReset(p); });
    pReset->setPosition(c + (fWidth - c) / 2, 45);
    pMenu->addItem(pReset);
    MenuItemSprite* pLock = PictureItem("KT_btm_lock.png", kSideButtonFallback, [this](Ref* p) { menuCallbackLock(p); });
    pLock->setPosition((fWidth / 2 - 152) / 2, 45);
    pMenu->addItem(pLock);
}

void RollCallScene::AddSwitches(Menu* pMenu) {
    const float fWidth = Director::instance().winSize().width;
    struct SwitchItem {
        const char* pszPicture;
        const char* pszText;
        Color3B color;
        float fX;
    };
    // The order matters: near on, near off, far on, far off. kActions runs parallel to it and
    // ShowSwitch picks items by these indexes. The on and off items of a pair share one place, so
    // just one of them may be visible.
    const SwitchItem kItems[] = {
        {"btm_on_off_01_on.png", LocalText("near_title"), Color3B::black(), fWidth / 4},
        {"btm_on_off_01_off.png", LocalText("near_title"), Color3B::white(), fWidth / 4},
        {"btm_on_off_01_on.png", LocalText("far_title"), Color3B::black(), 3 * fWidth / 4},
        {"btm_on_off_01_off.png", LocalText("far_title"), Color3B::white(), 3 * fWidth / 4},
    };
    // Only the "off" items answer: the one that shows "on" is the current range.
    const MenuCallback kActions[] = {nullptr, [this](Ref* p) { menuCallbackNear(p); }, nullptr,
                                     [this](Ref* p) { menuCallbackFar(p); }};
    for (int i = 0; i < 4; ++i) {
        m_pSwitches[i] = CreatePictureButton(kItems[i].pszPicture, kItems[i].pszText, 30, kItems[i].color, kActions[i]);
        m_pSwitches[i]->setPosition(kItems[i].fX, 45);
        pMenu->addItem(m_pSwitches[i]);
    }
    // Sets only the pictures, to near; no range callback runs here.
    ShowSwitch(true);
}

// Shows one item of each pair: for near, items 0 and 3, so that only the far switch answers a tap;
// for far, items 1 and 2.
void RollCallScene::ShowSwitch(bool bNear) {
    // The four items are made together, and only outside roll-call mode, so testing the first is
    // enough.
    if (!m_pSwitches[0]) return;
    m_pSwitches[0]->setVisible(bNear);
    m_pSwitches[1]->setVisible(!bNear);
    m_pSwitches[2]->setVisible(!bNear);
    m_pSwitches[3]->setVisible(bNear);
}

void RollCallScene::AddListArea() {
    const Size win = Director::instance().winSize();
    m_pContainer = Layer::create();
    // A provisional height; UpdateClientData sizes the content to the real list at each redraw. It
    // also takes a null m_pContainer to mean that the screen is not built yet.
    m_pContainer->setContentSize(Size(win.width, 2 * win.height));
    // In a window 1280 high with a bottom bar of 90, the view gets 1280 - 193 - 90 = 997.
    m_fListViewHeight = win.height - m_fTopHeight - m_fBottomHeight;
    m_pScrollView = WatchedScrollView::create(Size(win.width, m_fListViewHeight), m_pContainer);
    // As the list moves, cells coming near the view get their captions and marks and those leaving
    // it lose them. While UpdateClientData places a new list the watcher does nothing, since the
    // passing positions are not the final one; that method dresses the cells itself afterwards.
    m_pScrollView->SetWatcher([this] {
        if (!m_bPlacingList) DressCellsNearView();
    });
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    m_pScrollView->setPosition(0, m_fBottomHeight);
    addChild(m_pScrollView, 0, kListAreaTag);
}
