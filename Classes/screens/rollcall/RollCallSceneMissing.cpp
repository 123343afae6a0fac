// Who is gone, in words: in team-assistant mode a banner over the list names
// the members that show the warning and how long each has been gone, in one
// line with "+N" for those it has no room for; a tap on a name scrolls the
// list to that member, and its button answers the warning (the sound stops
// for the members it names). The rules are MissingMembers'; the banner is
// laid out again in place every refresh and never rebuilds the list. The
// list's view ends under it, so it hides no member.
#include <algorithm>

#include "core/LocalizedString.h"
#include "engine/base/Clock.h"
#include "rollcall/MissingMembers.h"
#include "screens/rollcall/RollCallScene.h"
#include "screens/rollcall/ScreenParts.h"
#include "widgets/ScrollMenu.h"
#include "widgets/Widgets.h"

using namespace engine;
using namespace rollcallui;

namespace {

constexpr int kBannerZOrder = 1;  // as the scanner banner: over the list, under pickers, alerts and loading
constexpr float kBannerHeight = 64;  // the scanner banner's, so they stack evenly
constexpr float kNamesX = 66;        // clear of the symbol in the picture's left end
constexpr float kNamesGap = 20;      // between two names, and before "+N"
constexpr float kRightMargin = 10;
constexpr float kNameFont = 24;
constexpr const char* kAlarmPicture = "missing_banner.png";
constexpr const char* kCalmPicture = "missing_banner_calm.png";

constexpr const char* kAckPicture = "missing_ack_button.png";
constexpr float kAckWidth = 120, kAckHeight = 44, kAckFont = 24;
constexpr float kAckGap = 16;  // between the names and the button

// Unanswered names stand out white on the coral ground; answered ones are
// set in ink, on coral and on the calm ground alike.
constexpr Color3B kUnansweredColor{0xFF, 0xFF, 0xFF};
constexpr Color3B kAnsweredColor{0x1E, 0x2B, 0x3A};

}  // namespace

void RollCallScene::AddMissingBanner() {
    if (!m_bMissingBanner) return;
    const Size win = Director::instance().winSize();
    Node* pBanner = Node::create();
    pBanner->setContentSize(Size(win.width, kBannerHeight));
    pBanner->setAnchorPoint(Vec2(0.5f, 1));
    m_pMissingAlarm = BarOr(kAlarmPicture, win.width, kBannerHeight);
    m_pMissingCalm = BarOr(kCalmPicture, win.width, kBannerHeight);
    AddCentred(pBanner, m_pMissingAlarm);
    AddCentred(pBanner, m_pMissingCalm);

    m_pMissingMenu = Menu::create();
    pBanner->addChild(m_pMissingMenu, 1, kMissingMenuTag);
    m_pMissingMore = TextLabel("", kNameFont);
    m_pMissingMore->setAnchorPoint(Vec2(0, 0.5f));
    pBanner->addChild(m_pMissingMore, 1);
    if (m_bAcknowledge) {
        m_pAckButton = BoxButton(kAckPicture, kAckWidth, kAckHeight, LocalText("rollcall_missing_ack"), kAckFont,
                                 Color3B::black(), [this](Ref* p) { menuCallbackAcknowledge(p); });
        m_pAckButton->setPosition(win.width - kRightMargin - kAckWidth / 2, kBannerHeight / 2);
        m_pAckButton->setTag(kMissingAckTag);
        m_pMissingMenu->addItem(m_pAckButton);
    }
    // A tap on the banner beside its names is not meant for the list.
    m_refMissingTouches = TakeTouchesOn(pBanner);
    pBanner->setVisible(false);
    addChild(pBanner, kBannerZOrder, kMissingBannerTag);
    m_pMissingBanner = pBanner;
    PlaceMissingBanner();
}

std::vector<MenuItemLabel*> RollCallScene::GetMissingNames() const {
    return std::vector<MenuItemLabel*>(m_vecMissingNames.begin(),
                                       m_vecMissingNames.begin() + static_cast<long>(m_nMissingShown));
}

MenuItemLabel* RollCallScene::MissingNameItem(size_t nIndex) {
    while (m_vecMissingNames.size() <= nIndex) {
        MenuItemLabel* pItem = MenuItemLabel::create(TextLabel("", kNameFont), [this](Ref* pSender) {
            if (const Node* pName = dynamic_cast<const Node*>(pSender)) ScrollToMember(pName->tag());
        });
        pItem->setAnchorPoint(Vec2(0, 0.5f));
        pItem->setVisible(false);
        m_pMissingMenu->addItem(pItem);
        m_vecMissingNames.push_back(pItem);
    }
    return m_vecMissingNames[nIndex];
}

