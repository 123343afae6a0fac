#include "screens/group/GroupScene.h"

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "net/Network.h"
#include "screens/rollcall/RollCallScene.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

GroupScene* s_pCurrent = nullptr;

constexpr const char* kClassListNotification = "PostGetClassList";
constexpr float kFontSize = 30;
constexpr float kTopBarHeight = 72;
// The list's view stands 5 points above the bottom and is 130 points shorter
// than the window, so it ends below the hint.
constexpr float kListBottom = 5;
constexpr float kListTopMargin = 130;
// The first item's top lies this far below the top of the list.
constexpr float kFirstItemInset = 10;
// A group name keeps this much of the item free, half on either side.
constexpr float kNameMargin = 60;

}  // namespace

GroupScene* GroupScene::create() { return Factory::make<GroupScene>(); }

GroupScene* GroupScene::getInstance() { return s_pCurrent; }

void GroupScene::showLoading() {
    if (s_pCurrent) s_pCurrent->showLoadingPage(true);
}

void GroupScene::dimissLoading() {
    if (s_pCurrent) s_pCurrent->dimissLoadingPage();
}

// The class-list subscription ends with the object (engine::Ref drops it).
GroupScene::~GroupScene() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool GroupScene::init() {
    if (!ErrorHandleScene::init()) return false;
    s_pCurrent = this;
    m_refKeyListener = KeyListener::create();
    m_refKeyListener->onKeyReleased = [this](KeyCode key) {
        if (key == KeyCode::Back) menuCallbackQuit(this);
    };
    addKeyListener(m_refKeyListener.get());
    return true;
}

void GroupScene::SetMode(bool bMode) {
    m_bMode = bMode;
    createMenu();
    // An offline answer comes from the cache inside the request, so the
    // observer and the loading page must be in place before it.
    auto onReply = [this](const NotificationPayload& payload) { onClassListCallback(payload.text()); };
    NotificationCenter::instance().addObserver(this, kClassListNotification, onReply);
    showLoadingPage(true);
    if (Network* pNetwork = Network::getInstance()) pNetwork->PostGetClassList(GameData::Share()->m_nAccountUin);
}

// ---- the reply

void GroupScene::onClassListCallback(const char* pszReply) {
    ClassListReply reply(pszReply);
    if (reply.GetResult() == ClassListReply::CLASSLIST_LIST) {
        reply.SaveToCache(GameData::Share()->m_nAccountUin);
        m_vecClassList = reply.TakeClasses();
        createGroupMenu();
    }
    if (reply.GetMessageKey()) ShowAlert("error_title", reply.GetMessageKey());
    if (reply.EndsLoading()) dimissLoadingPage();
}

void GroupScene::ShowAlert(const char* pszTitleKey, const char* pszMessageKey) {
    CCAlert* pAlert = CCAlert::create(LocalText(pszTitleKey), LocalText(pszMessageKey), kClassListAlertTag, this,
                                      ALERT_TYPE_CONFIRM);
    addChild(pAlert, g_ErrorHandleZOreder, kClassListAlertTag);
}

// ---- the fixed part

void GroupScene::createMenu() {
    const Size win = Director::instance().winSize();
    AddWidthBackground(this, "bg_main.png");
    AddTopMenu(win);
    AddHint(win);
}

void GroupScene::AddTopMenu(Size win) {
    Node* pBar = Create9Box("top_bar.png", win.width, kTopBarHeight);
    if (!pBar) {
        pBar = Node::create();
        pBar->setContentSize(Size(win.width, kTopBarHeight));
    }
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height);
    m_pTitleLabel = Label::createWithSystemFont(m_bMode ? LocalText("rollcall_btn1") : LocalText("rollcall_btn4"),
                                                kSystemFont, kFontSize);
    m_pTitleLabel->setPosition(win.width / 2, kTopBarHeight / 2);
    pBar->addChild(m_pTitleLabel);

    MenuItemSprite* pBack = CreatePictureButton("top_back.png", "", kFontSize, Color3B::white(),
                                                [this](Ref* pSender) { menuCallbackQuit(pSender); });
    pBack->setPosition(35, win.height - kTopBarHeight / 2);

    Menu* pMenu = Menu::create();
    pMenu->addChild(pBar);
    pMenu->addItem(pBack);
    addChild(pMenu, 1, kTopMenuTag);
}

