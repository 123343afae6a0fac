// Sprites, panels and text blocks that also find pictures the application
// stored in the writable directory (downloaded avatars), and files that an
// updated copy in the writable directory may replace.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"

// The picture as a sprite frame of the cache, else through the resource
// lookup, else from the writable directory; null when none has it.
engine::Sprite* CreateSpriteA(const char* pszName);
// A nine-slice sprite of CreateSpriteA's picture, fWidth x fHeight, anchored
// at its centre; null when the picture cannot be found.
engine::Scale9Sprite* Create9Box(const char* pszName, float fWidth, float fHeight);
// Adds pChild at the centre of pParent's bounding box; returns pParent.
engine::Node* AddIcon(engine::Node* pParent, engine::Node* pChild, int nZOrder, int nTag);
// Stacked left-aligned labels, one per non-empty line, the first at the top;
// the node is fWidth wide and as tall as its lines.
engine::Node* LongText(const std::string& strText, const std::string& strFont, float fSize, float fWidth);
// The whole file, the copy in the writable directory first, else through the
// resource lookup; null (and nSize 0) when neither exists.
std::unique_ptr<unsigned char[]> LoadUpdateFile(const char* pszName, size_t& nSize);
