#include "widgets/CCAlert.h"

#include <cstdint>

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/Menu.h"
#include "engine/ui/ScrollView.h"
#include "widgets/Widgets.h"

using namespace engine;

std::string CCAlert::s_strPannelPng = "pannel_dialogue.png";

namespace {

constexpr float kMessageFontSize = 30;
constexpr float kTitleFontSize = 24;
constexpr float kButtonFontSize = 30;
// Longer messages are laid out line by line in a scrolling area.
constexpr size_t kMaxLabelBytes = 1023;
// Taller labels scroll.
constexpr float kMaxLabelHeight = 901;
constexpr float kScrollWidthMargin = 100;
constexpr Vec2 kScrollOrigin{50, 110};
constexpr float kTallPanelHeight = 1110, kCompactPanelHeight = 330;
constexpr float kMenuY = 70;
constexpr float kButtonsRightInset = 200;
constexpr uint8_t kDimOpacity = 180;

Size WinSize() { return Director::instance().winSize(); }

bool HasTwoButtons(int nType) { return nType == ALERT_TYPE_CANCEL_CONFIRM || nType == ALERT_TYPE_INPUT; }
bool HasConfirm(int nType) { return HasTwoButtons(nType) || nType == ALERT_TYPE_CONFIRM; }
bool HasCancel(int nType) {
    return HasTwoButtons(nType) || nType == ALERT_TYPE_CANCEL || nType == ALERT_TYPE_CLOSE;
}

// The room a message takes on the panel when it fits without scrolling.
float EffectiveHeight(int nType, float fLabelHeight) {
    if (nType == ALERT_TYPE_INPUT) return fLabelHeight < 50 ? 180 : fLabelHeight + 80;
    return fLabelHeight < 50 ? 100 : fLabelHeight;
}

}  // namespace

CCAlert* CCAlert::create(const char* pszTitle, const char* pszMessage, int nTag, CCAlertDelegate* pDelegate,
                         int nType, TextHAlignment eAlignment, bool bCompact) {
    return Factory::make<CCAlert>(pszTitle, pszMessage, nTag, pDelegate, nType, eAlignment, bCompact);
}

bool CCAlert::init(const char* pszTitle, const char* pszMessage, int nTag, CCAlertDelegate* pDelegate, int nType,
                   TextHAlignment eAlignment, bool bCompact) {
    if (!Layer::init()) return false;
    m_pDelegate = pDelegate;
    m_nType = nType;
    m_strMessage = pszMessage ? pszMessage : "";
    SetTagAndUserData(nTag);
    setPosition(0, -WinSize().height);
    AddDimming();
    AddPanelWithMessage(eAlignment, bCompact);
    if (pszTitle) AddTitle(pszTitle);
    AddButtons();
    runAction(MoveTo::create(0.3, Vec2(0, 0)));
    m_refListener = SwallowEveryTouch(this);
    return true;
}

void CCAlert::SetTagAndUserData(int nTag) {
    setTag(nTag);
    setUserData(reinterpret_cast<void*>(static_cast<intptr_t>(nTag)));
}

void CCAlert::AddDimming() {
    LayerColor* pDim = LayerColor::create(Color4B(0, 0, 0, 255), WinSize().width, WinSize().height);
    pDim->setOpacity(0);
    addChild(pDim, 0, kDimTag);
    pDim->runAction(Sequence::create({DelayTime::create(0.3), FadeTo::create(0.2, kDimOpacity)}));
}

// A message too long or too tall for one label scrolls inside a tall panel,
// or inside a small one when bCompact is set.
void CCAlert::AddPanelWithMessage(TextHAlignment eAlignment, bool bCompact) {
    const float fWidth = WinSize().width - kScrollWidthMargin;
    const float fLongPanel = bCompact ? kCompactPanelHeight : kTallPanelHeight;
    Label* pLabel = nullptr;
    if (m_strMessage.size() <= kMaxLabelBytes)
        pLabel = Label::createWithSystemFont(m_strMessage, kSystemFont, kMessageFontSize, Size(fWidth, 0), eAlignment);
    if (!pLabel || pLabel->contentSize().height == 0) {
        AddPanel(fLongPanel);
        AddScrolledText(LongText(m_strMessage, kSystemFont, kMessageFontSize, fWidth), bCompact ? 120 : 900);
        return;
    }
    const float fLabelHeight = pLabel->contentSize().height;
    if (fLabelHeight >= kMaxLabelHeight) {
        AddPanel(fLongPanel);
        pLabel->setAnchorPoint(Vec2(0, 0));
        AddScrolledText(pLabel, 900);
        return;
    }
    const float fEffective = EffectiveHeight(m_nType, fLabelHeight);
    AddPanel(fEffective + 210);
    const Size panel = m_pPanel->contentSize();
    pLabel->setColor(Color3B::white());
    pLabel->setAnchorPoint(Vec2(0.5f, 1));
    pLabel->setPosition(panel.width / 2, panel.height - 100);
    m_pPanel->addChild(pLabel);
    if (m_nType == ALERT_TYPE_INPUT) AddInputBox(fEffective);
}

void CCAlert::AddPanel(float fHeight) {
    const float fWidth = WinSize().width;
    Node* pPanel = Create9Box(s_strPannelPng.c_str(), fWidth, fHeight);
    if (!pPanel) {
        // Without its picture the panel is still where the texts and buttons go.
        pPanel = Node::create();
        pPanel->setContentSize(Size(fWidth, fHeight));
    }
    pPanel->setAnchorPoint(Vec2(0.5f, 0));
    pPanel->setPosition(fWidth / 2, 0);
    addChild(pPanel, 0, kPanelTag);
    m_pPanel = pPanel;
}

