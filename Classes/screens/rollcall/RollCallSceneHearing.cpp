// What the roll-call screen tells about the beacons beyond present and
// absent, each part switched in the settings file: a banner over the list
// while the scanner hears nothing, how long ago each absent member was last
// heard near, a mark on members whose tag was never heard, counted in the
// absent header, and a quiet mark on members whose warning waits for
// confirmation. None of it moves what the screen already places (but the
// absent count, which makes one phrase with the count of tags not heard), and
// the 0.5 s refresh updates it in place instead of rebuilding the list.
#include <algorithm>

#include "bridge/ObjCalls.h"
#include "core/Features.h"
#include "core/LocalizedString.h"
#include "engine/base/Clock.h"
#include "rollcall/HearingRules.h"
#include "rollcall/TimeoutLevel.h"
#include "rollcall/WarningConfirmation.h"
#include "screens/rollcall/RollCallScene.h"
#include "screens/rollcall/ScreenParts.h"
#include "widgets/Widgets.h"

using namespace engine;
using namespace rollcallui;

namespace {

constexpr int kBannerZOrder = 1;  // over the list, under the level picker, alerts and the loading page
// Edge to edge and hanging from the list area's top, it covers the absent
// header whole and leaves the first row of cells in sight.
constexpr float kBannerHeight = 64;
constexpr float kBannerTextX = 66;      // clear of the symbol in the picture's left end
constexpr float kBannerTextRight = 10;  // kept free at the banner's right end
constexpr float kBannerFont = 24;
constexpr const char* kBannerPicture = "scanner_silent_banner.png";

constexpr const char* kNotHeardPicture = "tag_not_heard.png";
// The mark sits in the cell's top right corner, mirroring the lock mark.
constexpr float kMarkInsetX = 14, kMarkInsetY = 17;
constexpr int kMarkZOrder = 1;  // over the avatar

// Where the tag check's mark would be: that check belongs to roll-call mode,
// confirmed warnings to team-assistant mode, so the two never meet.
constexpr const char* kQuietPicture = "member_quiet.png";

constexpr float kLastHeardFont = 20;
constexpr Color3B kLastHeardColor{0xD2, 0x56, 0x4B};  // the absent members' coral
constexpr const char* kPlatePicture = "last_heard_plate.png";
constexpr float kPlateHeight = 30;
constexpr float kPlateFoot = 8;     // above the cell frame's lower edge
constexpr float kPlatePadding = 8;  // either side of the text

// The absent header's phrase of tags never heard, at the bar's right end.
constexpr int kNotHeardSlot = 100;  // a text slot of the list cache no section uses
constexpr float kNotHeardFont = 24;
constexpr float kAbsentCountFont = 30;  // the bare count, as every header's
constexpr float kNotHeardInset = 20;    // from the bar's right end, as the count's
constexpr float kNotHeardGap = 8;       // between it and the absent count, which ends in a separator
constexpr float kNotHeardIconGap = 6;   // between its mark and the text

}  // namespace

void RollCallScene::ReadFeatures() {
    m_bSilentScanner = Features::SilentScanner();
    m_bLastHeard = Features::LastHeard();
    m_bTagCheck = m_bMode && Features::TagCheck();
    m_bMissingBanner = !m_bMode && Features::MissingBanner();
    m_bAcknowledge = Features::Acknowledge();
    m_bAllPresent = Features::AllPresent();
    m_bMemberCard = Features::MemberCard();
    if (!m_bBuilt) m_scannerWatch.Start(ObjCalls::GetReportCount());
}

// ---------------------------------------------------------------- the scanner banner

void RollCallScene::AddSilentBanner() {
    if (!m_bSilentScanner) return;
    const Size win = Director::instance().winSize();
    Node* pBanner = BarOr(kBannerPicture, win.width, kBannerHeight);
    pBanner->setAnchorPoint(Vec2(0.5f, 1));
    pBanner->setPosition(win.width / 2, win.height - m_fTopHeight);
    Label* pText = TextLabel(LocalText("rollcall_scanner_silent"), kBannerFont, Color3B::black());
    SqueezeToWidth(pText, win.width - kBannerTextX - kBannerTextRight);
    pText->setAnchorPoint(Vec2(0, 0.5f));
    pText->setPosition(kBannerTextX, kBannerHeight / 2);
    pBanner->addChild(pText);
    pBanner->setVisible(false);
    // A tap on the banner is not meant for the member hidden under it.
    m_refBannerTouches = TakeTouchesOn(pBanner);
    addChild(pBanner, kBannerZOrder, kSilentBannerTag);
    m_pSilentBanner = pBanner;
}

void RollCallScene::UpdateSilentBanner() {
    if (!m_pSilentBanner) return;
    const bool bSilent = m_scannerWatch.IsSilent(m_pModel->IsScanning(), ObjCalls::GetReportCount(),
                                                 ObjCalls::GetLastReportTime(), Clock::nowSeconds(),
                                                 TimeoutLevel::Get());
    if (m_pSilentBanner->isVisible() == bSilent) return;
    m_pSilentBanner->setVisible(bSilent);
    PlaceMissingBanner();
}

