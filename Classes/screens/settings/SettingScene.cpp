#include "screens/settings/SettingScene.h"

#include <cstdint>
#include <vector>

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "core/Utils.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItemSprite.h"
#include "net/Network.h"
#include "screens/settings/TouristSaveNotice.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

SettingScene* s_pCurrent = nullptr;

constexpr const char* kListReply = "PostGetTouristInfoByClassId1";
constexpr const char* kCodeReply = "PostGenTouristCode";
constexpr const char* kSaveReply = "PostSetTouristInfo";

// Drawing order on the scene, under the fixed menu and the alerts.
constexpr int kBackgroundZ = -1;
constexpr int kListZ = 0;
// Above the list, below the loading page and the error handling's alerts.
constexpr int kGuardZ = 1;
constexpr int kBackgroundTag = 2;

constexpr float kFontSize = 30;
constexpr float kCountFontSize = 50;
constexpr float kCodeFontSize = 25;
constexpr float kTopBarHeight = 72;
constexpr float kGroupBarHeight = 49;
// The group name keeps this much of the bar free on either side.
constexpr float kGroupNameMargin = 10;
constexpr float kCountBarDrop = 121;
constexpr float kCountSymbolOffset = 50;
// The list's view: from just above the bottom bar to just below the count bar.
constexpr float kListBottom = 73;
constexpr float kListHeightMargin = 270;
constexpr float kFirstCardInset = 10;

// Places on a card, from its bottom left (h its height, w its width).
constexpr float kUseToggleX = 25, kUseToggleDrop = 30;
constexpr float kGenderToggleX = 260, kGenderToggleDrop = 15;
constexpr float kDeviceIdX = 70, kDeviceIdDrop = 35, kDeviceIdWidth = 190;
constexpr float kNameBoxX = 450, kNameBoxDrop = 48;
constexpr float kRemarkBoxX = 330, kRemarkBoxDrop = 112;
constexpr float kCodeRightInset = 30, kCodeDrop = 165;
const Size kNameBoxSize(220, 36);
const Size kRemarkBoxSize(480, 36);
constexpr int kBoxMaxChars = 20;

// Sizes a missing picture's place keeps, so its item still takes taps.
const Size kCardSize(600, 186);
const Size kBackButtonSize(60, 60);
const Size kToggleSize(40, 40);
const Size kGenderToggleSize(72, 50);
const Size kTargetBarSize(600, 64);

Size WinSize() { return Director::instance().winSize(); }

// The member's index rides on the node's user data: its tag already says
// which part of the card it is.
void SetMemberIndex(Node* pNode, int nIndex) {
    pNode->setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(nIndex)));
}

}  // namespace

SettingScene* SettingScene::create() { return Factory::make<SettingScene>(); }

SettingScene* SettingScene::getInstance() { return s_pCurrent; }

// The reply subscriptions end with the object (engine::Ref drops them).
SettingScene::~SettingScene() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool SettingScene::init() {
    if (!ErrorHandleScene::init()) return false;
    s_pCurrent = this;
    ListenForBackKey();
    ObserveReplies();
    return true;
}

void SettingScene::ListenForBackKey() {
    m_refKeyListener = KeyListener::create();
    m_refKeyListener->onKeyReleased = [this](KeyCode eKey) {
        if (eKey == KeyCode::Back) menuCallbackQuit(this);
    };
    addKeyListener(m_refKeyListener.get());
}

// Observed from the start: offline, the member list is answered inside the request.
void SettingScene::ObserveReplies() {
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, kListReply,
                       [this](const NotificationPayload& payload) { onGetTouristInfoByClassId(payload.text()); });
    center.addObserver(this, kCodeReply,
                       [this](const NotificationPayload& payload) { onGenTouristCodeCallback(payload.text()); });
    center.addObserver(this, kSaveReply,
                       [this](const NotificationPayload& payload) { onSetTouristInfoCallback(payload.text()); });
}

bool SettingScene::SetGroupID(int nClassId, std::string strName) {
    m_nClassId = nClassId;
    m_strGroupName = std::move(strName);
    m_settings.Clear();
    RemoveGroupMenu();
    createMenu();
    showLoadingPage(true);
    if (Network* pNetwork = Network::getInstance()) pNetwork->PostGetTouristInfoByClassId1(m_nClassId, false);
    return true;
}

Node* SettingScene::GetCard(int nIndex) const {
    if (!m_pScrollMenu || !m_settings.Member(nIndex)) return nullptr;
    return m_pScrollMenu->getChildByTag(nIndex);
}

