#pragma once
// The order Tab walks the edit boxes of a scene: the order a reader meets
// them on the screen, top to bottom, and left to right along a row (boxes
// whose top edges are level). Screens add their nodes in whatever order suits
// their building, and layers and z-orders reorder the tree, so the tree is no
// guide; what the user sees is.

#include <vector>
#include "engine/input/TextInput.h"

namespace engine {

class EditBox;
class Node;

// The boxes under `root` that can take the focus (on the stage, visible up
// the tree and enabled), in reading order.
std::vector<EditBox*> editBoxesInTabOrder(Node* root);

// Where Tab or Shift+Tab goes from `from`, wrapping around at the ends; null
// when no other box of its scene can take the focus.
EditBox* nextInTabOrder(EditBox* from, FocusDirection direction);

}  // namespace engine
