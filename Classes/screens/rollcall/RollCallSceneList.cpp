// The member list of the roll-call screen: two sections, absent and present,
// of cells four to a row, rebuilt whenever the model asks for a redraw.
#include <algorithm>
#include <string>

#include "core/LocalizedString.h"
#include "core/Music.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "screens/rollcall/RollCallScene.h"
#include "widgets/ScrollMenu.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

constexpr int kColumns = 4;
constexpr float kListMargin = 20;       // the columns share the width less this
constexpr float kFirstHeaderY = -30;    // the absent header's centre below the list's top
constexpr float kHeaderToCells = 10;    // a section's cells start this far below its header
constexpr float kHeaderBelowCells = 30; // the present header's centre below the absent cells
constexpr float kHeaderHeight = 55;
constexpr float kHeaderGap = 10;        // between the two headers when no cell lies between them
constexpr float kHeaderWidthShare = 0.96f;
constexpr float kHeaderTitleX = 80, kHeaderCountInset = 20, kHeaderFont = 30;
constexpr float kFirstRowBelowStart = 105;
constexpr float kRowPitch = 210;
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
constexpr const char* kWarningSound = "wraning.wav";

// Header labels kept by the list cache.
enum { kAbsentTitleSlot, kAbsentCountSlot, kPresentTitleSlot, kPresentCountSlot };

// At most nBytes, ending before a UTF-8 sequence rather than inside one.
std::string CutToBytes(const std::string& strText, size_t nBytes) {
    if (strText.size() <= nBytes) return strText;
    size_t nEnd = nBytes;
    while (nEnd > 0 && (static_cast<unsigned char>(strText[nEnd]) & 0xC0) == 0x80) --nEnd;
    return strText.substr(0, nEnd);
}

Label* MakeCaption(const std::string& strFullText) {
    const std::string strText = CutToBytes(strFullText, kCaptionMaxBytes);
    Label* pLabel = Label::createWithSystemFont(strText, kSystemFont, kCaptionFont, Size(), TextHAlignment::Center);
    if (pLabel->contentSize().width > kCaptionBox.width)
        pLabel = Label::createWithSystemFont(strText, kSystemFont, kCaptionSmallFont, kCaptionBox,
                                             TextHAlignment::Center);
    pLabel->setColor(Color3B::black());
    pLabel->setAnchorPoint(Vec2(0.5f, 1));
    return pLabel;
}

float ColumnPitch() { return static_cast<float>(static_cast<int>((Director::instance().winSize().width - kListMargin) / kColumns)); }

}  // namespace

Menu* RollCallScene::GetListMenu() const {
    return m_pContainer ? dynamic_cast<Menu*>(m_pContainer->getChildByTag(kListMenuTag)) : nullptr;
}

void RollCallScene::UpdateClientData() {
    if (!m_pContainer) return;  // not built yet
    const Vec2 offset = m_pScrollView->contentOffset();
    m_pContainer->removeChildByTag(kListMenuTag);
    ScrollMenu* pMenu = ScrollMenu::create();
    pMenu->setScollViewRect(m_pScrollView->worldBoundingBox());

    m_cache.BeginRedraw();
    StartCellMarks();
    bool bAbsentWarning = false, bPresentWarning = false;
    DrawSectionHeader(pMenu, "ms_named_type_bar01.png", "rollcall_no_attend", m_pModel->GetOfflineCount(),
                      kAbsentTitleSlot, kFirstHeaderY);
    const float fAbsentEnd = DrawClients(pMenu, ROLLCALL_STATE_ABSENT, "ms_named_edge01.png",
                                         kFirstHeaderY - kHeaderToCells, bAbsentWarning);
    // The warning sound ends with the last absent member that shows a warning.
    if (!bAbsentWarning && IsPlayingMusic()) StopMusic();
    // With nobody absent the section ends where it starts, 10 below the
    // absent header's centre: the present header goes below that header instead
    // of over its lower half.
    const float fPresentHeader = std::min(fAbsentEnd - kHeaderBelowCells, kFirstHeaderY - kHeaderHeight - kHeaderGap);
    DrawSectionHeader(pMenu, "ms_named_type_bar02.png", "rollcall_attend", m_pModel->GetOnlineCount(),
                      kPresentTitleSlot, fPresentHeader);
    const float fEnd = DrawClients(pMenu, ROLLCALL_STATE_PRESENT, "ms_named_edge02.png",
                                   fPresentHeader - kHeaderToCells, bPresentWarning);
    m_cache.EndRedraw();
    // Put on the stage once it is whole: one walk over the new list instead
    // of one per node added.
    m_pContainer->addChild(pMenu, 0, kListMenuTag);

    // The menu hangs from the container's top; everything in it lies below.
    const float fHeight = -fEnd;
    pMenu->setPosition(0, fHeight);
    m_pScrollView->setContentSize(Size(Director::instance().winSize().width, fHeight));
    m_pScrollView->setContentOffset(offset);
    fixheight();
}