int SettingScene::MemberIndexOf(Ref* pSender) {
    auto* pNode = dynamic_cast<Node*>(pSender);
    if (!pNode) return -1;
    const int nTag = pNode->tag();
    if (nTag < kNotInUseToggleTag || nTag > kRemarkBoxTag) return -1;
    return static_cast<int>(reinterpret_cast<intptr_t>(pNode->userData()));
}

Rect SettingScene::ListRect() const {
    const Size win = WinSize();
    return Rect(0, kListBottom, win.width, win.height - kListHeightMargin);
}

bool SettingScene::IsLoading() const { return getChildByTag(kLoadingPageTag) != nullptr; }

void SettingScene::ShowAlert(const char* pszTitleKey, const char* pszMessageKey, int nTag) {
    CCAlert* pAlert =
        CCAlert::create(LocalText(pszTitleKey), LocalText(pszMessageKey), nTag, this, ALERT_TYPE_CONFIRM);
    addChild(pAlert, kAlertZOrder, nTag);
}

// ---------------------------------------------------------------- the fixed part

void SettingScene::createMenu() {
    const Size win = WinSize();
    // A second class given to the same screen rebuilds the part, not doubles it.
    removeChildByTag(kMenuTag);
    removeChildByTag(kBackgroundTag);
    AddWidthBackground(this, "bg_main.png", kBackgroundZ, kBackgroundTag);
    Menu* pMenu = Menu::create();
    AddTopBar(pMenu, win);
    AddGroupBar(pMenu, win);
    AddCountBar(pMenu, win);
    AddBottomBar(pMenu, win);
    addChild(pMenu, kMenuZOrder, kMenuTag);
    AddTouchGuard();
}

void SettingScene::AddTopBar(Menu* pMenu, Size win) {
    Node* pBar = BarOr("top_bar.png", win.width, kTopBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height);
    Label* pTitle = Label::createWithSystemFont(LocalText("rollcall_btn5"), kSystemFont, kFontSize);
    pTitle->setPosition(win.width / 2, kTopBarHeight / 2);
    pBar->addChild(pTitle);
    pMenu->addChild(pBar);

    MenuItemSprite* pBack =
        PictureItem("top_back.png", kBackButtonSize, [this](Ref* pSender) { menuCallbackQuit(pSender); });
    pBack->setPosition(35, win.height - kTopBarHeight / 2);
    pMenu->addItem(pBack);
}

void SettingScene::AddGroupBar(Menu* pMenu, Size win) {
    Node* pBar = BarOr("ms_features_top_bar.png", win.width, kGroupBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height - kTopBarHeight);
    Label* pName = Label::createWithSystemFont(ShownListText(m_strGroupName), kSystemFont, kFontSize);
    pName->setPosition(win.width / 2, kGroupBarHeight / 2);
    // A school's name and a group's together easily outrun a narrow window.
    SqueezeToWidth(pName, win.width - 2 * kGroupNameMargin);
    pBar->addChild(pName);
    pMenu->addChild(pBar);
}

void SettingScene::AddCountBar(Menu* pMenu, Size win) {
    Node* pBar = PictureOr("target_top_bar.png", kTargetBarSize);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height - kCountBarDrop);
    const Vec2 centre(pBar->contentSize().width / 2, pBar->contentSize().height / 2);
    if (Sprite* pSymbol = CreateSpriteA("ms_named_top_bar_symbol.png")) {
        pSymbol->setPosition(centre.x - kCountSymbolOffset, centre.y);
        pBar->addChild(pSymbol);
    }
    m_pCountLabel = Label::createWithSystemFont("0", kSystemFont, kCountFontSize);
    m_pCountLabel->setColor(Color3B::black());
    m_pCountLabel->setPosition(centre);
    pBar->addChild(m_pCountLabel, 1);
    pMenu->addChild(pBar);
}

void SettingScene::AddBottomBar(Menu* pMenu, Size win) {
    Node* pBar = PictureOr("target_top_bar.png", kTargetBarSize);
    pBar->setAnchorPoint(Vec2(0.5f, 0));
    pBar->setPosition(win.width / 2, 0);
    pMenu->addChild(pBar);

    const float fY = pBar->contentSize().height / 2;
    MenuItemSprite* pCode = CreatePictureButton("button_04.png", LocalText("rollcall_setting_btn1"), kFontSize,
                                                Color3B::black(), [this](Ref* p) { menuCallbackGetCode(p); });
    pCode->setPosition(win.width / 4, fY);
    pMenu->addItem(pCode);
    MenuItemSprite* pSave = CreatePictureButton("button_04.png", LocalText("rollcall_setting_btn2"), kFontSize,
                                                Color3B::black(), [this](Ref* p) { menuCallbackSave(p); });
    pSave->setPosition(win.width * 3 / 4, fY);
    pMenu->addItem(pSave);
}