// ---------------------------------------------------------------- marks on the cells

// Drawn with the cell, as the warning icon is: the redraw that confirms the
// warning replaces the one with the other.
void RollCallScene::AddQuietMark(MenuItemSprite* pItem, const RollCallClientData& client) {
    if (!WarningConfirmation::IsQuiet(client)) return;
    Sprite* pMark = m_cache.NewSprite(kQuietPicture);
    if (!pMark) return;
    const Size cell = pItem->contentSize();
    pMark->setPosition(cell.width - kMarkInsetX, cell.height - kMarkInsetY);
    pItem->addChild(pMark, kMarkZOrder, kQuietMarkTag);
}

void RollCallScene::AddCellMarks(MenuItemSprite* pItem, RollCallClientData& client, Label* pCaption,
                                 float fCovered) {
    if (!m_bLastHeard && !m_bTagCheck) return;
    const Size cell = pItem->contentSize();
    float fBelowCaption = cell.height / 2;
    if (pCaption) fBelowCaption = pCaption->position().y - pCaption->contentSize().height;
    CellMarks marks{&client, pItem, nullptr, nullptr, nullptr, fBelowCaption, fCovered};
    if (m_bTagCheck && HearingRules::IsNotHeard(client)) {
        if (Sprite* pMark = m_cache.NewSprite(kNotHeardPicture)) {
            pMark->setPosition(cell.width - kMarkInsetX, cell.height - kMarkInsetY);
            pItem->addChild(pMark, kMarkZOrder, kNotHeardIconTag);
            marks.pNotHeard = pMark;
        }
    }
    if (m_bLastHeard && HearingRules::ShowsLastHeard(client)) AddLastHeard(marks, m_nMarksTime);
    // Only cells whose marks can change before the next redraw are kept: an
    // absent member stays absent until a redraw, but may be heard meanwhile.
    const bool bMayChange = (m_bLastHeard && client.m_nState == ROLLCALL_STATE_ABSENT) || marks.pNotHeard;
    if (bMayChange) m_vecMarks.push_back(marks);
}

Label* RollCallScene::AddLastHeard(CellMarks& marks, int64_t nNow) {
    const RollCallClientData& client = *marks.pClient;
    Label* pLabel = m_cache.MemberText(client.m_nId, HearingRules::LastHeardText(nNow - client.m_hearing.m_nLastNear),
                                       kLastHeardFont);
    pLabel->setColor(kLastHeardColor);
    marks.pLastHeard = pLabel;
    marks.nShownNear = client.m_hearing.m_nLastNear;
    marks.nTextUntil = HearingRules::LastHeardChangesAt(marks.nShownNear, nNow);
    PlaceLastHeard(marks);
    return pLabel;
}

// Under the caption where the cell is still seen there. A caption of two
// lines, or a cell of the section's last row, leaves no room above what is
// drawn after it; the text then stands at the foot of the cell. Either way it
// stands on the same plate, so it reads as one mark wherever it is.
void RollCallScene::PlaceLastHeard(CellMarks& marks) {
    Label* pLabel = marks.pLastHeard;
    const Size cell = marks.pItem->contentSize();
    const bool bUnderCaption = marks.fBelowCaption - kPlateHeight >= marks.fCovered;
    const float fPlateBottom = bUnderCaption ? marks.fBelowCaption - kPlateHeight : kPlateFoot;
    marks.pPlate = m_cache.NewBox(kPlatePicture, 0, kPlateHeight);
    if (marks.pPlate) {
        marks.pPlate->setAnchorPoint(Vec2(0.5f, 0));
        marks.pPlate->setPosition(cell.width / 2, fPlateBottom);
        marks.pItem->addChild(marks.pPlate, kMarkZOrder, kLastHeardPlateTag);
    }
    pLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    pLabel->setPosition(cell.width / 2, fPlateBottom + kPlateHeight / 2);
    marks.pItem->addChild(pLabel, kMarkZOrder, kLastHeardTag);
    FitPlate(marks);
}

void RollCallScene::FitPlate(const CellMarks& marks) {
    if (!marks.pPlate) return;
    marks.pPlate->setPreferredSize(
        Size(marks.pLastHeard->contentSize().width + 2 * kPlatePadding, kPlateHeight));
}

