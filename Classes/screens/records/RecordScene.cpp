/*
 * Draws the attendance records screen in three views and hands taps, keys and replies to the
 * RecordModel it owns. init builds the parts that stay (bars, labels, date box), subscribes to the
 * replies and asks for the first counts. The model answers a reply or a tap by calling back into
 * DrawView, which removes the old view's nodes and builds the new view from the model's lists.
 * List items carry their row index as tag, and the tap handlers give that index back to the model.
 * The view builders share the pointers to the current list layer, scroll view and menu.
 */
#include "screens/records/RecordScene.h"

#include <algorithm>
#include <string>

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/base/Clock.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

// Set by init and cleared by the destructor of the same scene; null while no scene holds it. It
// does not keep the scene alive.
RecordScene* s_pCurrent = nullptr;

// The observers hear a reply only if these two equal the names under which the replies are posted.
constexpr const char* kCountsNotification = "PostGetTouristCheckInList";
constexpr const char* kRollCallsNotification = "PostGetTouristCheckInDetail";

// Drawing order on the screen.
constexpr int kBackgroundZ = 0;
constexpr int kViewsZ = 1;
// Bars, labels and the date box stand one level above the views, so list rows that scroll up pass
// beneath them.
constexpr int kBarsZ = 2;

constexpr float kFontSize = 30;
constexpr float kTopBarHeight = 72;
constexpr float kSchoolBarHeight = 49;
// Below the school bar: the title and the date of views 1 and 2.
constexpr float kTitleDrop = 25;
// Both drops count from the lower edge of the school bar, 72 + 49 = 121 under the window's top, so
// the title's centre lies 146 and the date's 191 under it.
constexpr float kDateDrop = 70;
constexpr float kDropListDrop = 200;
// Views 0 and 1: the list stands 5 points above the bottom and leaves the
// top 210 points to the bars, the labels and the date box.
constexpr float kListBottom = 5;
// Taken off the window height to get the list's height. In a window 960 high the list is 750 high
// and, standing on 5, ends at 755, which is 5 points under the date box's lower edge at 760.
constexpr float kListTopMargin = 210;
constexpr float kFirstItemInset = 10;
// From the top of one row to the top of the next: an item 66 high leaves 9 points between rows.
constexpr float kClassSpacing = 75;
// An item 64 high with its location bar of 50 hanging under it takes 114, which leaves 11 points
// to the next row.
constexpr float kRollCallSpacing = 125;
// Texts on an item keep this far from its ends.
constexpr float kTextInset = 30;
// From the bar's right end to the marker's centre: x = 470 on a bar 600 wide.
constexpr float kMarkerFromRight = 130;
// Room kept between two texts that share an item.
constexpr float kTextGap = 20;
// View 2: the roll call's two bars, then the member grid under them.
constexpr float kRollCallBarDrop = 215;
// The pieces of view 2 are stacked by these drops: a roll-call bar 64 high at 215 ends at 279, the
// location bar follows at 280 and ends at 330, and the grid's view starts at 340. A taller bar
// picture needs larger drops below it.
constexpr float kLocationBarDrop = 280;
constexpr float kMemberListTopMargin = 340;
// The member grid's pieces.
constexpr float kHeaderWidthShare = 0.96f;
constexpr float kHeaderHeight = 55;
constexpr float kHeaderX = 20;
constexpr float kHeaderTitleX = 80;
constexpr float kHeaderCountInset = 20;
constexpr float kAvatarSize = 128;
// From the cell's centre down to the top of the name. Half of a cell 140 high is 70, so the name
// begins 2 points above the cell's lower edge.
constexpr float kNameDrop = 68;
constexpr float kNameFontSize = 24;
constexpr float kNameMaxWidth = 150;
constexpr float kWrappedNameFontSize = 20;
constexpr Size kWrappedNameBox{150, 80};
// Sizes that a missing picture's place keeps, so the layout still holds.
constexpr Size kBackButtonSize{60, 60};
constexpr Size kDropListSize{420, 54};
constexpr Size kClassItemSize{600, 66};
constexpr Size kRollCallItemSize{600, 64};
constexpr Size kLocationBarSize{600, 50};
constexpr Size kMarkerSize{36, 36};
constexpr Size kCellSize{140, 140};

