// The member list of the roll-call screen: two sections, absent and present,
// of cells four to a row, rebuilt whenever the model asks for a redraw.
#include <algorithm>
#include <limits>
#include <string>

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "rollcall/HearingRules.h"
#include "screens/rollcall/AbsentHeader.h"
#include "screens/rollcall/RollCallListLayout.h"
#include "screens/rollcall/RollCallScene.h"
#include "widgets/MemberGrid.h"
#include "widgets/ScrollMenu.h"
#include "widgets/TextCut.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

constexpr float kHeaderX = 20;
constexpr float kHeaderWidthShare = 0.96f;
constexpr float kHeaderTitleX = 80, kHeaderCountInset = 20, kHeaderFont = 30;
constexpr float kAvatarSize = 128;
constexpr float kWarningScale = 0.5f;
constexpr double kWarningBlink = 1.0;
constexpr float kCaptionBelowCentre = 68;
constexpr float kCaptionFont = 24, kCaptionSmallFont = 20;
const Size kCaptionBox(150, 80);
// The box shows a few lines at most; a longer text is cut before it is
// rendered, so a name of any length costs no more than one that fills the box.
constexpr size_t kCaptionMaxBytes = 256;
// A cell without its picture is still this large, so it can be tapped.
const Size kCellFallback(140, 200);

// Header labels kept by the list cache.
enum { kAbsentTitleSlot, kAbsentCountSlot, kPresentTitleSlot, kPresentCountSlot };

// At most nBytes, ending before a UTF-8 sequence rather than inside one.
std::string CutToBytes(const std::string& strText, size_t nBytes) {
    if (strText.size() <= nBytes) return strText;
    size_t nEnd = nBytes;
    while (nEnd > 0 && (static_cast<unsigned char>(strText[nEnd]) & 0xC0) == 0x80) --nEnd;
    return strText.substr(0, nEnd);
}

// The caption as the cell shows it: the font and box its width asks for, and
// cut with an ellipsis where what is drawn below the cell would cover it.
Label* MakeCaption(const std::string& strFullText, float fRoom) {
    const std::string strText = CutToBytes(strFullText, kCaptionMaxBytes);
    Label* pLabel = Label::createWithSystemFont(strText, kSystemFont, kCaptionFont, Size(), TextHAlignment::Center);
    Size box;
    if (pLabel->contentSize().width > kCaptionBox.width) {
        // Measured wrapped without a box, whose height would be the box's.
        pLabel = Label::createWithSystemFont(strText, kSystemFont, kCaptionSmallFont, Size(kCaptionBox.width, 0),
                                             TextHAlignment::Center);
        box = kCaptionBox;
        fRoom = std::min(fRoom, kCaptionBox.height);
    }
    if (pLabel->contentSize().height > fRoom) {
        pLabel->setString(CutToHeight(strText, fRoom, LocalText("list_text_ellipsis"), [pLabel](const std::string& s) {
            pLabel->setString(s);
            return pLabel->contentSize().height;
        }));
    }
    if (box.width > 0) pLabel->setDimensions(box);
    pLabel->setColor(Color3B::black());
    pLabel->setAnchorPoint(Vec2(0.5f, 1));
    return pLabel;
}

}  // namespace

Menu* RollCallScene::GetListMenu() const {
    return m_pContainer ? dynamic_cast<Menu*>(m_pContainer->getChildByTag(kListMenuTag)) : nullptr;
}

