/*
 * Keeps a tree of nodes whose children stay sorted by z-order, and turns it into transforms,
 * bounds and drawing. Adding to or removing from a running parent passes onEnter or onExit down
 * the subtree. Setters store a value, drop the cached bounds it affects and raise the redraw
 * signal; visit() later works those bounds out again on demand and uses them to skip what lies
 * outside the shown area. Actions, timers and listeners live in the Director's managers, with the
 * node as their key.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include "engine/action/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace engine {

namespace {

constexpr size_t kFirstChildrenRoom = 4;

}  // namespace

Node::~Node() {
    Director& director = Director::instance();
    if (m_knownToActions) director.actionManager().forgetTarget(this);
    if (wasScheduled()) director.scheduler().unscheduleAllForTarget(this);
    if (m_knownToListeners) director.eventDispatcher().removeListenersForNode(this);
    // A child may outlive its parent through another strong reference; its plain back pointer must
    // not be left dangling.
    for (auto& child : m_children) child->m_parent = nullptr;
}

// ---- tree

void Node::addChild(Node* child) { if (child) insertChild(child, child->m_zOrder, child->m_tag); }
// The forms without a z-order or tag keep the value the child already carries. A null child is
// ignored.
void Node::addChild(Node* child, int zOrder) { if (child) insertChild(child, zOrder, child->m_tag); }
void Node::addChild(Node* child, int zOrder, int tag) { if (child) insertChild(child, zOrder, tag); }

void Node::insertChild(Node* child, int zOrder, int tag) {
    if (child->m_parent) {
        logWarning("addChild: the node already has a parent; remove it from its parent first");
        return;
    }
    child->m_zOrder = zOrder;
    child->m_tag = tag;
    child->m_parent = this;
    // A node that gets a child mostly gets a few: room for them at once
    // spares the growing by one and two (the smallest block costs as much).
    if (m_children.capacity() == 0) m_children.reserve(kFirstChildrenRoom);
    // The first child with a greater z-order marks the spot, so the list stays sorted and equals
    // keep their order. With z-orders 0, 0, 5, a new child of 0 goes to index 2.
    auto position = std::upper_bound(m_children.begin(), m_children.end(), zOrder,
                                     [](int z, const RefPtr<Node>& n) { return z < n->m_zOrder; });
    // Holds the child through onEnter(), whose hooks may take it out of the tree again.
    RefPtr<Node> protector(child);
    m_children.insert(position, protector);
    extentChanged();
    // Comes last because the hooks may change m_children and make `position` invalid.
    if (m_running) child->onEnter();
}

void Node::removeChild(Node* child, bool cleanup) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) detachChild(static_cast<size_t>(it - m_children.begin()), cleanup);
}

// The child leaves the list first but keeps its parent pointer until both hooks are done. A hook
// can therefore still reach parent(), and insertChild() refuses to put the node elsewhere in the
// meantime.
void Node::detachChild(size_t index, bool cleanup) {
    RefPtr<Node> child = m_children[index];  // alive until the hooks are done
    m_children.erase(m_children.begin() + static_cast<long>(index));
    extentChanged();
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    child->m_parent = nullptr;
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

// Takes the last child each time, so no others have to shift, and looks at the list afresh, so
// children added by a hook go too.
void Node::removeAllChildren(bool cleanup) {
    while (!m_children.empty()) detachChild(m_children.size() - 1, cleanup);
}

// The parent may hold the last reference: the node can be gone when this returns.
void Node::removeFromParent(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
    for (auto& child : m_children)
        if (child->m_tag == tag) return child.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& child : m_children)
        if (child->m_name == name) return child.get();
    return nullptr;
}

// Only the topmost ancestor is examined, which may be the node itself. The result is null when
// that root is not a Scene.
Scene* Node::scene() const {
    const Node* node = this;
    while (node->m_parent) node = node->m_parent;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

void Node::setZOrder(int zOrder) {
    if (!m_parent) {
        m_zOrder = zOrder;
        return;
    }
    // Order changes what covers what but not where anything lies, so the cached bounds stay valid.
    lookChanged();
    // Re-inserted as the newest arrival among children of the same z-order.
    Node* parent = m_parent;
    auto& siblings = parent->m_children;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    // Keeps the node alive between the erase and the insert, when the list no longer holds it.
    RefPtr<Node> self = *it;
    siblings.erase(it);
    // Changed only while the node is out of the list; the search below needs the list sorted.
    m_zOrder = zOrder;
    auto position = std::upper_bound(siblings.begin(), siblings.end(), zOrder,
                                     [](int z, const RefPtr<Node>& n) { return z < n->m_zOrder; });
    siblings.insert(position, self);
}

// ---- geometry

void Node::setPosition(Vec2 position) {
    // An equal value returns early here and in the setters below, which keeps the cached bounds
    // and asks for no redraw.
    if (position == m_position) return;
    m_position = position;
    placementChanged();
}

void Node::setAnchorPoint(Vec2 anchor) {
    if (anchor == m_anchorPoint) return;
    m_anchorPoint = anchor;
    placementChanged();
}

void Node::setContentSize(Size size) {
    if (size == m_contentSize) return;
    m_contentSize = size;
    extentChanged();
    placementChanged();  // the anchor is a share of the size
}

void Node::setScale(float sx, float sy) {
    if (sx == m_scaleX && sy == m_scaleY) return;
    m_scaleX = sx;
    m_scaleY = sy;
    placementChanged();
}

void Node::setRotation(float degrees) {
    if (degrees == m_rotation) return;
    m_rotation = degrees;
    placementChanged();
}

// Applied to a point from right to left: shift by the anchor, scale, turn, then move to the
// position, so the anchor lands on m_position. For a 100 x 50 node at (200, 100) with anchor (0.5,
// 0.5) and scale 2, the offset is 200 - 50 * 2 = 100 and 100 - 25 * 2 = 50; its centre (50, 25)
// maps to (200, 100).
AffineTransform Node::nodeToParentTransform() const {
    Vec2 anchorInPoints(m_anchorPoint.x * m_contentSize.width, m_anchorPoint.y * m_contentSize.height);
    // Most nodes are not turned: their transform is written down at once
    // (a walk over a long list takes it for every node).
    if (m_rotation == 0)
        return {m_scaleX, 0, 0, m_scaleY, m_position.x - anchorInPoints.x * m_scaleX,
                m_position.y - anchorInPoints.y * m_scaleY};
    AffineTransform t = AffineTransform::translation(m_position.x, m_position.y) *
                        AffineTransform::rotationDegrees(m_rotation);
    if (m_scaleX != 1 || m_scaleY != 1) t = t * AffineTransform::scaling(m_scaleX, m_scaleY);
    if (anchorInPoints.x != 0 || anchorInPoints.y != 0)
        t = t * AffineTransform::translation(-anchorInPoints.x, -anchorInPoints.y);
    return t;
}

AffineTransform Node::nodeToWorldTransform() const {
    AffineTransform t = nodeToParentTransform();
    // Each ancestor multiplies from the left because it acts after everything below it. Nothing is
    // cached, so the cost grows with the depth.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform() * t;
    return t;
}

// Covers the node's own rectangle only; boundsInParent() also takes in the children.
Rect Node::boundingBox() const {
    return nodeToParentTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().applyToRect(Rect(0, 0, m_contentSize.width, m_contentSize.height));
}

bool Node::containsWorldPoint(Vec2 worldPoint) const {
    // Testing in node space keeps the check exact for a turned node, whose upright box would be
    // larger than its outline.
    return Rect(0, 0, m_contentSize.width, m_contentSize.height).containsPoint(convertToNodeSpace(worldPoint));
}

// ---- input

void Node::addTouchListener(TouchListener* listener) {
    Director::instance().eventDispatcher().addTouchListener(listener, this);
}

void Node::addKeyListener(KeyListener* listener) {
    Director::instance().eventDispatcher().addKeyListener(listener, this);
}

// ---- appearance

void Node::setVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    // Hidden children still count in subtreeBounds(), so showing or hiding a node needs a redraw
    // but no new bounds.
    lookChanged();
}

void Node::setOpacity(uint8_t opacity) {
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    lookChanged();
}

void Node::setColor(Color3B color) {
    if (color == m_color) return;
    m_color = color;
    lookChanged();
}

bool Node::isVisibleOnScreen() const {
    for (const Node* n = this; n; n = n->m_parent)
        if (!n->m_visible) return false;
    return true;
}

uint8_t Node::displayedOpacity() const {
    unsigned opacity = m_opacity;
    // Each step divides by 255 and rounds down: 128 under a parent of 128 gives 16384 / 255 = 64.
    for (const Node* p = m_parent; p; p = p->m_parent) opacity = opacity * p->m_opacity / 255;
    return static_cast<uint8_t>(opacity);
}

// ---- stage hooks

namespace {

// Most nodes have a few children at most; their snapshot stays off the heap.
constexpr size_t kChildrenKeptInPlace = 8;

}  // namespace

// The hooks may add or remove children, which would invalidate iterators into m_children, so both
// branches walk a copy of strong references.
template <class Visit>
void Node::forEachChildAtStart(Visit&& visit) {
    const size_t count = m_children.size();
    if (count == 0) return;
    if (count > kChildrenKeptInPlace) {
        std::vector<RefPtr<Node>> snapshot = m_children;
        for (auto& child : snapshot) visit(*child);
        return;
    }
    RefPtr<Node> snapshot[kChildrenKeptInPlace];
    std::copy(m_children.begin(), m_children.end(), snapshot);
    for (size_t i = 0; i < count; ++i) visit(*snapshot[i]);
}

void Node::onEnter() {
    // Set before anything else: lookChanged() is silent on a node that is not running, and a child
    // added by a hook is entered by insertChild() only if this is already true.
    m_running = true;
    lookChanged();
    forEachChildAtStart([this](Node& child) {
        // A sibling's hook may have removed this child or entered it already; the check keeps
        // onEnter() from reaching it wrongly or twice.
        if (child.m_parent == this && !child.m_running) child.onEnter();
    });
}

void Node::onExit() {
    // Must come before m_running is lowered, or the redraw signal would not be raised.
    lookChanged();
    m_running = false;
    forEachChildAtStart([this](Node& child) {
        if (child.m_parent == this && child.m_running) child.onExit();
    });
}

void Node::cleanup() {
    if (m_knownToActions) stopAllActions();
    if (wasScheduled()) unscheduleAll();
    // Unlike the stage hooks, this also reaches a child that an earlier sibling's cleanup
    // detached.
    forEachChildAtStart([](Node& child) { child.cleanup(); });
}

// ---- actions

Action* Node::runAction(Action* action) {
    Director::instance().actionManager().addAction(action, this);
    return action;
}

void Node::stopAllActions() { Director::instance().actionManager().removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { Director::instance().actionManager().removeAction(action); }
size_t Node::runningActionCount() const { return Director::instance().actionManager().runningActionCount(this); }

// ---- scheduling

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    Director::instance().scheduler().schedule(std::move(callback), this, interval, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    // Interval 0 and repeat 0 make the first call the last. Without a delay it comes at the next
    // scheduler update that finds the node unpaused.
    Director::instance().scheduler().schedule(std::move(callback), this, 0, key, 0, delay);
}

void Node::unschedule(const std::string& key) { Director::instance().scheduler().unschedule(key, this); }
void Node::unscheduleAll() { Director::instance().scheduler().unscheduleAllForTarget(this); }
bool Node::isScheduled(const std::string& key) const { return Director::instance().scheduler().isScheduled(key, this); }

// Names this node alone as the target; its children are not passed on.
void Node::pauseSchedulerAndActions() {
    Director::instance().scheduler().pauseTarget(this);
    Director::instance().actionManager().pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
    Director::instance().scheduler().resumeTarget(this);
    Director::instance().actionManager().resumeTarget(this);
}

// ---- drawing

namespace {

// Below this many children, testing each in world space costs less than
// taking the shown area into the node's space first.
constexpr size_t kChildrenTestedLocally = 8;

}  // namespace

// Without a renderer the walk covers all visible nodes, even fully transparent or distant ones,
// and draws nothing.
void Node::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!m_visible) return;
    const AffineTransform world = parentToWorld * nodeToParentTransform();
    const uint8_t opacity = static_cast<uint8_t>(unsigned(m_opacity) * parentOpacity / 255);
    // Long lists lie mostly outside the window or their scroll view: what
    // cannot show is not walked, let alone drawn.
    std::optional<Rect> shownHere;
    if (renderer) {
        // Children multiply their opacity by this one, so nothing below could show either.
        if (opacity == 0) return;
        const std::optional<Rect> shown = renderer->shownArea();
        // Uses the bounds of the whole subtree, so a node outside the shown area is still walked
        // when a child reaches into it.
        if (shown && !world.applyToRect(subtreeBounds()).overlaps(*shown)) return;
        // A zero determinant, as with a scale of 0, has no inverse; each child then makes the test
        // itself in world space.
        if (shown && m_children.size() >= kChildrenTestedLocally && world.a * world.d - world.b * world.c != 0)
            shownHere = world.inverse().applyToRect(*shown);
    }
    size_t i = 0;
    // Children below zero lie behind the node's own picture. With z-orders -1, 0, 3 the order is
    // -1, the node, 0, 3.
    for (; i < m_children.size() && m_children[i]->m_zOrder < 0; ++i)
        visitChild(*m_children[i], renderer, world, opacity, shownHere);
    if (renderer) draw(*renderer, world, opacity);
    for (; i < m_children.size(); ++i) visitChild(*m_children[i], renderer, world, opacity, shownHere);
}

void Node::visitChild(Node& child, Renderer* renderer, const AffineTransform& world, uint8_t opacity,
                      const std::optional<Rect>& shownHere) {
    if (shownHere && !child.boundsInParent().overlaps(*shownHere)) return;
    child.visit(renderer, world, opacity);
}

Rect Node::boundsInParent() const {
    if (!m_boundsInParentKnown) {
        // Calls subtreeBounds() first, so these bounds are known only while the subtree's are;
        // extentChanged() relies on that and clears both together.
        m_boundsInParent = nodeToParentTransform().applyToRect(subtreeBounds());
        m_boundsInParentKnown = true;
    }
    return m_boundsInParent;
}

void Node::draw(Renderer&, const AffineTransform&, uint8_t) {}

// Recurses through boundsInParent(), which fills the children's caches on the way. A 100 x 100
// node with an unscaled 50 x 50 child at (80, 0), anchor (0, 0), gets a width of 130. A clipping
// node needs only its own rectangle and leaves its children alone.
Rect Node::subtreeBounds() const {
    if (m_subtreeBoundsKnown) return m_subtreeBounds;
    Rect bounds(0, 0, m_contentSize.width, m_contentSize.height);
    if (!clipsChildren())
        for (const auto& child : m_children)
            bounds = bounds.merged(child->boundsInParent());
    m_subtreeBounds = bounds;
    m_subtreeBoundsKnown = true;
    return bounds;
}

// ---- what the window shows

// A subtree whose bounds are known has children whose bounds are known, so
// the walk up stops at the first ancestor that has to work them out anyway.
void Node::extentChanged() {
    for (Node* node = this; node && node->m_subtreeBoundsKnown; node = node->m_parent) {
        node->m_subtreeBoundsKnown = false;
        node->m_boundsInParentKnown = false;
    }
    // Needed even when the loop cleared nothing: bounds nobody had asked for can still belong to a
    // picture that changed.
    lookChanged();
}

}  // namespace engine