Size WinSize() { return Director::instance().winSize(); }

// Texts from a reply can be of any length; what a label shows is cut as the
// group selection cuts its names, so no text picture grows past reason.
Label* TextLabel(const std::string& strText, float fFontSize, Color3B color) {
    Label* pLabel = Label::createWithSystemFont(ShownListText(strText), kSystemFont, fFontSize);
    pLabel->setColor(color);
    return pLabel;
}

// Callers get the width by subtraction, which can reach zero or less on a narrow bar or beside a
// long text. The floor of 20 keeps the width handed on positive.
void Squeeze(Label* pLabel, float fMaxWidth) { SqueezeToWidth(pLabel, std::max(fMaxWidth, kTextGap)); }

// contentSize leaves the node's own scale out, so a squeezed label's real width is the product of
// the two.
float ShownWidth(const Label* pLabel) { return pLabel->contentSize().width * pLabel->scaleX(); }

// Handler, time, red marker for a waiting roll call, result: the same on a
// roll-call item and on view 2's bar.
void DecorateRollCallBar(Node* pBar, const stRollcallDetailData& rollCall) {
    const Size size = pBar->contentSize();
    const float fMiddle = size.height / 2;
    Label* pTime = TextLabel(rollCall.m_strTime, kFontSize, Color3B::black());
    pTime->setPosition(size.width / 2, fMiddle);
    // The time is squeezed first because the room at its sides is worked out from its shown width.
    // On a bar 600 wide a long time keeps 300, which leaves (600 - 300) / 2 - 30 - 20 = 100 for
    // each side text.
    Squeeze(pTime, size.width / 2);
    pBar->addChild(pTime, 1, RecordScene::kCountLabelTag);
    // The handler and the result each keep to their side of the time.
    const float fSide = (size.width - ShownWidth(pTime)) / 2 - kTextInset - kTextGap;
    Label* pHandler = TextLabel(rollCall.m_strHandler, kFontSize, Color3B::black());
    pHandler->setAnchorPoint(Vec2(0, 0.5f));
    pHandler->setPosition(kTextInset, fMiddle);
    Squeeze(pHandler, fSide);
    pBar->addChild(pHandler, 1, RecordScene::kNameLabelTag);
    // ReadRollCall gives the server's roll calls the mark 1, so they get no marker.
    if (rollCall.m_nId == 0) {
        Node* pMarker = PictureOr("KT_edit_box_red.png", kMarkerSize);
        pMarker->setAnchorPoint(Vec2(0.5f, 0.5f));
        pMarker->setPosition(size.width - kMarkerFromRight, fMiddle);
        pBar->addChild(pMarker, 1, RecordScene::kWaitingMarkerTag);
    }
    Label* pResult = TextLabel(rollCall.m_strResult, kFontSize, Color3B::black());
    pResult->setAnchorPoint(Vec2(1, 0.5f));
    pResult->setPosition(size.width - kTextInset, fMiddle);
    Squeeze(pResult, fSide);
    // Level 2 puts the result over the marker where they meet. On a bar 600 wide the text ends at
    // 570 and a marker 36 wide ends at 488, so a result wider than 82 points reaches it.
    pBar->addChild(pResult, 2, RecordScene::kResultLabelTag);
}

// "top_bar_low_04.png" with the location in white.
Node* MakeLocationBar(const std::string& strLocation) {
    Node* pBar = PictureOr("top_bar_low_04.png", kLocationBarSize);
    const Size size = pBar->contentSize();
    Label* pLocation = TextLabel(strLocation, kFontSize, Color3B::white());
    pLocation->setAnchorPoint(Vec2(0, 0.5f));
    pLocation->setPosition(kTextInset, size.height / 2);
    Squeeze(pLocation, size.width - 2 * kTextInset);
    pBar->addChild(pLocation);
    return pBar;
}