void RollCallScene::UpdateClientData() {
    if (!m_pContainer) return;  // not built yet
    // The first drawing of the list shows its top; every later one keeps the
    // place the teacher scrolled to.
    const float fScrolled = m_bListDrawn ? ScrolledFromTop() : 0;
    ForgetCells();
    m_pContainer->removeChildByTag(kListMenuTag);
    ScrollMenu* pMenu = ScrollMenu::create();
    pMenu->setScollViewRect(m_pScrollView->worldBoundingBox());
    if (m_bMemberCard) pMenu->SetLongPressCallback([this](MenuItem* pItem) { OpenMemberCard(pItem->tag()); });

    const int nAbsent = m_pModel->GetOfflineCount(), nPresent = m_pModel->GetOnlineCount();
    const RollCallListLayout layout = LayOutRollCallList(Director::instance().winSize().width,
                                                         static_cast<size_t>(nAbsent), static_cast<size_t>(nPresent));
    m_cache.BeginRedraw();
    StartCellMarks();
    const AbsentHeaderLook absent = LookOfAbsentHeader(AbsentHeaderNow());
    Node* pAbsentBar = DrawSectionHeader(pMenu, absent.bAllPresent ? "ms_named_type_bar02.png" : "ms_named_type_bar01.png",
                                         absent.strTitle, absent.strCount, kAbsentTitleSlot, layout.m_fAbsentHeaderY,
                                         AbsentCountFont(absent));
    AddNotHeardCount(pAbsentBar, absent);
    DrawClients(pMenu, ROLLCALL_STATE_ABSENT, "ms_named_edge01.png", layout.m_vecAbsent);
    DrawSectionHeader(pMenu, "ms_named_type_bar02.png", LocalText("rollcall_attend"), std::to_string(nPresent),
                      kPresentTitleSlot, layout.m_fPresentHeaderY, kHeaderFont);
    DrawClients(pMenu, ROLLCALL_STATE_PRESENT, "ms_named_edge02.png", layout.m_vecPresent);
    m_pModel->UpdateWarningSound();
    // Put on the stage once it is whole: one walk over the new list instead
    // of one per node added.
    m_pContainer->addChild(pMenu, 0, kListMenuTag);

    // The menu hangs from the container's top; everything in it lies below.
    m_fListHeight = layout.m_fHeight;
    pMenu->setPosition(0, m_fListHeight);
    // Sizing the view and scrolling back to the teacher's place each move the
    // list; cells dressed on the way would be undressed at once.
    m_bPlacingList = true;
    m_pScrollView->setContentSize(Size(Director::instance().winSize().width, m_fListHeight));
    ScrollDownFromTop(fScrolled);
    m_bPlacingList = false;
    // Only now is it known which cells the view shows; the captions of the
    // others are let go with the members no longer drawn.
    DressCellsNearView();
    m_cache.EndRedraw();
    m_bListDrawn = true;
    // The count reads what the sections now show, not what the last refresh saw.
    UpdateCountLabel();
    UpdateMissingBanner();  // names exactly the members whose icon now shows
}

void RollCallScene::fixheight() { ScrollDownFromTop(0); }

float RollCallScene::ScrolledFromTop() const {
    return m_pScrollView->contentOffset().y - m_pScrollView->minContainerOffset().y;
}

void RollCallScene::ScrollDownFromTop(float fScrolled) {
    if (!m_pScrollView) return;
    const float fTop = m_pScrollView->minContainerOffset().y;
    m_pScrollView->setContentOffset(m_pScrollView->clampedOffset(Vec2(0, fTop + fScrolled)));
}

Node* RollCallScene::DrawSectionHeader(Menu* pMenu, const char* pszBar, const std::string& strTitle,
                                      const std::string& strCount, int nSlot, float fY, float fCountFont) {
    const float fWidth = Director::instance().winSize().width * kHeaderWidthShare;
    Node* pBar = m_cache.NewBox(pszBar, fWidth, kRollCallHeaderHeight);
    if (!pBar) {
        pBar = Node::create();
        pBar->setContentSize(Size(fWidth, kRollCallHeaderHeight));
    }
    pBar->setAnchorPoint(Vec2(0, 0.5f));
    pBar->setPosition(kHeaderX, fY);
    pMenu->addChild(pBar);
    Label* pTitle = m_cache.Text(nSlot, strTitle, kHeaderFont);
    pTitle->setAnchorPoint(Vec2(0, 0.5f));
    pTitle->setPosition(kHeaderTitleX, kRollCallHeaderHeight / 2);
    pBar->addChild(pTitle);
    Label* pCount = m_cache.Text(nSlot + 1, strCount, fCountFont);
    pCount->setAnchorPoint(Vec2(1, 0.5f));
    pCount->setPosition(fWidth - kHeaderCountInset, kRollCallHeaderHeight / 2);
    pBar->addChild(pCount, 0, kHeaderCountTag);
    return pBar;
}

AbsentHeaderFacts RollCallScene::AbsentHeaderNow() const {
    AbsentHeaderFacts facts;
    facts.bRollCallMode = m_bMode;
    facts.bAllPresentSwitch = m_bAllPresent;
    facts.bTagCheck = m_bTagCheck;
    // One walk over the class for every count: a class may be thousands.
    for (const auto& pClient : m_pModel->GetClients()) {
        facts.nAbsent += pClient->m_nState == ROLLCALL_STATE_ABSENT;
        facts.nPresent += pClient->m_nState == ROLLCALL_STATE_PRESENT;
        facts.nNotHeard += m_bTagCheck && HearingRules::IsNotHeard(*pClient);
    }
    facts.nCounted = m_pModel->GetClientCount();
    return facts;
}

void RollCallScene::DrawClients(Menu* pMenu, int nState, const char* pszCell, const std::vector<Vec2>& vecCells) {
    const size_t nLastRowStart = vecCells.empty() ? 0 : (vecCells.size() - 1) / membergrid::kColumns * membergrid::kColumns;
    // The present section comes last: nothing is drawn below its last row.
    const CellBelow eBelowLastRow = nState == ROLLCALL_STATE_ABSENT ? CellBelow::NextHeader : CellBelow::Nothing;
    size_t nDrawn = 0;
    for (const auto& pClient : m_pModel->GetClients()) {
        if (pClient->m_nState != nState || nDrawn >= vecCells.size()) continue;
        DrawClient(pMenu, *pClient, pszCell, vecCells[nDrawn], nDrawn >= nLastRowStart ? eBelowLastRow : CellBelow::NextRow);
        ++nDrawn;
    }
}