void GroupScene::AddHint(Size win) {
    Label* pHint = Label::createWithSystemFont(LocalText("rollcall_select_class_hint"), kSystemFont, kFontSize);
    pHint->setColor(Color3B::black());
    pHint->setPosition(win.width / 2, win.height - 100);
    addChild(pHint, 1);
}

// ---- the list

void GroupScene::createGroupMenu() {
    RemoveGroupMenu();
    const Size win = Director::instance().winSize();
    const float fHeight = kItemSpacing * static_cast<float>(m_vecClassList.size());
    // A plain layer draws nothing and claims no touch, so drags reach the
    // scroll view; a transparent colour layer would hide its items.
    m_pListLayer = Layer::create();
    m_pListLayer->setContentSize(Size(win.width, fHeight));
    m_pListLayer->setPosition(0, 0);
    m_pScrollMenu = ScrollMenu::create();
    m_pListLayer->addChild(m_pScrollMenu, 0, kScrollMenuTag);

    const Size view(win.width, win.height - kListTopMargin);
    ScrollRows* pRows = ScrollRows::create(view, m_pListLayer);
    m_pScrollView = pRows;
    m_pScrollView->setContentOffset(Vec2(0, view.height - fHeight));
    m_pScrollView->setPosition(0, kListBottom);
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    addChild(m_pScrollView);
    m_pScrollMenu->setScollViewRect(Rect(0, kListBottom, win.width, view.height));
    // Only the items in view and near it exist; the others are drawn as the
    // list scrolls to them.
    pRows->SetRows(m_vecClassList.size(), kItemSpacing, kFirstItemInset, [this](size_t nIndex, float fY) -> Node* {
        return DrawItem(m_pScrollMenu, fY, m_vecClassList[nIndex].m_strGroupName, static_cast<int>(nIndex));
    });
}

// A second reply replaces the list rather than adding a copy below it.
void GroupScene::RemoveGroupMenu() {
    if (m_pScrollView) m_pScrollView->removeFromParent();
    m_pScrollView = nullptr;
    m_pListLayer = nullptr;
    m_pScrollMenu = nullptr;
}

MenuItemSprite* GroupScene::DrawItem(Menu* pMenu, float fY, const std::string& strGroupName, int nIndex) {
    MenuItemSprite* pItem =
        CreatePictureButton("class_select.png", ShownListText(strGroupName).c_str(), kFontSize, Color3B::black(),
                            [this](Ref* pSender) { menuCallbackDetail(pSender); });
    const Size win = Director::instance().winSize();
    pItem->setAnchorPoint(Vec2(0.5f, 1));
    pItem->setPosition(win.width / 2, fY);
    pItem->setTag(nIndex);
    // Squeezed in x only: a long name stays on one line inside the item.
    SqueezeToWidth(ButtonLabel(pItem), pItem->contentSize().width - kNameMargin);
    pMenu->addItem(pItem);
    return pItem;
}

// ---- taps and keys

void GroupScene::menuCallbackDetail(Ref* pSender) {
    // A second tap before the roll-call screen is on the stage finds it made.
    if (RollCallScene::getInstance()) return;
    Node* pItem = dynamic_cast<Node*>(pSender);
    const stClassData* pClass = pItem ? ChosenClass(m_vecClassList, pItem->tag()) : nullptr;
    if (!pClass) return;
    RollCallScene* pRollCall = RollCallScene::create();
    pRollCall->SetMode(m_bMode);
    pRollCall->SetGroupID(pClass->m_nClassID,
                          RollCallGroupName(GameData::Share()->m_PlayerInfo.m_strSchoolName, *pClass));
    Director::instance().pushScene(pRollCall);
}

void GroupScene::menuCallbackQuit(Ref* /*pSender*/) {
    // A second press in the same frame would otherwise pop the screen below.
    if (Director::instance().topScene() != this) return;
    Director::instance().popScene();
}