// A name wider than a cell's caption is set smaller, wrapped in a box.
Label* MemberNameLabel(const std::string& strName) {
    Label* pName = TextLabel(strName, kNameFontSize, Color3B::black());
    // The first label serves as the measure: up to 150 points wide at size 24 it is used as it is,
    // otherwise a second label of size 20 takes its place.
    if (pName->contentSize().width <= kNameMaxWidth) return pName;
    pName = Label::createWithSystemFont(ShownListText(strName), kSystemFont, kWrappedNameFontSize, kWrappedNameBox,
                                        TextHAlignment::Center);
    pName->setColor(Color3B::black());
    return pName;
}

// "ZMQT_01_m.png" for gender 1, else "ZMQT_01_f.png", centred on the cell.
void AddAvatar(Node* pCell, int nGender) {
    Sprite* pAvatar = CreateSpriteA(nGender == 1 ? "ZMQT_01_m.png" : "ZMQT_01_f.png");
    // A missing picture leaves the cell without an avatar; the cell and its name are still drawn.
    if (!pAvatar) return;
    const Size picture = pAvatar->contentSize();
    // Each axis has its own scale, so the picture fills 128 by 128 whatever its shape: 256 by 64
    // gives 0.5 and 2. The test keeps a picture without size from causing a division by zero.
    if (picture.width > 0 && picture.height > 0)
        pAvatar->setScale(kAvatarSize / picture.width, kAvatarSize / picture.height);
    pAvatar->setPosition(pCell->contentSize().width / 2, pCell->contentSize().height / 2);
    pCell->addChild(pAvatar);
}

}  // namespace

RecordScene* RecordScene::create() { return Factory::make<RecordScene>(); }

RecordScene* RecordScene::getInstance() { return s_pCurrent; }