// The list is clipped to its view, but its boxes would still take a tap on
// the bars over their hidden parts: such touches end here.
void SettingScene::AddTouchGuard() {
    if (m_refGuardListener) return;
    m_refGuardListener = TouchListener::create();
    m_refGuardListener->setSwallowTouches(true);
    m_refGuardListener->onTouchBegan = [this](const Touch& touch) {
        return !ListRect().containsPoint(touch.location);
    };
    Node* pGuard = Node::create();
    pGuard->addTouchListener(m_refGuardListener.get());
    addChild(pGuard, kGuardZ);
}

// ---------------------------------------------------------------- the list

void SettingScene::onGetTouristInfoByClassId(const char* pszReply) {
    if (m_settings.TakeList(pszReply, m_nClassId)) createGroupMenu();
    else ShowAlert("error_title", "offline_desc", kListAlertTag);
    dimissLoadingPage();
}

void SettingScene::createGroupMenu() {
    RemoveGroupMenu();
    if (m_pCountLabel) m_pCountLabel->setString(int2str(static_cast<int>(m_settings.Count())));
    const Size win = WinSize();
    const float fHeight = kCardSpacing * static_cast<float>(m_settings.Count());
    // A plain layer draws nothing and claims no touch, so drags reach the
    // scroll view.
    m_pListLayer = Layer::create();
    m_pListLayer->setContentSize(Size(win.width, fHeight));
    m_pScrollMenu = ScrollMenu::create();
    m_pListLayer->addChild(m_pScrollMenu, 0, kScrollMenuTag);

    const Rect list = ListRect();
    ScrollRows* pRows = ScrollRows::create(list.size, m_pListLayer);
    m_pScrollView = pRows;
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    m_pScrollView->setPosition(list.origin);
    m_pScrollView->setContentOffset(Vec2(0, list.size.height - fHeight));
    addChild(m_pScrollView, kListZ, kScrollViewTag);
    m_pScrollMenu->setScollViewRect(list);
    // Only the cards in view and near it exist; a card comes back from the
    // member's record, which holds every edit, when it is scrolled to again.
    pRows->SetRows(m_settings.Count(), kCardSpacing, kFirstCardInset,
                   [this](size_t nIndex, float fY) { return DrawCard(static_cast<int>(nIndex), fY); });
}

// A second list replaces the first rather than adding a copy below it.
void SettingScene::RemoveGroupMenu() {
    if (m_pScrollView) m_pScrollView->removeFromParent();
    m_pScrollView = nullptr;
    m_pListLayer = nullptr;
    m_pScrollMenu = nullptr;
}

Node* SettingScene::DrawCard(int nIndex, float fY) {
    const stSettingUserInfo& member = *m_settings.Member(nIndex);
    MenuItemSprite* pCard = MenuItemSprite::create(PictureOr("KT_edit_box.png", kCardSize), nullptr, nullptr);
    pCard->setAnchorPoint(Vec2(0.5f, 1));
    pCard->setPosition(WinSize().width / 2, fY);
    pCard->setTag(nIndex);
    const Size card = pCard->contentSize();

    AddToggles(pCard, nIndex);
    Label* pDeviceId = Label::createWithSystemFont(ShownText(member.m_strDeviceID), kSystemFont, kFontSize);
    pDeviceId->setColor(Color3B::black());
    pDeviceId->setAnchorPoint(Vec2(0, 1));
    pDeviceId->setPosition(kDeviceIdX, card.height - kDeviceIdDrop);
    SqueezeToWidth(pDeviceId, kDeviceIdWidth);
    pCard->addChild(pDeviceId, 1);
    AddBoxes(pCard, nIndex);
    Label* pCode = Label::createWithSystemFont("", kSystemFont, kCodeFontSize);
    pCode->setAnchorPoint(Vec2(1, 0.5f));
    pCode->setPosition(card.width - kCodeRightInset, card.height - kCodeDrop);
    pCard->addChild(pCode, 1, kCodeLabelTag);

    m_pScrollMenu->addItem(pCard);
    ShowMember(nIndex);
    return pCard;
}

