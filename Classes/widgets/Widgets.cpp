#include "widgets/Widgets.h"

#include "bridge/CCObjCalls.h"
#include "core/GameData.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "engine/scene/Director.h"

using namespace engine;

namespace {

// The label's tag on its button.
constexpr int kButtonLabelTag = 1;

}  // namespace

MenuItemSprite* CreatePictureButton(const char* pszPicture, const char* pszText, float fFontSize, Color3B color,
                                    MenuCallback callback) {
    Label* pLabel = Label::createWithSystemFont(pszText ? pszText : "", kSystemFont, fFontSize);
    pLabel->setColor(color);
    Node* pNormal = CreateSpriteA(pszPicture);
    if (!pNormal) {
        pNormal = Node::create();
        pNormal->setContentSize(pLabel->contentSize());
    }
    MenuItemSprite* pButton = MenuItemSprite::create(pNormal, nullptr, std::move(callback));
    const Size size = pButton->contentSize();
    pLabel->setPosition(size.width / 2, size.height / 2);
    pButton->addChild(pLabel, 1, kButtonLabelTag);
    return pButton;
}

Label* ButtonLabel(MenuItemSprite* pButton) {
    return pButton ? dynamic_cast<Label*>(pButton->getChildByTag(kButtonLabelTag)) : nullptr;
}

Node* PictureOr(const char* pszPicture, Size fallback) {
    if (Sprite* pSprite = CreateSpriteA(pszPicture)) return pSprite;
    Node* pBlank = Node::create();
    pBlank->setContentSize(fallback);
    pBlank->setAnchorPoint(Vec2(0.5f, 0.5f));
    return pBlank;
}

Node* BarOr(const char* pszPicture, float fWidth, float fHeight) {
    if (Node* pBar = Create9Box(pszPicture, fWidth, fHeight)) return pBar;
    Node* pBlank = Node::create();
    pBlank->setContentSize(Size(fWidth, fHeight));
    pBlank->setAnchorPoint(Vec2(0.5f, 0.5f));
    return pBlank;
}

MenuItemSprite* PictureItem(const char* pszPicture, Size fallback, MenuCallback callback) {
    return MenuItemSprite::create(PictureOr(pszPicture, fallback), nullptr, std::move(callback));
}

void AddWidthBackground(Node* pParent, const char* pszPicture, int nZOrder, int nTag) {
    Sprite* pPicture = CreateSpriteA(pszPicture);
    if (!pPicture || pPicture->contentSize().width <= 0) return;
    const Size win = Director::instance().winSize();
    pPicture->setScale(win.width / pPicture->contentSize().width);
    pPicture->setAnchorPoint(Vec2(0.5f, 1));
    pPicture->setPosition(win.width / 2, win.height);
    pParent->addChild(pPicture, nZOrder, nTag);
}

TouchListener* SwallowEveryTouch(Node* pNode) {
    TouchListener* pListener = TouchListener::create();
    pListener->setSwallowTouches(true);
    pListener->onTouchBegan = [](const Touch&) { return true; };
    pListener->onWheel = [](const Wheel&) { return true; };
    pListener->onContextClick = [](const ContextClick&) { return true; };
    pNode->addTouchListener(pListener);
    return pListener;
}

Sprite* CreateSpinner() {
    Sprite* pSpinner = CreateSpriteA("login_mark.png");
    if (pSpinner) pSpinner->runAction(RepeatForever::create(RotateBy::create(0.1, 20)));
    return pSpinner;
}

void SqueezeToWidth(Label* pLabel, float fMaxWidth) {
    if (!pLabel) return;
    pLabel->setScale(1);
    const float fWidth = pLabel->contentSize().width;
    if (fWidth > fMaxWidth && fWidth > 0) pLabel->setScaleX(fMaxWidth / fWidth);
}

std::string ShownListText(const std::string& strText) {
    size_t nChars = 0;
    for (size_t i = 0; i < strText.size(); ++i) {
        const bool bContinuation = (static_cast<unsigned char>(strText[i]) & 0xC0) == 0x80;
        if (!bContinuation && ++nChars > kMaxShownListChars) return strText.substr(0, i);
    }
    return strText;
}

std::string VersionText(const std::string& strVersion, int nServerType) {
    switch (nServerType) {
        case 1: return strVersion + "(Test)";
        case 2: return strVersion + "(UAT)";
        default: return strVersion;
    }
}

void ShowVersionLabel(Node* pScreen, int nTag, int nZOrder) {
    const std::string strText = VersionText(CCObjCalls::Share()->GetAppVersion(), GameData::Share()->m_nServerType);
    if (auto* pShown = dynamic_cast<Label*>(pScreen->getChildByTag(nTag))) {
        pShown->setString(strText);
        return;
    }
    Label* pLabel = Label::createWithSystemFont(strText, kSystemFont, 20);
    pLabel->setColor(Color3B::black());
    pLabel->setAnchorPoint(Vec2(0, 0));
    pLabel->setPosition(0, 0);
    pScreen->addChild(pLabel, nZOrder, nTag);
}
