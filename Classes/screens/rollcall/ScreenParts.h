// Pieces the roll-call screen and the level picker build with. Each stands in
// a plain node of the intended size when its picture is missing, so what sits
// on it keeps its place and a button can still be seen and tapped.
#pragma once

#include <string>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/base/Geometry.h"
#include "engine/nodes/Label.h"
#include "engine/ui/MenuItemSprite.h"

namespace rollcallui {

// A menu item of a nine-slice picture, fWidth x fHeight, with the text centred on it.
engine::MenuItemSprite* BoxButton(const char* pszPicture, float fWidth, float fHeight, const char* pszText,
                                  float fFontSize, engine::Color3B color, engine::MenuCallback callback);
// A system-font label.
engine::Label* TextLabel(const std::string& strText, float fSize, engine::Color3B color = engine::Color3B::white());
// The format (a message of the string table, or "%d/%d") with two integers,
// at most 1023 characters.
std::string FormatNumbers(const char* pszFormat, int nFirst, int nSecond);
// The level-time label's text: the timeout level in whole seconds.
std::string LevelTimeText();
// Takes every touch that starts on the node (a banner over the list), so a
// tap on it is not taken for one on what lies under it; the caller keeps the
// listener for as long as the node is shown.
engine::RefPtr<engine::TouchListener> TakeTouchesOn(engine::Node* pNode);
// Places pChild at the centre of pParent's own rectangle and adds it.
void AddCentred(engine::Node* pParent, engine::Node* pChild, int nZOrder = 0, int nTag = -1);

}  // namespace rollcallui