// The toggles sit in a menu of the card's own that, like the list's, only
// answers taps inside the list's visible area.
void SettingScene::AddToggles(Node* pCard, int nIndex) {
    const float fHeight = pCard->contentSize().height;
    ScrollMenu* pMenu = ScrollMenu::create();
    pMenu->setScollViewRect(ListRect());
    struct Toggle {
        const char* pszPicture;
        Size fallback;
        int nTag;
        Vec2 place;
        void (SettingScene::*pCallback)(Ref*);
    };
    const Toggle kToggles[] = {
        {"trick_box_03_on.png", kToggleSize, kNotInUseToggleTag, {kUseToggleX, fHeight - kUseToggleDrop},
         &SettingScene::menuCallbackNoUse},
        {"trick_box_03_off.png", kToggleSize, kInUseToggleTag, {kUseToggleX, fHeight - kUseToggleDrop},
         &SettingScene::menuCallbackUse},
        {"KT_edit_m.png", kGenderToggleSize, kMaleToggleTag, {kGenderToggleX, fHeight - kGenderToggleDrop},
         &SettingScene::menuCallbackWoman},
        {"KT_edit_f.png", kGenderToggleSize, kFemaleToggleTag, {kGenderToggleX, fHeight - kGenderToggleDrop},
         &SettingScene::menuCallbackMan},
    };
    for (const Toggle& toggle : kToggles) {
        auto pCallback = toggle.pCallback;
        MenuItemSprite* pItem =
            PictureItem(toggle.pszPicture, toggle.fallback, [this, pCallback](Ref* p) { (this->*pCallback)(p); });
        pItem->setAnchorPoint(Vec2(0, 1));
        pItem->setPosition(toggle.place);
        pItem->setTag(toggle.nTag);
        SetMemberIndex(pItem, nIndex);
        pMenu->addItem(pItem);
    }
    pCard->addChild(pMenu, 2, kCardMenuTag);
}

void SettingScene::AddBoxes(Node* pCard, int nIndex) {
    const float fHeight = pCard->contentSize().height;
    EditBox* pName = CreateBox(kNameBoxSize, "info_setting_name", kNameBoxTag, nIndex);
    pName->setPosition(kNameBoxX, fHeight - kNameBoxDrop);
    pCard->addChild(pName, 1, kNameBoxTag);
    EditBox* pRemark = CreateBox(kRemarkBoxSize, "info_setting_remark", kRemarkBoxTag, nIndex);
    pRemark->setPosition(kRemarkBoxX, fHeight - kRemarkBoxDrop);
    pCard->addChild(pRemark, 1, kRemarkBoxTag);
}

EditBox* SettingScene::CreateBox(Size size, const char* pszPlaceHolderKey, int nTag, int nIndex) {
    EditBox* pBox = EditBox::create(size, Create9Box("input_box_02.png", size.width, size.height));
    pBox->setFontName(kSystemFont);
    pBox->setFontSize(kFontSize);
    pBox->setFontColor(Color3B::black());
    pBox->setPlaceHolder(LocalText(pszPlaceHolderKey));
    pBox->setPlaceholderFontColor(Color3B::white());
    pBox->setPlaceholderFontSize(kFontSize);
    pBox->setMaxLength(kBoxMaxChars);
    pBox->setInputFlag(EditBoxInputFlag::InitialCapsWord);
    pBox->setInputMode(EditBoxInputMode::SingleLine);
    pBox->setDelegate(this);
    pBox->setTag(nTag);
    SetMemberIndex(pBox, nIndex);
    return pBox;
}

// ---------------------------------------------------------------- a card's state

namespace {

void ShowBoxText(Node* pNode, const CardBoxText& box) {
    auto* pBox = dynamic_cast<EditBox*>(pNode);
    if (!pBox) return;
    pBox->setEnabled(!box.bGreyed);
    pBox->setFontColor(box.bGreyed ? Color3B::gray() : Color3B::black());
    pBox->setText(box.strText);
}

void ShowItem(Node* pMenu, int nTag, bool bShow) {
    if (Node* pItem = pMenu ? pMenu->getChildByTag(nTag) : nullptr) pItem->setVisible(bShow);
}

}  // namespace

