/*
 * Lays a member's card over a dimmed window and keeps its last-heard line current. init builds
 * everything once: Build makes the labels, sizes the card from their heights and places the parts
 * from the top down, while RemarkView decides whether the remark scrolls. After that only the
 * last-heard label changes, when Refresh finds that the near time or the clock noted with the line
 * no longer fits.
 */
#include "screens/rollcall/MemberCardLayer.h"

#include <algorithm>

#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "screens/rollcall/MemberCard.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

constexpr const char* kCardPicture = "member_card.png";
constexpr Color4B kDim(0, 0, 0, 110);
constexpr float kCardMargin = 30;     // at least, either side of the card
constexpr float kMaxCardWidth = 600;
constexpr float kMaxHeightShare = 0.8f;  // of the window
constexpr float kPadding = 28;
constexpr float kNameFont = 32, kRemarkFont = 26, kDetailFont = 22;
constexpr float kGapAfterName = 14, kGapAfterRemark = 22, kGapBetweenDetails = 8;
constexpr Color3B kDetailColor{0x1E, 0x2B, 0x3A};  // ink

Label* CardText(const std::string& strText, float fFont, float fWidth, Color3B color = Color3B::black()) {
    // The height of 0 leaves the label as tall as its wrapped text, which Build then measures.
    Label* pLabel = Label::createWithSystemFont(strText, kSystemFont, fFont, Size(fWidth, 0), TextHAlignment::Left);
    pLabel->setColor(color);
    pLabel->setAnchorPoint(Vec2(0, 1));
    return pLabel;
}

}  // namespace

MemberCardLayer* MemberCardLayer::create(const RollCallClientData& client, int64_t nNow) {
    return Factory::make<MemberCardLayer>(client, nNow);
}

bool MemberCardLayer::init(const RollCallClientData& client, int64_t nNow) {
    if (!Node::init()) return false;
    m_nMemberId = client.m_nId;
    const Size win = Director::instance().winSize();
    setContentSize(win);
    addChild(LayerColor::create(kDim, win.width, win.height), -1);
    Build(client, nNow);
    CloseOnTapsBesideTheCard();
    return true;
}

void MemberCardLayer::Build(const RollCallClientData& client, int64_t nNow) {
    const Size win = Director::instance().winSize();
    // A window 640 wide gives a card of min(600, 580) = 580 and text 524 wide.
    const float fWidth = std::min(kMaxCardWidth, win.width - 2 * kCardMargin);
    const float fInner = fWidth - 2 * kPadding;
    const MemberCardText text = MemberCard::TextOf(client, nNow);
    m_pName = CardText(text.strName, kNameFont, fInner);
    m_pRemark = CardText(text.strRemark, kRemarkFont, fInner);
    m_pTag = CardText(text.strTag, kDetailFont, fInner, kDetailColor);
    m_pLastHeard = CardText(text.strLastHeard, kDetailFont, fInner, kDetailColor);
    m_nShownNear = client.m_hearing.m_nLastNear;
    m_nShownAt = nNow;
    m_nLineUntil = MemberCard::LastHeardChangesAt(client, nNow);

    // Everything but the remark; the paddings and gaps alone make 100. With three labels totalling
    // 100 in a window 1000 high, fFixed is 200 and the remark may take 800 - 200 = 600.
    const float fFixed = 2 * kPadding + m_pName->contentSize().height + kGapAfterName + kGapAfterRemark +
                         m_pTag->contentSize().height + kGapBetweenDetails + m_pLastHeard->contentSize().height;
    Node* pRemark = RemarkView(win.height * kMaxHeightShare - fFixed);
    const float fHeight = fFixed + pRemark->contentSize().height;

    m_pCard = BarOr(kCardPicture, fWidth, fHeight);
    m_pCard->setPosition(win.width / 2, win.height / 2);
    addChild(m_pCard);
    float fTop = fHeight - kPadding;
    for (Node* pPart : {static_cast<Node*>(m_pName), pRemark, static_cast<Node*>(m_pTag),
                        static_cast<Node*>(m_pLastHeard)}) {
        // fTop is the part's upper edge. A label anchored at its top goes right there; the scroll
        // view, anchored at its bottom, goes its own height lower.
        pPart->setPosition(kPadding, fTop - pPart->contentSize().height * (1 - pPart->anchorPoint().y));
        m_pCard->addChild(pPart);
        fTop -= pPart->contentSize().height;
        fTop -= pPart == m_pName ? kGapAfterName : pPart == pRemark ? kGapAfterRemark : kGapBetweenDetails;
    }
}

Node* MemberCardLayer::RemarkView(float fMaxHeight) {
    const Size remark = m_pRemark->contentSize();
    if (remark.height <= fMaxHeight) return m_pRemark;
    // In a low window the room left can be tiny or even negative; the view keeps a height of at
    // least 26, and the card may then exceed its share.
    ScrollView* pView = ScrollView::create(Size(remark.width, std::max(fMaxHeight, kRemarkFont)));
    pView->setDirection(ScrollDirection::Vertical);
    pView->setAnchorPoint(Vec2(0, 0));
    m_pRemark->setAnchorPoint(Vec2(0, 0));
    m_pRemark->setPosition(0, 0);
    pView->container()->addChild(m_pRemark);
    pView->setContentSize(remark);
    pView->setContentOffset(pView->minContainerOffset());  // its beginning
    return pView;
}

void MemberCardLayer::CloseOnTapsBesideTheCard() {
    TouchListener* pListener = SwallowEveryTouch(this);
    pListener->onTouchEnded = [this](const Touch& touch) {
        const Rect card = m_pCard->worldBoundingBox();
        // Both ends of the touch must lie beside the card, so a drag that begins on the remark and
        // ends outside leaves the card open.
        if (!card.containsPoint(touch.startLocation) && !card.containsPoint(touch.location)) Close();
    };
}

void MemberCardLayer::Refresh(const RollCallClientData& client, int64_t nNow) {
    const int64_t nLastNear = client.m_hearing.m_nLastNear;
    const bool bClockWentBack = nNow < m_nShownAt;
    // m_nLineUntil was worked out forward from m_nShownAt, so it says nothing about an earlier
    // clock. A line made at 100 and good until 160 is kept at 159, but made again at 160, at 99,
    // or when the near time changes.
    if (!bClockWentBack && nLastNear == m_nShownNear && nNow < m_nLineUntil) return;
    m_pLastHeard->setString(MemberCard::LastHeardLine(client, nNow));
    m_nShownNear = nLastNear;
    m_nShownAt = nNow;
    m_nLineUntil = MemberCard::LastHeardChangesAt(client, nNow);
}
