#include "engine/ui/TabOrder.h"

#include <algorithm>
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"

namespace engine {
namespace {

// A hidden node hides its subtree, so the walk stops there.
void collect(Node* node, std::vector<EditBox*>& out) {
    if (!node->isVisible()) return;
    if (auto* box = dynamic_cast<EditBox*>(node); box && box->isEnabled() && box->isRunning()) out.push_back(box);
    for (const auto& child : node->children()) collect(child.get(), out);
}

bool readsBefore(const EditBox* a, const EditBox* b) {
    const Rect ra = a->worldBoundingBox(), rb = b->worldBoundingBox();
    if (ra.maxY() != rb.maxY()) return ra.maxY() > rb.maxY();
    return ra.minX() < rb.minX();
}

}  // namespace

std::vector<EditBox*> editBoxesInTabOrder(Node* root) {
    std::vector<EditBox*> boxes;
    if (root) collect(root, boxes);
    // Stable: boxes on the very same spot keep the order of the tree.
    std::stable_sort(boxes.begin(), boxes.end(), readsBefore);
    return boxes;
}

EditBox* nextInTabOrder(EditBox* from, FocusDirection direction) {
    std::vector<EditBox*> boxes = editBoxesInTabOrder(from->scene());
    auto here = std::find(boxes.begin(), boxes.end(), from);
    if (here == boxes.end() || boxes.size() < 2) return nullptr;
    const size_t count = boxes.size(), index = size_t(here - boxes.begin());
    const size_t next = direction == FocusDirection::Next ? (index + 1) % count : (index + count - 1) % count;
    return boxes[next];
}

}  // namespace engine
