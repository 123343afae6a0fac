/*
 * Builds the buttons, labels, number texts and touch catchers for the roll-call screens. BoxButton
 * rests on two of the others, TextLabel for its words and AddCentred for their place. Nothing is
 * remembered between calls; LevelTimeText reads the timeout level afresh, so a new level must be
 * set before it is called.
 */
#include "screens/rollcall/ScreenParts.h"

#include <cstdio>
#include <utility>

#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "rollcall/TimeoutLevel.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace rollcallui {

MenuItemSprite* BoxButton(const char* pszPicture, float fWidth, float fHeight, const char* pszText, float fFontSize,
                          Color3B color, MenuCallback callback) {
    MenuItemSprite* pButton = MenuItemSprite::create(BarOr(pszPicture, fWidth, fHeight), nullptr, std::move(callback));
    AddCentred(pButton, TextLabel(pszText ? pszText : "", fFontSize, color), 1);
    return pButton;
}

Label* TextLabel(const std::string& strText, float fSize, Color3B color) {
    Label* pLabel = Label::createWithSystemFont(strText, kSystemFont, fSize);
    pLabel->setColor(color);
    return pLabel;
}

std::string FormatNumbers(const char* pszFormat, int nFirst, int nSecond) {
    char szText[1024];
    // A null format gives an empty text; "%d/%d" with 3 and 20 gives "3/20".
    std::snprintf(szText, sizeof szText, pszFormat ? pszFormat : "", nFirst, nSecond);
    return szText;
}

std::string LevelTimeText() {
    char szText[1024];
    std::snprintf(szText, sizeof szText, LocalText("rollcall_show_level_time"), static_cast<int>(TimeoutLevel::Get()));
    return szText;
}

RefPtr<TouchListener> TakeTouchesOn(Node* pNode) {
    RefPtr<TouchListener> refTouches = TouchListener::create();
    refTouches->setSwallowTouches(true);
    // The box is read at each touch, so the node may move later, but it must be alive whenever the
    // listener fires.
    refTouches->onTouchBegan = [pNode](const Touch& touch) {
        return pNode->worldBoundingBox().containsPoint(touch.location);
    };
    pNode->addTouchListener(refTouches.get());
    return refTouches;
}

void AddCentred(Node* pParent, Node* pChild, int nZOrder, int nTag) {
    const Size size = pParent->contentSize();
    // The size is read once: a 500 x 80 parent puts the child at (250, 40), and resizing the
    // parent later leaves it there.
    pChild->setPosition(size.width / 2, size.height / 2);
    pParent->addChild(pChild, nZOrder, nTag);
}

}  // namespace rollcallui
