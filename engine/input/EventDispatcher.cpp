/*
 * Routes input to the listeners bound to nodes of the running scene. A new touch, wheel turn,
 * context click or key builds a fresh priority list by walking the scene tree in drawing order and
 * reversing it. Listeners that accept a touch are stored as claims under its id, and its moves and
 * end go straight to them without another walk. Handlers may call back into the dispatcher, so
 * they are called from local lists, not from the member containers.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include "engine/input/TextInput.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Keeps the order of the remaining bindings, which decides who is heard first on a shared node.
// Callers spell out Binding because it cannot be deduced from a lambda.
template <class Binding>
void eraseWhere(std::vector<Binding>& list, const std::function<bool(const Binding&)>& pred) {
    list.erase(std::remove_if(list.begin(), list.end(), pred), list.end());
}

// Appends the listeners of `node`'s subtree in drawing order.
template <class Binding>
void collectInDrawingOrder(Node* node, bool visibleOnly,
                           const std::unordered_map<const Node*, std::vector<const Binding*>>& byNode,
                           std::vector<Binding>& out) {
    // An invisible node hides its whole subtree, not just its own listeners.
    if (visibleOnly && !node->isVisible()) return;
    const auto& children = node->children();
    size_t i = 0;
    // Relies on children with a negative z order coming first. With children A (-1) and B (0),
    // node P yields A, P, B, so after the reversal B is heard first and A last.
    for (; i < children.size() && children[i]->zOrder() < 0; ++i)
        collectInDrawingOrder(children[i].get(), visibleOnly, byNode, out);
    auto own = byNode.find(node);
    if (own != byNode.end())
        for (const Binding* binding : own->second) out.push_back(*binding);
    for (; i < children.size(); ++i) collectInDrawingOrder(children[i].get(), visibleOnly, byNode, out);
}

template <class Binding>
std::vector<Binding> inPriority(const std::vector<Binding>& all, bool visibleOnly) {
    Director& director = Director::instance();
    Scene* scene = director.runningScene();
    // During a transition no listener is offered new input, but touches already claimed still get
    // their moves and end.
    if (!scene || director.isInTransition() || all.empty()) return {};
    std::unordered_map<const Node*, std::vector<const Binding*>> byNode;
    for (const Binding& binding : all) byNode[binding.node].push_back(&binding);
    std::vector<Binding> ordered;
    collectInDrawingOrder(scene, visibleOnly, byNode, ordered);
    // This also reverses listeners sharing a node: the one added last is heard first.
    std::reverse(ordered.begin(), ordered.end());
    return ordered;
}

}  // namespace

void EventDispatcher::addTouchListener(TouchListener* listener, Node* node) {
    if (!listener || !node) return;
    // Nothing here clears this flag again, so it tells that a listener was once added, not that
    // one remains.
    node->m_knownToListeners = true;
    m_touchListeners.push_back({listener, node});
}

void EventDispatcher::addKeyListener(KeyListener* listener, Node* node) {
    if (!listener || !node) return;
    node->m_knownToListeners = true;
    m_keyListeners.push_back({listener, node});
}

// Claims stay, so a touch this listener already holds still reaches it.
void EventDispatcher::removeTouchListener(TouchListener* listener) {
    eraseWhere<Binding<TouchListener>>(m_touchListeners, [&](auto& b) { return b.listener == listener; });
}

void EventDispatcher::removeKeyListener(KeyListener* listener) {
    eraseWhere<Binding<KeyListener>>(m_keyListeners, [&](auto& b) { return b.listener == listener; });
}

void EventDispatcher::removeListenersForNode(Node* node) {
    eraseWhere<Binding<TouchListener>>(m_touchListeners, [&](auto& b) { return b.node == node; });
    eraseWhere<Binding<KeyListener>>(m_keyListeners, [&](auto& b) { return b.node == node; });
    // Claims go without a cancel call; the node's listeners hear nothing more of their touches.
    for (auto& [id, claims] : m_claims)
        claims.erase(std::remove_if(claims.begin(), claims.end(), [&](auto& c) { return c.node == node; }),
                     claims.end());
}

bool EventDispatcher::hasListeners(const Node* node) const {
    return std::any_of(m_touchListeners.begin(), m_touchListeners.end(), [&](auto& b) { return b.node == node; }) ||
           std::any_of(m_keyListeners.begin(), m_keyListeners.end(), [&](auto& b) { return b.node == node; });
}

std::vector<EventDispatcher::Binding<TouchListener>> EventDispatcher::touchListenersInPriority() const {
    return inPriority(m_touchListeners, true);
}

std::vector<EventDispatcher::Binding<KeyListener>> EventDispatcher::keyListenersInPriority() const {
    return inPriority(m_keyListeners, false);
}

// If A accepts without swallowing and B below it accepts and swallows, both hold the touch and
// listeners under B are never asked.
void EventDispatcher::touchBegan(const Touch& touch) {
    finishTouch(touch, true);  // a touch id that never ended starts afresh
    TextInput::instance().touchBegan(touch.location);
    std::vector<Claim> claims;
    for (auto& binding : touchListenersInPriority()) {
        TouchListener& listener = *binding.listener;
        if (!listener.isEnabled() || !listener.onTouchBegan || !binding.node->isRunning()) continue;
        // Keeps the node alive if its own handler removes it from the scene.
        RefPtr<Node> protector(binding.node);
        if (!listener.onTouchBegan(touch)) continue;
        claims.push_back({binding.listener, protector});
        if (listener.swallowsTouches()) break;
    }
    if (!claims.empty()) m_claims[touch.id] = std::move(claims);
}

void EventDispatcher::touchMoved(const Touch& touch) {
    auto it = m_claims.find(touch.id);
    if (it == m_claims.end()) return;
    // Copied because a handler may end the touch or remove a node's listeners, changing the stored
    // list during the loop.
    std::vector<Claim> claims = it->second;
    for (auto& claim : claims)
        if (claim.listener->onTouchMoved && claim.node->isRunning()) claim.listener->onTouchMoved(touch);
}

void EventDispatcher::touchEnded(const Touch& touch) { finishTouch(touch, false); }
void EventDispatcher::touchCancelled(const Touch& touch) { finishTouch(touch, true); }

void EventDispatcher::finishTouch(const Touch& touch, bool cancelled) {
    auto it = m_claims.find(touch.id);
    if (it == m_claims.end()) return;
    std::vector<Claim> claims = std::move(it->second);
    // Erased before any handler runs, so a nested call for the same id finds nothing and no claim
    // is finished twice. Unlike moves, the end is delivered even if the node has left the stage.
    m_claims.erase(it);
    for (auto& claim : claims) {
        auto& handler = cancelled ? claim.listener->onTouchCancelled : claim.listener->onTouchEnded;
        if (handler) handler(touch);
    }
}

void EventDispatcher::cancelAllTouches() {
    std::map<int, std::vector<Claim>> claims;
    // Touches begun by a handler during the loop land in the emptied map and are not cancelled
    // here.
    claims.swap(m_claims);
    for (auto& [id, list] : claims)
        for (auto& claim : list)
            if (claim.listener->onTouchCancelled) {
                // Only the id is known here; the other fields keep their defaults.
                Touch touch;
                touch.id = id;
                claim.listener->onTouchCancelled(touch);
            }
}

template <class Event>
void EventDispatcher::offerUntilTaken(std::function<bool(const Event&)> TouchListener::*handler, const Event& event) {
    for (auto& binding : touchListenersInPriority()) {
        TouchListener& listener = *binding.listener;
        if (!listener.isEnabled() || !(listener.*handler) || !binding.node->isRunning()) continue;
        RefPtr<Node> protector(binding.node);
        if ((listener.*handler)(event)) return;
    }
}

void EventDispatcher::wheelTurned(const Wheel& wheel) { offerUntilTaken(&TouchListener::onWheel, wheel); }

void EventDispatcher::contextClicked(const ContextClick& click) {
    offerUntilTaken(&TouchListener::onContextClick, click);
}

// Every listener on a running node hears the key, even if invisible; none can take it from the
// others.
void EventDispatcher::keyPressed(KeyCode key) {
    for (auto& binding : keyListenersInPriority()) {
        RefPtr<Node> protector(binding.node);
        // Checked at each call, since an earlier handler may have taken the node off the stage.
        if (binding.listener->onKeyPressed && binding.node->isRunning()) binding.listener->onKeyPressed(key);
    }
}

void EventDispatcher::keyReleased(KeyCode key) {
    for (auto& binding : keyListenersInPriority()) {
        RefPtr<Node> protector(binding.node);
        if (binding.listener->onKeyReleased && binding.node->isRunning()) binding.listener->onKeyReleased(key);
    }
}

// Drops touches in progress silently, where cancelAllTouches would call their cancel handlers.
void EventDispatcher::reset() {
    m_claims.clear();
    m_touchListeners.clear();
    m_keyListeners.clear();
}

}  // namespace engine