// pText is anchored at its bottom left and as tall as its lines; the view
// starts at its top.
void CCAlert::AddScrolledText(Node* pText, float fViewHeight) {
    ScrollView* pScroll = ScrollView::create(Size(WinSize().width - kScrollWidthMargin, fViewHeight));
    pScroll->setDirection(ScrollDirection::Vertical);
    pText->setPosition(0, 0);
    pScroll->container()->addChild(pText);
    pScroll->setContentSize(pText->contentSize());
    pScroll->setContentOffset(pScroll->minContainerOffset());
    pScroll->setPosition(kScrollOrigin);
    m_pPanel->addChild(pScroll);
}

void CCAlert::AddInputBox(float fEffectiveHeight) {
    const Size box(WinSize().width - 150, 40);
    EditBox* pBox = EditBox::create(box, Create9Box("input_box_02.png", box.width, box.height));
    pBox->setAnchorPoint(Vec2(0, 0));
    pBox->setPosition(75, m_pPanel->contentSize().height - fEffectiveHeight - 70);
    pBox->setFontSize(30);
    pBox->setFontColor(Color3B::black());
    pBox->setPlaceHolder("");
    pBox->setPlaceholderFontColor(Color3B::gray());
    pBox->setPlaceholderFontSize(30);
    pBox->setMaxLength(20);
    pBox->setInputMode(EditBoxInputMode::SingleLine);
    pBox->setInputFlag(EditBoxInputFlag::InitialCapsWord);
    pBox->setReturnType(EditBoxReturnType::Default);
    pBox->setDelegate(this);
    m_pPanel->addChild(pBox);
    m_pInputBox = pBox;
}

void CCAlert::AddTitle(const char* pszTitle) {
    Label* pTitle = Label::createWithSystemFont(pszTitle, kSystemFont, kTitleFontSize);
    pTitle->setAnchorPoint(Vec2(0, 0.5f));
    pTitle->setPosition(10, m_pPanel->contentSize().height - 45);
    m_pPanel->addChild(pTitle);
}

void CCAlert::AddButtons() {
    const auto onPress = [this](Ref* pSender) { alertFunc(pSender); };
    Menu* pMenu = Menu::create();
    MenuItemSprite* pCancel = nullptr;
    MenuItemSprite* pConfirm = nullptr;
    if (HasCancel(m_nType)) {
        pCancel = CreatePictureButton("button_04.png", LocalText("btn_cancel"), kButtonFontSize, Color3B::black(),
                                      onPress);
        pCancel->setTag(m_nType == ALERT_TYPE_CLOSE ? kCloseTag : kCancelTag);
        m_pCancelLabel = ButtonLabel(pCancel);
        pMenu->addItem(pCancel);
    }
    if (HasConfirm(m_nType)) {
        pConfirm = CreatePictureButton("button_04.png", LocalText("btn_confirm"), kButtonFontSize,
                                       Color3B::black(), onPress);
        pConfirm->setTag(kConfirmTag);
        m_pOkLabel = ButtonLabel(pConfirm);
        pMenu->addItem(pConfirm);
    }
    if (pCancel && pConfirm) {
        // Side by side about the menu's centre, a tenth of the panel apart.
        const float fHalfGap = m_pPanel->contentSize().width / 20;
        pCancel->setPosition(-(fHalfGap + pCancel->contentSize().width / 2), 0);
        pConfirm->setPosition(fHalfGap + pConfirm->contentSize().width / 2, 0);
    }
    const float fX = HasTwoButtons(m_nType) ? WinSize().width / 2 : WinSize().width - kButtonsRightInset;
    pMenu->setPosition(fX, kMenuY);
    addChild(pMenu, 0, kMenuTag);
    m_pMenu = pMenu;
}

void CCAlert::SetInputPlaceHolder(const char* pszText) {
    if (m_pInputBox) m_pInputBox->setPlaceHolder(pszText ? pszText : "");
}

void CCAlert::SetOkString(const char* pszText) {
    if (m_pOkLabel) m_pOkLabel->setString(pszText ? pszText : "");
}

void CCAlert::SetCancelString(const char* pszText) {
    if (m_pCancelLabel) m_pCancelLabel->setString(pszText ? pszText : "");
}

void CCAlert::alertFunc(Ref* pSender) {
    // The delegate may remove this dialog from its parent.
    RefPtr<CCAlert> refSelf(this);
    const Node* pButton = dynamic_cast<const Node*>(pSender);
    if (pButton && m_pDelegate) {
        switch (pButton->tag()) {
            case kConfirmTag: m_pDelegate->onAlertOk(this); break;
            case kCancelTag: m_pDelegate->onAlertCancel(this); break;
            case kCloseTag: m_pDelegate->onAlertClose(this); break;
            default: break;
        }
    }
    Close();
}

void CCAlert::Close() {
    SetTagAndUserData(-1);
    // A press during the slide-in or the dimming ends them where they are.
    stopAllActions();
    Node* pDim = getChildByTag(kDimTag);
    pDim->stopAllActions();
    pDim->runAction(FadeOut::create(0.2));
    m_pMenu->setEnabled(false);
    runAction(FadeOut::create(0.2));
    runAction(Sequence::create({DelayTime::create(0.1), MoveTo::create(0.2, Vec2(0, -WinSize().height)),
                                RemoveSelf::create(true)}));
}