// The reply subscriptions end with the object (engine::Ref drops them).
RecordScene::~RecordScene() {
    // Another scene's init may have taken the pointer over in the meantime; then it must stay.
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool RecordScene::init() {
    if (!ErrorHandleScene::init()) return false;
    s_pCurrent = this;
    // Made before createBg, because AddDropList already sets the model's date.
    m_pModel = std::make_unique<RecordModel>(this);
    ListenForBackKey();
    createBg();
    // An offline answer comes from the cache inside the request, so the
    // observers must be in place before the first one.
    ObserveReplies();
    // Comes last: an answer that arrives inside this call draws view 0 at once, and that needs the
    // labels and the date box.
    loadClassRollCallStatList();
    return true;
}

void RecordScene::ListenForBackKey() {
    m_refKeyListener = KeyListener::create();
    // Acts when the key is let go and takes the same path as the back button, so both always do
    // the same.
    m_refKeyListener->onKeyReleased = [this](KeyCode eKey) {
        if (eKey == KeyCode::Back) menuCallbackQuit(this);
    };
    addKeyListener(m_refKeyListener.get());
}

void RecordScene::ObserveReplies() {
    NotificationCenter& center = NotificationCenter::instance();
    // The text can be null when the notification carries none; it is passed on as it is, and the
    // model decides what that means.
    center.addObserver(this, kCountsNotification,
                       [this](const NotificationPayload& payload) { onClassRollCallStatListCallback(payload.text()); });
    center.addObserver(this, kRollCallsNotification,
                       [this](const NotificationPayload& payload) { onClassRollCallListCallback(payload.text()); });
}

// ---------------------------------------------------------------- the fixed part

void RecordScene::createBg() {
    AddWidthBackground(this, "bg_main.png", kBackgroundZ);
    AddTopMenu();
    AddSchoolBar();
    AddViewLabels();
    AddDropList();
    // The screen opens as view 0: a first reply that cannot be read never
    // draws view 0, and the labels of views 1 and 2 must not stand over the
    // date box meanwhile.
    ShowHeadings(false);
}

void RecordScene::AddTopMenu() {
    const Size win = WinSize();
    Node* pBar = BarOr("top_bar.png", win.width, kTopBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height);
    Label* pTitle = Label::createWithSystemFont(LocalText("rollcall_btn2"), kSystemFont, kFontSize);
    pTitle->setPosition(win.width / 2, kTopBarHeight / 2);
    pBar->addChild(pTitle);

    MenuItemSprite* pBack = MenuItemSprite::create(PictureOr("top_back.png", kBackButtonSize), nullptr,
                                                   [this](Ref* pSender) { menuCallbackQuit(pSender); });
    pBack->setPosition(35, win.height - kTopBarHeight / 2);

    Menu* pMenu = Menu::create();
    // The bar is a plain child of the menu; the back button alone is added as an item.
    pMenu->addChild(pBar);
    pMenu->addItem(pBack);
    addChild(pMenu, kBarsZ, kTopMenuTag);
}

void RecordScene::AddSchoolBar() {
    const Size win = WinSize();
    Node* pBar = BarOr("ms_features_top_bar.png", win.width, kSchoolBarHeight);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    // The anchor is the bar's top edge, which is set against the lower edge of the top bar.
    pBar->setPosition(win.width / 2, win.height - kTopBarHeight);
    Label* pSchool = TextLabel(GameData::Share()->m_PlayerInfo.m_strSchoolName, kFontSize, Color3B::white());
    pSchool->setPosition(win.width / 2, kSchoolBarHeight / 2);
    Squeeze(pSchool, win.width - 2 * kTextGap);
    pBar->addChild(pSchool);
    addChild(pBar, kBarsZ);
}

void RecordScene::AddViewLabels() {
    const Size win = WinSize();
    const float fUnderSchoolBar = win.height - kTopBarHeight - kSchoolBarHeight;
    const std::string strTitle =
        RecordTitleText(LocalText("rollcall_title"), GameData::Share()->m_PlayerInfo.m_strName);
    m_pTitleLabel = TextLabel(strTitle, kFontSize, Color3B::black());
    m_pTitleLabel->setPosition(win.width / 2, fUnderSchoolBar - kTitleDrop);
    Squeeze(m_pTitleLabel, win.width - 2 * kTextGap);
    addChild(m_pTitleLabel, kBarsZ);
    // Empty until createGroupMenu1 gives it the date.
    m_pDateLabel = TextLabel("", kFontSize, Color3B::black());
    m_pDateLabel->setPosition(win.width / 2, fUnderSchoolBar - kDateDrop);
    addChild(m_pDateLabel, kBarsZ);
}

// The box is placed by its lower left corner, as a layer is: its bottom edge
// lies 200 points below the top, between the school bar and the list.
void RecordScene::AddDropList() {
    const Size win = WinSize();
    Label* pBoxLabel = Label::createWithSystemFont("", kSystemFont, kFontSize);
    pBoxLabel->setColor(Color3B::black());
    // Without the picture the box is built from a fixed size, so a date can still be chosen.
    if (Sprite* pBackground = CreateSpriteA("target_panel_select_bar01.png"))
        m_pDropList = DropDownList::create(pBoxLabel, pBackground);
    else
        m_pDropList = DropDownList::create(pBoxLabel, kDropListSize);
    for (const std::string& strDate : RecordDates(Clock::nowSeconds())) {
        Label* pItem = Label::createWithSystemFont(strDate, kSystemFont, kFontSize);
        pItem->setColor(Color3B::black());
        m_pDropList->addLabel(pItem);
    }
    // The dates were added newest first, so index 0 is today.
    m_pDropList->setSelectedIndex(0);
    // Read back from the box, so the first request asks for exactly the date the box shows.
    m_pModel->SetDate(m_pDropList->getString());
    m_pDropList->setOnSelectedListener([this](DropDownList* pList) { menuCallbackOnDropListSelect(pList); });
    m_pDropList->setOnOpenListener([this](DropDownList* pList) { menuCallbackOnDropListOpen(pList); });
    m_pDropList->setOnCloseListener([this](DropDownList* pList) { menuCallbackOnDropListClose(pList); });
    // Centres the box by its real width, which depends on the picture: 420 wide in a window of 640
    // gives x = 110.
    m_pDropList->setPosition((win.width - m_pDropList->contentSize().width) / 2, win.height - kDropListDrop);
    addChild(m_pDropList, kBarsZ);
}

// ---------------------------------------------------------------- loading

void RecordScene::loadClassRollCallStatList() { m_pModel->LoadCounts(); }

void RecordScene::onClassRollCallStatListCallback(const char* pszReply) { m_pModel->OnCountsReply(pszReply); }

void RecordScene::loadClassRollCallList() { m_pModel->LoadRollCalls(); }

void RecordScene::onClassRollCallListCallback(const char* pszReply) { m_pModel->OnRollCallsReply(pszReply); }

// ---------------------------------------------------------------- RecordModelOwner

void RecordScene::ShowLoading() { showLoadingPage(true); }

void RecordScene::HideLoading() { dimissLoadingPage(); }

// The key is looked up for the message text, so it must not be null. One tag serves both as the
// alert's own and as its tag among the scene's children.
void RecordScene::ShowAlert(const char* pszMessageKey) {
    CCAlert* pAlert =
        CCAlert::create(LocalText("error_title"), LocalText(pszMessageKey), kRecordAlertTag, this, ALERT_TYPE_CONFIRM);
    addChild(pAlert, g_ErrorHandleZOreder, kRecordAlertTag);
}

void RecordScene::DrawView(int nView) {
    switch (nView) {
        case RECORD_VIEW_CLASSES: return createGroupMenu1();
        case RECORD_VIEW_ROLLCALLS: return createGroupMenu2();
        case RECORD_VIEW_MEMBERS: return createGroupMenu3();
        // A number that stands for no view leaves the screen as it is.
        default: return;
    }
}

void RecordScene::CloseScreen() {
    // A second press in the same frame would otherwise pop the screen below.
    if (Director::instance().topScene() != this) return;
    Director::instance().popScene();
}

// ---------------------------------------------------------------- the views

void RecordScene::RemoveViews() {
    // Walks the tag values themselves, so the top nodes of all three views need tags inside this
    // range; a new node tagged outside it would stay on the screen. The inner loop repeats because
    // one removal takes a single child.
    for (int nTag = kClassListTag; nTag <= kRollCallBarTag; ++nTag)
        while (getChildByTag(nTag)) removeChildByTag(nTag);
    // These led into the nodes just removed. UpdateClientData tests m_pListLayer before it draws,
    // so it does nothing while no list is up.
    m_pListLayer = nullptr;
    m_pScrollView = nullptr;
    m_pScrollMenu = nullptr;
}

void RecordScene::ShowHeadings(bool bViewLabels) {
    // The labels and the date box lie in the same strip above the list, so one group is hidden
    // whenever the other shows.
    m_pTitleLabel->setVisible(bViewLabels);
    m_pDateLabel->setVisible(bViewLabels);
    m_pDropList->setVisible(!bViewLabels);
}

void RecordScene::MakeList(int nTag, size_t nRows, float fPitch, ScrollRows::RowMaker make) {
    // Covers all rows, whether their items exist yet or not, so the whole list can be scrolled
    // from the start.
    const float fHeight = fPitch * static_cast<float>(nRows);
    const Size win = WinSize();
    // A plain layer draws nothing and claims no touch, so drags reach the
    // scroll view.
    m_pListLayer = Layer::create();
    m_pListLayer->setContentSize(Size(win.width, fHeight));
    // Must be in place before SetRows is called, because the row makers add their items to
    // m_pScrollMenu.
    m_pScrollMenu = ScrollMenu::create();
    m_pListLayer->addChild(m_pScrollMenu);
    const Size view(win.width, win.height - kListTopMargin);
    ScrollRows* pRows = ScrollRows::create(view, m_pListLayer);
    m_pScrollView = pRows;
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    m_pScrollView->setPosition(0, kListBottom);
    // y grows upwards, so this offset brings the top of the content to the top of the view. Twelve
    // rows of 75 take 900; in a view 750 high the offset is -150. Three rows take 225 and the
    // offset is 525, so a short list also starts at the top.
    m_pScrollView->setContentOffset(Vec2(0, view.height - fHeight));
    // Repeats the scroll view's place and size in the scene; the two must be changed together.
    m_pScrollMenu->setScollViewRect(Rect(0, kListBottom, view.width, view.height));
    addChild(m_pScrollView, kViewsZ, nTag);
    // Only the items in view and near it exist; the others are drawn from
    // the model as the list scrolls to them.
    pRows->SetRows(nRows, fPitch, kFirstItemInset, std::move(make));
}

void RecordScene::createGroupMenu1() {
    RemoveViews();
    ShowHeadings(false);
    // The label is hidden in this view but filled here for views 1 and 2. The date box shows only
    // in view 0, so the date cannot be picked anew while the label is visible.
    m_pDateLabel->setString(m_pModel->GetDate());
    const stClassRollCallStatList& vecCounts = m_pModel->GetCounts();
    // The row maker is used after this function has returned, so it captures the scene and reads
    // the counts from the model anew for each row.
    MakeList(kClassListTag, vecCounts.size(), kClassSpacing,
             [this](size_t nIndex, float fY) { return DrawClassItem(nIndex, fY); });
}

Node* RecordScene::DrawClassItem(size_t nIndex, float fY) {
    const stClassRollCallStatData& stat = *m_pModel->GetCounts()[nIndex];
    MenuItemSprite* pItem = MenuItemSprite::create(PictureOr("class_select.png", kClassItemSize), nullptr,
                                                   [this](Ref* pSender) { menuCallbackDetail1(pSender); });
    pItem->setAnchorPoint(Vec2(0.5f, 1));
    pItem->setPosition(WinSize().width / 2, fY);
    // menuCallbackDetail1 hands this tag to the model as the index of the class, so it must match
    // the position in GetCounts.
    pItem->setTag(static_cast<int>(nIndex));
    const Size size = pItem->contentSize();
    Label* pCount = Label::createWithSystemFont(RecordCountText(LocalText("rollcall_count_title"), stat.m_nCount),
                                                kSystemFont, kFontSize);
    pCount->setColor(Color3B::black());
    pCount->setAnchorPoint(Vec2(1, 0.5f));
    pCount->setPosition(size.width - kTextInset, size.height / 2);
    pItem->addChild(pCount, 1, kCountLabelTag);
    Label* pName = TextLabel(stat.m_strClassName, kFontSize, Color3B::black());
    pName->setAnchorPoint(Vec2(0, 0.5f));
    pName->setPosition(kTextInset, size.height / 2);
    // The count is never squeezed; the name gets what it leaves. On an item 600 wide with a count
    // of 120 that is 600 - 60 - 120 - 20 = 400.
    Squeeze(pName, size.width - 2 * kTextInset - ShownWidth(pCount) - kTextGap);
    pItem->addChild(pName, 1, kNameLabelTag);
    m_pScrollMenu->addItem(pItem);
    return pItem;
}

void RecordScene::createGroupMenu2() {
    RemoveViews();
    ShowHeadings(true);
    const stRollcallDetailList& vecRollCalls = m_pModel->GetRollCalls();
    MakeList(kRollCallListTag, vecRollCalls.size(), kRollCallSpacing,
             [this](size_t nIndex, float fY) { return DrawRollCallItem(nIndex, fY); });
}

Node* RecordScene::DrawRollCallItem(size_t nIndex, float fY) {
    const stRollcallDetailData& rollCall = *m_pModel->GetRollCalls()[nIndex];
    MenuItemSprite* pItem = MenuItemSprite::create(PictureOr("target_top_bar.png", kRollCallItemSize), nullptr,
                                                   [this](Ref* pSender) { menuCallbackDetail2(pSender); });
    pItem->setAnchorPoint(Vec2(0.5f, 1));
    pItem->setPosition(WinSize().width / 2, fY);
    pItem->setTag(static_cast<int>(nIndex));
    DecorateRollCallBar(pItem, rollCall);
    Node* pLocationBar = MakeLocationBar(rollCall.m_strLocation);
    pLocationBar->setAnchorPoint(Vec2(0.5f, 1));
    // Hangs from the item's lower edge, outside the item's own height. As a child it moves with
    // the item when the list scrolls, and the row pitch has to leave room for it.
    pLocationBar->setPosition(pItem->contentSize().width / 2, 0);
    pItem->addChild(pLocationBar, 0, kLocationItemBarTag);
    m_pScrollMenu->addItem(pItem);
    return pItem;
}

void RecordScene::createGroupMenu3() {
    const stRollcallDetailData* pRollCall = m_pModel->GetChosenRollCall();
    // Tested before RemoveViews, so without a chosen roll call the view that is up stays whole.
    if (!pRollCall) return;
    RemoveViews();
    ShowHeadings(true);
    const Size win = WinSize();
    Node* pBar = PictureOr("target_top_bar.png", kRollCallItemSize);
    pBar->setAnchorPoint(Vec2(0.5f, 1));
    pBar->setPosition(win.width / 2, win.height - kRollCallBarDrop);
    DecorateRollCallBar(pBar, *pRollCall);
    addChild(pBar, kViewsZ, kRollCallBarTag);
    Node* pLocationBar = MakeLocationBar(pRollCall->m_strLocation);
    pLocationBar->setAnchorPoint(Vec2(0.5f, 1));
    pLocationBar->setPosition(win.width / 2, win.height - kLocationBarDrop);
    addChild(pLocationBar, kViewsZ, kLocationBarTag);

    const Size view(win.width, win.height - kMemberListTopMargin);
    m_pListLayer = Layer::create();
    // The height is not known yet; UpdateClientData sets it once the grid is laid out.
    m_pListLayer->setContentSize(Size(win.width, 0));
    m_pScrollView = ScrollView::create(view, m_pListLayer);
    m_pScrollView->setDirection(ScrollDirection::Vertical);
    m_pScrollView->setPosition(0, 0);
    addChild(m_pScrollView, kViewsZ, kMemberListTag);
    UpdateClientData();
    // Has to follow UpdateClientData, which sets the layer's height. In a window 960 high the view
    // is 620; a grid of 1000 then gives an offset of -380, with its top edge in sight.
    m_pScrollView->setContentOffset(Vec2(0, view.height - m_pListLayer->contentSize().height));
}

// ---------------------------------------------------------------- the member grid

void RecordScene::UpdateClientData() {
    const stRollcallDetailData* pRollCall = m_pModel->GetChosenRollCall();
    if (!pRollCall || !m_pListLayer) return;
    const Size win = WinSize();
    // Takes away the grid of an earlier call, so drawing again on the same layer does not stack a
    // second one over it.
    m_pListLayer->removeChildByTag(kMemberMenuTag);
    m_pScrollMenu = ScrollMenu::create();
    m_pScrollMenu->setScollViewRect(Rect(0, 0, win.width, win.height - kMemberListTopMargin));
    m_pScrollMenu->setPosition(0, 0);
    m_pListLayer->addChild(m_pScrollMenu, 0, kMemberMenuTag);

    // Laid out from the sizes of the same two lists that DrawClients walks, so there is one cell
    // position for each member.
    const MemberGridLayout grid =
        LayOutMemberGrid(win.width, pRollCall->m_vecAbsent.size(), pRollCall->m_vecPresent.size());
    AddGridHeader(m_pScrollMenu, "ms_named_type_bar01.png", grid.m_fAbsentHeaderY, "rollcall_no_attend",
                  pRollCall->m_vecAbsent.size());
    DrawClients(grid.m_vecAbsent, "ms_named_edge01.png", m_pScrollMenu, false);
    AddGridHeader(m_pScrollMenu, "ms_named_type_bar02.png", grid.m_fPresentHeaderY, "rollcall_attend",
                  pRollCall->m_vecPresent.size());
    DrawClients(grid.m_vecPresent, "ms_named_edge02.png", m_pScrollMenu, true);

    // Everything was placed below the menu's origin: lift it into the layer.
    m_pScrollMenu->setPosition(0, grid.m_fHeight);
    // The layer is as high as the lift, so the grid's top edge meets the layer's top: the absent
    // header, laid out at -30, ends up 30 points under it.
    m_pListLayer->setContentSize(Size(win.width, grid.m_fHeight));
}

void RecordScene::AddGridHeader(Node* pParent, const char* pszPicture, float fY, const char* pszTitleKey,
                                size_t nCount) {
    // In a window 640 wide the header is 614.4 wide and, starting at x = 20, ends at 634.4.
    Node* pHeader = BarOr(pszPicture, kHeaderWidthShare * WinSize().width, kHeaderHeight);
    pHeader->setAnchorPoint(Vec2(0, 0.5f));
    pHeader->setPosition(kHeaderX, fY);
    const Size size = pHeader->contentSize();
    // The text begins where the header's picture leaves room after its sign.
    Label* pTitle = Label::createWithSystemFont(LocalText(pszTitleKey), kSystemFont, kFontSize);
    pTitle->setAnchorPoint(Vec2(0, 0.5f));
    pTitle->setPosition(kHeaderTitleX, size.height / 2);
    pHeader->addChild(pTitle);
    Label* pCount = Label::createWithSystemFont(std::to_string(nCount), kSystemFont, kFontSize);
    pCount->setAnchorPoint(Vec2(1, 0.5f));
    pCount->setPosition(size.width - kHeaderCountInset, size.height / 2);
    pHeader->addChild(pCount);
    pParent->addChild(pHeader);
}

void RecordScene::DrawClients(const std::vector<Vec2>& vecCells, const char* pszCellPicture, ScrollMenu* pParent,
                              bool bPresent) {
    const stRollcallDetailData* pRollCall = m_pModel->GetChosenRollCall();
    if (!pRollCall || !pParent) return;
    const auto& vecMembers = bPresent ? pRollCall->m_vecPresent : pRollCall->m_vecAbsent;
    // Guards both lists, which are indexed together: should their lengths differ, the surplus
    // members or positions are left out.
    const size_t nCount = std::min(vecMembers.size(), vecCells.size());
    for (size_t i = 0; i < nCount; ++i) {
        const stRollcallUserInfo& member = *vecMembers[i];
        const Vec2 at = vecCells[i];
        // The cell shows the member; a tap on it does nothing.
        MenuItemSprite* pCell = MenuItemSprite::create(PictureOr(pszCellPicture, kCellSize), nullptr, [](Ref*) {});
        pCell->setPosition(at);
        // A borrowed pointer into the model's roll call: it is valid only until the model releases
        // its roll calls. The cast is there because user data is not const.
        pCell->setUserData(const_cast<stRollcallUserInfo*>(&member));
        AddAvatar(pCell, member.m_nGender);
        pParent->addItem(pCell);
        Label* pName = MemberNameLabel(member.m_strName);
        pName->setAnchorPoint(Vec2(0.5f, 1));
        // The name is added to the menu beside the cell, not inside it, so its place is counted
        // from the cell's centre. Level 1 draws it over the cells.
        pName->setPosition(at.x, at.y - kNameDrop);
        pParent->addChild(pName, 1);
    }
}

// ---------------------------------------------------------------- taps and keys

void RecordScene::menuCallbackDetail1(Ref* pSender) {
    // A sender that is no Node is ignored. The tag needs no test here, as ChooseClass refuses an
    // index outside the counts.
    if (auto* pItem = dynamic_cast<Node*>(pSender)) m_pModel->ChooseClass(pItem->tag());
}

void RecordScene::menuCallbackDetail2(Ref* pSender) {
    if (auto* pItem = dynamic_cast<Node*>(pSender)) m_pModel->ChooseRollCall(pItem->tag());
}

// Runs at each close, also when the date is the same as before; the counts are then asked for
// again.
void RecordScene::menuCallbackOnDropListClose(Ref* /*pSender*/) { m_pModel->ChangeDate(m_pDropList->getString()); }

// A pick alone loads nothing: the close handler reads the chosen date from the box.
void RecordScene::menuCallbackOnDropListSelect(Ref* /*pSender*/) {}

void RecordScene::menuCallbackOnDropListOpen(Ref* /*pSender*/) {}

void RecordScene::menuCallbackQuit(Ref* /*pSender*/) { m_pModel->GoBack(); }
