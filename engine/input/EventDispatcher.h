#pragma once
// Delivers touches, wheel turns and keys to the listeners of the nodes of the running
// scene, topmost node first (the reverse of drawing order).

#include <functional>
#include <map>
#include <vector>
#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"

namespace engine {

class Node;

class EventDispatcher {
public:
    void addTouchListener(TouchListener* listener, Node* node);
    void addKeyListener(KeyListener* listener, Node* node);
    void removeTouchListener(TouchListener* listener);
    void removeKeyListener(KeyListener* listener);
    void removeListenersForNode(Node* node);
    bool hasListeners(const Node* node) const;

    void touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    // Ends every touch in progress (a scene change takes the stage away).
    void cancelAllTouches();
    // To the touch listeners with a wheel handler, topmost first, until one takes it.
    void wheelTurned(const Wheel& wheel);
    // To the touch listeners with a context-click handler, topmost first, until one takes it.
    void contextClicked(const ContextClick& click);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);

    void reset();

private:
    struct Claim {
        RefPtr<TouchListener> listener;
        RefPtr<Node> node;
    };
    template <class L> struct Binding {
        RefPtr<L> listener;
        Node* node;
    };

    // Listeners of running (and, for touches, visible) nodes, topmost first.
    std::vector<Binding<TouchListener>> touchListenersInPriority() const;
    // To the touch listeners with this handler, topmost first, until one returns true.
    template <class Event>
    void offerUntilTaken(std::function<bool(const Event&)> TouchListener::*handler, const Event& event);
    std::vector<Binding<KeyListener>> keyListenersInPriority() const;
    void finishTouch(const Touch& touch, bool cancelled);

    std::vector<Binding<TouchListener>> m_touchListeners;
    std::vector<Binding<KeyListener>> m_keyListeners;
    std::map<int, std::vector<Claim>> m_claims;  // by touch id
};

}  // namespace engine