void RollCallScene::UpdateMissingBanner() {
    if (!m_pMissingBanner) return;
    MissingMembers& missing = m_pModel->GetMissing();
    missing.Update(m_pModel->GetClients(), Clock::nowSeconds());
    const bool bShow = !missing.IsEmpty();
    if (bShow) {
        const bool bUnanswered = missing.HasUnacknowledged();
        ShowMissingLook(bUnanswered);
        const float fRight = m_pAckButton && bUnanswered ? m_pAckButton->position().x - kAckWidth / 2 - kAckGap
                                                         : m_pMissingBanner->contentSize().width - kRightMargin;
        ShowMissingNames(fRight - kNamesX);
    }
    if (m_pMissingBanner->isVisible() == bShow) return;
    m_pMissingBanner->setVisible(bShow);
    FitListUnderBanners();
}

void RollCallScene::ShowMissingLook(bool bUnanswered) {
    if (m_pMissingAlarm->isVisible() != bUnanswered) m_pMissingAlarm->setVisible(bUnanswered);
    if (m_pMissingCalm->isVisible() == bUnanswered) m_pMissingCalm->setVisible(!bUnanswered);
    if (m_pAckButton && m_pAckButton->isVisible() != bUnanswered) m_pAckButton->setVisible(bUnanswered);
    m_pMissingMore->setColor(bUnanswered ? kUnansweredColor : kAnsweredColor);
}

// Each name's text is set only when it reads differently, and only as many
// are made as the line can hold: a class of hundreds lost at once still
// renders a handful of texts a second.
void RollCallScene::ShowMissingNames(float fSpace) {
    const std::vector<MissingMembers::Missing>& vecMissing = m_pModel->GetMissing().GetMissing();
    std::vector<float> vecWidths;
    float fUsed = 0;
    for (size_t i = 0; i < vecMissing.size() && fUsed <= fSpace; ++i) {
        MenuItemLabel* pItem = MissingNameItem(i);
        const std::string strText = MissingMembers::EntryText(vecMissing[i]);
        auto* pLabel = static_cast<Label*>(pItem->label());
        if (pLabel->string() != strText) pItem->setString(strText);
        pItem->setTag(vecMissing[i].nId);
        pItem->setColor(vecMissing[i].bAcknowledged ? kAnsweredColor : kUnansweredColor);
        vecWidths.push_back(pItem->contentSize().width);
        fUsed += (i ? kNamesGap : 0) + vecWidths.back();
    }
    const size_t nShown = MissingMembers::CountShown(vecWidths, vecMissing.size(), fSpace, kNamesGap, [this](size_t n) {
        m_pMissingMore->setString(MissingMembers::MoreText(n));
        return m_pMissingMore->contentSize().width;
    });
    float x = kNamesX;
    for (size_t i = 0; i < m_vecMissingNames.size(); ++i) {
        MenuItemLabel* pItem = m_vecMissingNames[i];
        const bool bShown = i < nShown;
        if (pItem->isVisible() != bShown) pItem->setVisible(bShown);
        if (!bShown) continue;
        pItem->setPosition(x, kBannerHeight / 2);
        x += pItem->contentSize().width + kNamesGap;
    }
    m_nMissingShown = nShown;
    const size_t nMore = vecMissing.size() - nShown;
    m_pMissingMore->setVisible(nMore > 0);
    if (nMore == 0) return;
    m_pMissingMore->setString(MissingMembers::MoreText(nMore));
    m_pMissingMore->setPosition(x, kBannerHeight / 2);
}

void RollCallScene::PlaceMissingBanner() {
    if (!m_pMissingBanner) return;
    const Size win = Director::instance().winSize();
    const bool bUnderSilent = m_pSilentBanner && m_pSilentBanner->isVisible();
    const float fTop = win.height - m_fTopHeight - (bUnderSilent ? m_pSilentBanner->contentSize().height : 0);
    m_pMissingBanner->setPosition(win.width / 2, fTop);
    FitListUnderBanners();
}

void RollCallScene::FitListUnderBanners() {
    if (!m_pScrollView) return;
    float fCovered = 0;
    if (m_pMissingBanner && m_pMissingBanner->isVisible()) {
        const float fListTop = Director::instance().winSize().height - m_fTopHeight;
        fCovered = fListTop - (m_pMissingBanner->position().y - kBannerHeight);
    }
    const float fHeight = std::max(0.0f, m_fListViewHeight - fCovered);
    if (m_pScrollView->viewSize().height == fHeight) return;
    // The list keeps its place under the view's new top.
    const float fScrolled = ScrolledFromTop();
    m_pScrollView->setViewSize(Size(m_pScrollView->viewSize().width, fHeight));
    ScrollDownFromTop(fScrolled);
    if (auto* pMenu = dynamic_cast<ScrollMenu*>(GetListMenu())) pMenu->setScollViewRect(m_pScrollView->worldBoundingBox());
}

void RollCallScene::ScrollToMember(int nId) {
    auto it = std::find_if(m_vecCells.begin(), m_vecCells.end(),
                           [nId](const ListCell& cell) { return cell.pClient->m_nId == nId; });
    if (it != m_vecCells.end()) m_pScrollView->scrollToShow(it->pItem);
}

void RollCallScene::menuCallbackAcknowledge(Ref*) {
    m_pModel->AcknowledgeMissing();
    UpdateMissingBanner();
}