void RollCallScene::DrawClient(Menu* pMenu, RollCallClientData& client, const char* pszCell, Vec2 centre,
                               CellBelow eBelow) {
    Node* pCell = m_cache.NewSprite(pszCell);
    if (!pCell) {
        pCell = Node::create();
        pCell->setContentSize(kCellFallback);
    }
    MenuItemSprite* pItem = MenuItemSprite::create(pCell, nullptr, [this](Ref* p) { menuCallbackViewClient(p); });
    pItem->setUserData(&client);
    pItem->setTag(client.m_nId);
    pItem->setAnchorPoint(Vec2(0.5f, 0.5f));
    pItem->setPosition(centre);
    pMenu->addItem(pItem);
    const Size cell = pItem->contentSize();

    if (Sprite* pAvatar = m_cache.NewSprite(client.m_nGender == 1 ? "ZMQT_01_m.png" : "ZMQT_01_f.png")) {
        const Size picture = pAvatar->contentSize();
        pAvatar->setScale(kAvatarSize / picture.width, kAvatarSize / picture.height);
        AddIcon(pItem, pAvatar, 0, -1);
    }
    if (client.blin > 0) {
        if (Sprite* pWarning = m_cache.NewSprite("icon-warning.png")) {
            pWarning->setScale(kWarningScale);
            pWarning->setPosition(cell.width / 2, cell.height / 2);
            pItem->addChild(pWarning, 1, kWarningIconTag);
            pWarning->runAction(blinkForever(kWarningBlink));
        }
    }
    AddQuietMark(pItem, client);
    if (client.m_bLocked || client.m_bManual) {
        if (Sprite* pLock = m_cache.NewSprite("KT_lock_icon.png")) {
            pLock->setPosition(14, cell.height - 17);
            pItem->addChild(pLock);
        }
    }
    // What lies below the cell covers its lower part: the next row's cells,
    // or after the absent section's last row the present header.
    const float fNextHeaderTop = centre.y - (membergrid::kRowPitch - membergrid::kFirstRowDrop) -
                                 kRollCallHeaderBelowCells + kRollCallHeaderHeight / 2;
    const float fNextRowTop = centre.y - membergrid::kRowPitch + cell.height / 2;
    const float fCovered = eBelow == CellBelow::NextRow      ? fNextRowTop
                           : eBelow == CellBelow::NextHeader ? fNextHeaderTop
                                                             : -std::numeric_limits<float>::infinity();
    m_vecCells.push_back(ListCell{&client, pItem, centre.y, fCovered - (centre.y - cell.height / 2)});
}

// ---------------------------------------------------------------- captions near the view

void RollCallScene::ForgetCells() { m_vecCells.clear(); }

void RollCallScene::DressCellsNearView() {
    for (ListCell& cell : m_vecCells) {
        const bool bNear = IsNearView(cell);
        if (bNear && !cell.bDressed) DressCell(cell);
        else if (!bNear && cell.bDressed) UndressCell(cell);
    }
}

// The cell's row, one pitch high about its centre, meets the view widened by
// the margin rows. The menu hangs from the container's top.
bool RollCallScene::IsNearView(const ListCell& cell) const {
    const float fCentre = m_fListHeight + cell.fCentreY + m_pScrollView->contentOffset().y;
    const float fMargin = kDressedMarginRows * membergrid::kRowPitch;
    const float fHalfRow = membergrid::kRowPitch / 2;
    return fCentre + fHalfRow >= -fMargin && fCentre - fHalfRow <= m_pScrollView->viewSize().height + fMargin;
}

void RollCallScene::DressCell(ListCell& cell) {
    RollCallClientData& client = *cell.pClient;
    const Size size = cell.pItem->contentSize();
    const float fCaptionTop = size.height / 2 - kCaptionBelowCentre;
    cell.pCaption = m_cache.Caption(client.m_nId, client.m_strName, client.m_strDesc, fCaptionTop - cell.fCovered,
                                    MakeCaption);
    if (cell.pCaption) {
        cell.pCaption->setPosition(size.width / 2, fCaptionTop);
        cell.pItem->addChild(cell.pCaption);
    }
    AddCellMarks(cell.pItem, client, cell.pCaption, cell.fCovered);
    cell.bDressed = true;
}

void RollCallScene::UndressCell(ListCell& cell) {
    if (cell.pCaption) cell.pCaption->removeFromParent();
    DropCellMarksOf(cell.pItem);
    m_cache.DropMember(cell.pClient->m_nId);
    cell.pCaption = nullptr;
    cell.bDressed = false;
}