void RollCallScene::fixheight() {
    if (!m_pScrollView) return;
    m_pScrollView->setContentOffset(
        Vec2(0, m_pScrollView->viewSize().height - m_pScrollView->contentSize().height));
}

float RollCallScene::DrawSectionHeader(Menu* pMenu, const char* pszBar, const char* pszTitleKey, int nCount,
                                       int nSlot, float fY) {
    const float fWidth = Director::instance().winSize().width * kHeaderWidthShare;
    Node* pBar = m_cache.NewBox(pszBar, fWidth, kHeaderHeight);
    if (!pBar) {
        pBar = Node::create();
        pBar->setContentSize(Size(fWidth, kHeaderHeight));
    }
    pBar->setAnchorPoint(Vec2(0, 0.5f));
    pBar->setPosition(kListMargin, fY);
    pMenu->addChild(pBar);
    Label* pTitle = m_cache.Text(nSlot, LocalText(pszTitleKey), kHeaderFont);
    pTitle->setAnchorPoint(Vec2(0, 0.5f));
    pTitle->setPosition(kHeaderTitleX, kHeaderHeight / 2);
    pBar->addChild(pTitle);
    Label* pCount = m_cache.Text(nSlot + 1, std::to_string(nCount), kHeaderFont);
    pCount->setAnchorPoint(Vec2(1, 0.5f));
    pCount->setPosition(fWidth - kHeaderCountInset, kHeaderHeight / 2);
    pBar->addChild(pCount);
    if (nSlot == kAbsentTitleSlot) AddNotHeardCount(pBar, pCount);
    return fY;
}

float RollCallScene::DrawClients(Menu* pMenu, int nState, const char* pszCell, float fStartY, bool& bWarning) {
    const float fPitch = ColumnPitch();
    const int nInSection = nState == ROLLCALL_STATE_ABSENT ? m_pModel->GetOfflineCount() : m_pModel->GetOnlineCount();
    const int nLastRow = nInSection > 0 ? (nInSection - 1) / kColumns : 0;
    int nDrawn = 0;
    for (const auto& pClient : m_pModel->GetClients()) {
        if (pClient->m_nState != nState) continue;
        const int nColumn = nDrawn % kColumns, nRow = nDrawn / kColumns;
        const Vec2 centre(fPitch / 2 + kListMargin / 2 + fPitch * nColumn,
                          fStartY - kFirstRowBelowStart - kRowPitch * nRow);
        DrawClient(pMenu, *pClient, pszCell, centre, nRow == nLastRow, bWarning);
        ++nDrawn;
    }
    const int nRows = (nDrawn + kColumns - 1) / kColumns;
    return fStartY - kRowPitch * nRows;
}

void RollCallScene::DrawClient(Menu* pMenu, RollCallClientData& client, const char* pszCell, Vec2 centre,
                               bool bLastRow, bool& bWarning) {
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
        bWarning = true;
        if (Sprite* pWarning = m_cache.NewSprite("icon-warning.png")) {
            pWarning->setScale(kWarningScale);
            pWarning->setPosition(cell.width / 2, cell.height / 2);
            pItem->addChild(pWarning, 1, kWarningIconTag);
            pWarning->runAction(blinkForever(kWarningBlink));
        }
        if (!IsPlayingMusic() && client.playWarning) PlayMusic(kWarningSound, true, true, true);
        client.playWarning = false;
    }
    if (client.m_bLocked || client.m_bManual) {
        if (Sprite* pLock = m_cache.NewSprite("KT_lock_icon.png")) {
            pLock->setPosition(14, cell.height - 17);
            pItem->addChild(pLock);
        }
    }
    Label* pCaption = m_cache.Caption(client.m_nId, client.m_strName, client.m_strDesc, MakeCaption);
    if (pCaption) {
        pCaption->setPosition(cell.width / 2, cell.height / 2 - kCaptionBelowCentre);
        pItem->addChild(pCaption);
    }
    // What lies below the cell covers its lower part: the next row's cells,
    // or after the last row the next section's header.
    const float fNextHeaderTop = centre.y - (kRowPitch - kFirstRowBelowStart) - kHeaderBelowCells + kHeaderHeight / 2;
    const float fCovered = bLastRow ? fNextHeaderTop : centre.y - kRowPitch + cell.height / 2;
    AddCellMarks(pItem, client, pCaption, fCovered - (centre.y - cell.height / 2));
}
