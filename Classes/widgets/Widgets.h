// Small pieces every screen builds with: a picture button with a centred
// label, the turning spinner, and squeezing a label into a width.
#pragma once

#include <cstddef>
#include <string>

#include "engine/base/Color.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/MenuItemSprite.h"

// Labels ask for the system font by this name.
constexpr const char* kSystemFont = "";

// A menu item drawn with the picture and the text centred on it. Without the
// picture the item is the size of its text, so the button still shows and works.
engine::MenuItemSprite* CreatePictureButton(const char* pszPicture, const char* pszText, float fFontSize,
                                            engine::Color3B color, engine::MenuCallback callback);
// The label of a button made by CreatePictureButton.
engine::Label* ButtonLabel(engine::MenuItemSprite* pButton);

// The picture as a sprite; without it a blank node of `fallback` size, so
// what sits on it keeps its place. Anchored at its centre either way.
engine::Node* PictureOr(const char* pszPicture, engine::Size fallback);
// A nine-slice bar of the picture, fWidth x fHeight, or a blank node of that
// size; anchored at its centre either way.
engine::Node* BarOr(const char* pszPicture, float fWidth, float fHeight);
// A menu item of one picture (PictureOr), so it still takes taps without it.
engine::MenuItemSprite* PictureItem(const char* pszPicture, engine::Size fallback, engine::MenuCallback callback);
// The screens' background: the picture scaled to the window's width, hanging
// from the top edge; nothing without the picture.
void AddWidthBackground(engine::Node* pParent, const char* pszPicture, int nZOrder = 0, int nTag = -1);

// Takes and swallows every touch, every turn of the mouse wheel and every right click while
// pNode is on the stage, so nothing behind a modal layer reacts or scrolls;
// the listener it installed.
engine::TouchListener* SwallowEveryTouch(engine::Node* pNode);

// "login_mark.png" turning by 20 degrees every 0.1 s for ever; null without the picture.
engine::Sprite* CreateSpinner();

// Back to scale 1, then narrowed in x only so it is no wider than fMaxWidth.
void SqueezeToWidth(engine::Label* pLabel, float fMaxWidth);

// Texts from the server longer than this are cut for a list (class names,
// member names, locations); whoever needs the whole text keeps it. A row
// shows a few dozen characters legibly; squeezed into it, 200 are already
// far below a pixel a character, and every row in view keeps its text
// picture: a thousand characters took about 5 MB a row.
constexpr size_t kMaxShownListChars = 200;
// The text as a list shows it: its first kMaxShownListChars characters, cut
// between two UTF-8 characters.
std::string ShownListText(const std::string& strText);

// The platform's version text, marked "(Test)" on the test server (type 1)
// and "(UAT)" on the acceptance-test server (type 2).
std::string VersionText(const std::string& strVersion, int nServerType);
// The version label of the login screen and the main menu: the reported
// version, marked by the server type, at the screen's bottom left (system
// font 20, black) under nTag; an existing one gets the new text.
void ShowVersionLabel(engine::Node* pScreen, int nTag, int nZOrder);
