#pragma once
// A window onto a larger container that the finger drags around, or the
// mouse wheel turns when the pointer is over the view.
//
// Two sizes are involved. The node itself is as large as its view: that is
// what Node::contentSize(), boundingBox() and the anchor see through a Node
// pointer. The scrollable content is the container's size: ScrollView's own
// setContentSize() and contentSize() mean that one, so screens size the
// content with scrollView->setContentSize(...). The offset is the container's
// position: (0, 0) puts the content's bottom-left corner on the view's, and a
// vertical offset of minContainerOffset().y shows the top.
//
// Children of the container draw above the scroll view and hear touches
// first; a Menu inside must call setSwallowTouches(false) or dragging from
// its items will not scroll. Scroll through setContentOffset: moving the
// container directly bypasses the hooks subclasses rely on.

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/scene/Node.h"

namespace engine {

enum class ScrollDirection { None, Horizontal, Vertical, Both };
enum class ScrollAnimation { None, Animated };

class ScrollView : public Node {
public:
    // A null container becomes an empty node.
    static ScrollView* create(Size viewSize, Node* container = nullptr);

    Size viewSize() const { return Node::contentSize(); }
    void setViewSize(Size size);
    Node* container() const { return m_container.get(); }
    // Replaces the container; a null one is ignored.
    void setContainer(Node* container);

    // The scrollable content's size (the container's), not the view's.
    Size contentSize() const { return m_container->contentSize(); }
    void setContentSize(Size size) override;

    ScrollDirection direction() const { return m_direction; }
    void setDirection(ScrollDirection direction) { m_direction = direction; }

    Vec2 contentOffset() const { return m_container->position(); }
    // Not clamped: the offset is taken as given. Animated scrolls take 0.15 s.
    void setContentOffset(Vec2 offset, ScrollAnimation animation = ScrollAnimation::None);
    void setContentOffset(Vec2 offset, bool animated) {
        setContentOffset(offset, animated ? ScrollAnimation::Animated : ScrollAnimation::None);
    }
    // The bounds a drag keeps the offset within. Content smaller than the
    // view stays at the view's top-left corner.
    Vec2 minContainerOffset() const;
    Vec2 maxContainerOffset() const { return Vec2(); }
    Vec2 clampedOffset(Vec2 offset) const;
    // Scrolls the least way that brings a node of the content wholly into
    // the view (its top-left part when it is larger), within the bounds a
    // drag keeps.
    void scrollToShow(const Node* node);

    bool isTouchEnabled() const { return m_touchEnabled; }
    void setTouchEnabled(bool enabled);
    // True once the finger has travelled further than a tap may wander.
    bool isDragging() const { return m_dragging; }
    bool isClippingToBounds() const { return m_clipping; }
    void setClippingToBounds(bool clipping);

    void onExit() override;
    void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) override;

    // How far a finger may move and still count as a tap, in points.
    static constexpr float kTapTolerance = 10;
    // How far one notch of the wheel scrolls, in points: about a row of a list.
    static constexpr float kWheelNotch = 80;

protected:
    friend struct Factory;
    ScrollView() = default;
    using Node::init;
    bool init(Size viewSize, Node* container);

    // Touches that start inside the view's rectangle on screen.
    virtual bool onTouchBegan(const Touch& touch);
    virtual void onTouchMoved(const Touch& touch);
    virtual void onTouchEnded(const Touch& touch);
    virtual void onTouchCancelled(const Touch& touch);
    // A turn over the view's rectangle on screen scrolls it, within the
    // bounds a drag keeps, and is taken; turns elsewhere are left to others.
    virtual bool onWheel(const Wheel& wheel);
    // After every change of the offset or of the view size.
    virtual void onScrolled() {}
    bool clipsChildren() const override { return m_clipping; }


private:
    void listen();
    void applyOffset(Vec2 offset);
    void animateTo(Vec2 offset);
    void stepAnimation(float dt);
    void stopAnimation();
    void dragBy(Vec2 delta);
    void endTouch();

    RefPtr<Node> m_container;
    RefPtr<TouchListener> m_listener;
    ScrollDirection m_direction = ScrollDirection::Both;
    bool m_touchEnabled = true;
    bool m_clipping = true;
    bool m_touching = false;
    bool m_dragging = false;
    int m_touchId = 0;
    Vec2 m_lastTouch;  // in the view's space; where the last applied drag step ended
    Vec2 m_animationStart, m_animationEnd;
    float m_animationElapsed = 0;
};

}  // namespace engine