// The mark and the phrase make one group of their own at the bar's right
// end; the absent count stands left of it while it shows, and reads as a
// phrase too ("3 absent · 1 tag not heard"), not as a second bare number.
void RollCallScene::AddNotHeardCount(Node* pBar, const AbsentHeaderLook& look) {
    m_pNotHeardLabel = nullptr;
    m_pNotHeardIcon = nullptr;
    m_pAbsentCount = dynamic_cast<Label*>(pBar->getChildByTag(kHeaderCountTag));
    if (!m_bTagCheck) return;
    Node* pGroup = Node::create();
    pGroup->setPosition(pBar->contentSize().width - kNotHeardInset, pBar->contentSize().height / 2);
    pBar->addChild(pGroup, 0, kNotHeardGroupTag);
    m_pNotHeardLabel = m_cache.Text(kNotHeardSlot, "", kNotHeardFont);
    m_pNotHeardLabel->setAnchorPoint(Vec2(1, 0.5f));
    m_pNotHeardLabel->setPosition(0, 0);
    pGroup->addChild(m_pNotHeardLabel);
    if (Sprite* pIcon = m_cache.NewSprite(kNotHeardPicture)) {
        pIcon->setAnchorPoint(Vec2(1, 0.5f));
        pGroup->addChild(pIcon);
        m_pNotHeardIcon = pIcon;
    }
    ShowNotHeard(look);
}

float RollCallScene::AbsentCountFont(const AbsentHeaderLook& look) {
    return look.strNotHeard.empty() ? kAbsentCountFont : kNotHeardFont;
}

void RollCallScene::SetNotHeardCount() {
    if (m_pNotHeardLabel) ShowNotHeard(LookOfAbsentHeader(AbsentHeaderNow()));
}

void RollCallScene::ShowNotHeard(const AbsentHeaderLook& look) {
    m_pNotHeardLabel->setString(look.strNotHeard);
    Node* pGroup = m_pNotHeardLabel->parent();
    const bool bShown = !look.strNotHeard.empty();
    if (pGroup) pGroup->setVisible(bShown);
    float fGroupWidth = m_pNotHeardLabel->contentSize().width;
    if (m_pNotHeardIcon) {
        m_pNotHeardIcon->setPosition(-fGroupWidth - kNotHeardIconGap, 0);
        fGroupWidth += kNotHeardIconGap + m_pNotHeardIcon->contentSize().width;
    }
    if (!m_pAbsentCount || !pGroup) return;
    m_pAbsentCount->setString(look.strCount);
    // One phrase in one size: the count takes the phrase's while it shows.
    m_pAbsentCount->setSystemFontSize(AbsentCountFont(look));
    const float fRightEnd = pGroup->position().x;
    m_pAbsentCount->setPosition(bShown ? fRightEnd - fGroupWidth - kNotHeardGap : fRightEnd,
                                m_pAbsentCount->position().y);
}

void RollCallScene::UpdateCellMarks() {
    if (m_vecMarks.empty()) return;
    const int64_t nNow = Clock::nowSeconds();
    const bool bClockWentBack = nNow < m_nMarksTime;
    m_nMarksTime = nNow;
    bool bHeardAtLast = false;
    for (CellMarks& marks : m_vecMarks) {
        if (marks.pNotHeard && marks.pClient->m_hearing.m_bHeard) {
            marks.pNotHeard->removeFromParent();
            marks.pNotHeard = nullptr;
            bHeardAtLast = true;
        }
        if (m_bLastHeard && HearingRules::ShowsLastHeard(*marks.pClient)) UpdateLastHeard(marks, nNow, bClockWentBack);
    }
    if (bHeardAtLast) SetNotHeardCount();
}

// A text is made again only when it would read differently: every second in
// the first minute, then once a minute, then once an hour.
void RollCallScene::UpdateLastHeard(CellMarks& marks, int64_t nNow, bool bClockWentBack) {
    const int64_t nLastNear = marks.pClient->m_hearing.m_nLastNear;
    if (!marks.pLastHeard) {
        AddLastHeard(marks, nNow);
        return;
    }
    if (!bClockWentBack && nLastNear == marks.nShownNear && nNow < marks.nTextUntil) return;
    const float fWidth = marks.pLastHeard->contentSize().width;
    marks.pLastHeard->setString(HearingRules::LastHeardText(nNow - nLastNear));
    marks.nShownNear = nLastNear;
    marks.nTextUntil = HearingRules::LastHeardChangesAt(nLastNear, nNow);
    if (marks.pLastHeard->contentSize().width != fWidth) FitPlate(marks);
}

void RollCallScene::StartCellMarks() {
    DropCellMarks();
    m_nMarksTime = Clock::nowSeconds();  // one clock reading for every cell of the redraw
}

void RollCallScene::DropCellMarksOf(MenuItemSprite* pItem) {
    for (int nTag : {kLastHeardTag, kLastHeardPlateTag, kNotHeardIconTag}) pItem->removeChildByTag(nTag);
    m_vecMarks.erase(std::remove_if(m_vecMarks.begin(), m_vecMarks.end(),
                                    [pItem](const CellMarks& marks) { return marks.pItem == pItem; }),
                     m_vecMarks.end());
}

void RollCallScene::DropCellMarks() {
    m_vecMarks.clear();
    m_pNotHeardLabel = nullptr;
    m_pAbsentCount = nullptr;
    m_pNotHeardIcon = nullptr;
}