void SettingScene::ShowMember(int nIndex) {
    Node* pCard = GetCard(nIndex);
    if (!pCard) return;
    const stSettingUserInfo& member = *m_settings.Member(nIndex);
    const bool bInUse = IsInUse(member);
    Node* pMenu = pCard->getChildByTag(kCardMenuTag);
    ShowItem(pMenu, kNotInUseToggleTag, bInUse);
    ShowItem(pMenu, kInUseToggleTag, !bInUse);
    ShowItem(pMenu, kMaleToggleTag, member.m_nGender == 1);
    ShowItem(pMenu, kFemaleToggleTag, member.m_nGender != 1);
    ShowBoxText(pCard->getChildByTag(kNameBoxTag), NameBoxText(member));
    ShowBoxText(pCard->getChildByTag(kRemarkBoxTag), RemarkBoxText(member));
    ShowCode(nIndex);
}

void SettingScene::ShowCode(int nIndex) {
    Node* pCard = GetCard(nIndex);
    const stSettingUserInfo* pMember = m_settings.Member(nIndex);
    if (!pCard || !pMember) return;
    if (auto* pLabel = dynamic_cast<Label*>(pCard->getChildByTag(kCodeLabelTag)))
        pLabel->setString(CodeLabelText(*pMember));
}

// ---------------------------------------------------------------- toggles and boxes

void SettingScene::menuCallbackNoUse(Ref* pSender) {
    const int nIndex = MemberIndexOf(pSender);
    if (m_settings.SetInUse(nIndex, false)) ShowMember(nIndex);
}

void SettingScene::menuCallbackUse(Ref* pSender) {
    const int nIndex = MemberIndexOf(pSender);
    if (m_settings.SetInUse(nIndex, true)) ShowMember(nIndex);
}

void SettingScene::menuCallbackWoman(Ref* pSender) {
    const int nIndex = MemberIndexOf(pSender);
    if (m_settings.SetGender(nIndex, 0)) ShowMember(nIndex);
}

void SettingScene::menuCallbackMan(Ref* pSender) {
    const int nIndex = MemberIndexOf(pSender);
    if (m_settings.SetGender(nIndex, 1)) ShowMember(nIndex);
}

// Only what the teacher types comes here: texts the screen sets do not.
void SettingScene::editBoxTextChanged(EditBox* pBox, const std::string& strText) {
    const int nIndex = MemberIndexOf(pBox);
    if (pBox->tag() == kNameBoxTag) m_settings.SetName(nIndex, strText);
    else if (pBox->tag() == kRemarkBoxTag) m_settings.SetRemark(nIndex, strText);
}

void SettingScene::editBoxReturn(EditBox* /*pBox*/) {}

// ---------------------------------------------------------------- codes

void SettingScene::menuCallbackGetCode(Ref* /*pSender*/) {
    // The buttons stand above the loading page, which shows while a request waits.
    Network* pNetwork = Network::getInstance();
    if (!m_settings.MayAsk(IsLoading()) || !pNetwork) return;
    showLoadingPage(true);
    pNetwork->PostGenTouristCode(m_settings.UserIds());
}

void SettingScene::onGenTouristCodeCallback(const char* pszReply) {
    std::vector<int> vecChanged;
    if (m_settings.TakeCodes(pszReply, vecChanged)) {
        for (int nIndex : vecChanged) ShowCode(nIndex);
        ShowAlert("dlg_def_title", "rollcall_getcode_success", kCodeAlertTag);
    } else {
        ShowAlert("error_title", "offline_desc", kCodeAlertTag);
    }
    dimissLoadingPage();
}

// ---------------------------------------------------------------- saving

void SettingScene::menuCallbackSave(Ref* /*pSender*/) {
    Network* pNetwork = Network::getInstance();
    if (!m_settings.MayAsk(IsLoading()) || !pNetwork) return;
    showLoadingPage(true);
    // The notice tells the roll-call screen of a save the server took, also
    // when its reply comes after this screen has gone; it waits from before
    // the request, which might be answered at once.
    TouristSaveNotice::Share()->ExpectReply();
    pNetwork->PostSetTouristInfo(m_settings.GetMembers());
}

// A failed save leaves every change on the screen for another try.
void SettingScene::onSetTouristInfoCallback(const char* pszReply) {
    if (TouristSettings::IsSaved(pszReply))
        ShowAlert("dlg_def_title", "rollcall_submit_success", kSaveAlertTag);
    else
        ShowAlert("dlg_def_title", "rollcall_submit_failed", kSaveAlertTag);
    dimissLoadingPage();
}

// ---------------------------------------------------------------- leaving

void SettingScene::menuCallbackQuit(Ref* /*pSender*/) {
    // A second press in the same frame would otherwise pop the screen below.
    if (Director::instance().topScene() != this) return;
    Director::instance().popScene();
}
