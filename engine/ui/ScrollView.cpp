/*
 * Scrolls by moving the container node under a fixed view and clipping what lies outside it.
 * Touches and wheel turns go through dragBy(), which applies the direction and the bounds, while
 * setContentOffset() and the animation go straight to applyOffset(). Both ways end in
 * onScrolled(), the hook through which a subclass follows the offset. A new touch, wheel turn or
 * programmed scroll first stops a running animation, as its next step would overwrite their
 * offset.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

constexpr float kAnimationSeconds = 0.15f;
const char* const kAnimationKey = "ScrollView.animation";

// When the content fits, low is not below high and std::clamp has no valid range, so one end is
// chosen. A view 300 high with content 200 high gives low 100 and high 0; pinLow picks 100, which
// puts the content's top at 300.
float clampAxis(float value, float low, float high, bool pinLow) {
    if (low >= high) return pinLow ? low : high;
    return std::clamp(value, low, high);
}

}  // namespace

ScrollView* ScrollView::create(Size viewSize, Node* container) {
    return Factory::make<ScrollView>(viewSize, container);
}

bool ScrollView::init(Size viewSize, Node* container) {
    if (container && container->parent()) return false;  // it belongs to another tree
    // The base version is named because this class's own setContentSize() sizes the container,
    // which does not exist yet.
    Node::setContentSize(viewSize);
    setContainer(container ? container : Node::create());
    m_listener = TouchListener::create();
    listen();
    return true;
}

void ScrollView::listen() {
    m_listener->onTouchBegan = [this](const Touch& touch) { return onTouchBegan(touch); };
    m_listener->onTouchMoved = [this](const Touch& touch) { onTouchMoved(touch); };
    m_listener->onTouchEnded = [this](const Touch& touch) { onTouchEnded(touch); };
    m_listener->onTouchCancelled = [this](const Touch& touch) { onTouchCancelled(touch); };
    m_listener->onWheel = [this](const Wheel& wheel) { return onWheel(wheel); };
    addTouchListener(m_listener.get());
}

// ---- sizes

void ScrollView::setViewSize(Size size) {
    Node::setContentSize(size);
    onScrolled();
}

void ScrollView::setContainer(Node* container) {
    if (!container || m_container == container || container->parent()) return;
    if (m_container) m_container->removeFromParent();
    m_container = container;
    // With the anchor at the corner, the container's position is the scroll offset itself, which
    // the bounds arithmetic relies on.
    container->setAnchorPoint(Vec2());
    container->setPosition(Vec2());
    addChild(container);
    onScrolled();
}

void ScrollView::setContentSize(Size size) {
    if (!m_container) return;  // not initialised: there is no content to size yet
    m_container->setContentSize(size);
    onScrolled();
}

// ---- offset

Vec2 ScrollView::minContainerOffset() const {
    // A view 300 high over content 1000 high at scale 1 gives -700, the offset at which the tops
    // meet.
    Size view = viewSize(), content = contentSize();
    return Vec2(view.width - content.width * m_container->scaleX(),
                view.height - content.height * m_container->scaleY());
}

Vec2 ScrollView::clampedOffset(Vec2 offset) const {
    Vec2 low = minContainerOffset(), high = maxContainerOffset();
    // Short content keeps its top edge on the view's top edge, narrow content its left edge.
    return Vec2(clampAxis(offset.x, low.x, high.x, false), clampAxis(offset.y, low.y, high.y, true));
}

void ScrollView::setContentOffset(Vec2 offset, ScrollAnimation animation) {
    stopAnimation();
    if (animation == ScrollAnimation::Animated) animateTo(offset);
    else applyOffset(offset);
}

void ScrollView::scrollToShow(const Node* node) {
    const Rect world = node->worldBoundingBox();
    const Vec2 low = convertToNodeSpace(world.origin);
    const Vec2 high = convertToNodeSpace(Vec2(world.maxX(), world.maxY()));
    const Size view = viewSize();
    Vec2 delta;
    // A node too wide to fit stops with its left edge at 0: in a view 100 wide, a node from 30 to
    // 150 moves by max(-50, -30) = -30.
    if (low.x < 0) delta.x = -low.x;
    else if (high.x > view.width) delta.x = std::max(view.width - high.x, -low.x);
    // The top edge is tested first, so it wins when the node is taller than the view.
    if (high.y > view.height) delta.y = view.height - high.y;
    else if (low.y < 0) delta.y = std::min(-low.y, view.height - high.y);
    stopAnimation();
    dragBy(delta);
}

void ScrollView::applyOffset(Vec2 offset) {
    m_container->setPosition(offset);
    onScrolled();
}

void ScrollView::animateTo(Vec2 offset) {
    m_animationStart = contentOffset();
    m_animationEnd = offset;
    m_animationElapsed = 0;
    schedule([this](float dt) { stepAnimation(dt); }, 0, kAnimationKey);
}

void ScrollView::stepAnimation(float dt) {
    m_animationElapsed += dt;
    // The cap keeps a late frame from overshooting the end. Halfway, t = 0.5 eases to 0.75 of the
    // distance.
    float t = std::min(1.0f, m_animationElapsed / kAnimationSeconds);
    float eased = 1 - (1 - t) * (1 - t);  // slows into place
    applyOffset(m_animationStart + (m_animationEnd - m_animationStart) * eased);
    if (t >= 1) stopAnimation();
}

void ScrollView::stopAnimation() { unschedule(kAnimationKey); }

// ---- touches

void ScrollView::setTouchEnabled(bool enabled) {
    m_touchEnabled = enabled;
    if (!enabled) endTouch();
}

void ScrollView::onExit() {
    Node::onExit();
    // A touch left open here would make onTouchBegan() refuse every later one.
    endTouch();
}

bool ScrollView::onTouchBegan(const Touch& touch) {
    if (m_touching || !m_touchEnabled || !isRunning() || !isVisibleOnScreen()) return false;
    if (!containsWorldPoint(touch.location)) return false;
    stopAnimation();
    m_touching = true;
    m_dragging = false;
    m_touchId = touch.id;
    m_lastTouch = convertToNodeSpace(touch.location);
    return true;
}

void ScrollView::onTouchMoved(const Touch& touch) {
    if (!m_touching || touch.id != m_touchId) return;
    Vec2 point = convertToNodeSpace(touch.location);
    if (!m_dragging) {
        // m_lastTouch still holds the starting point, so the first drag step includes the distance
        // covered within the tolerance and the content catches up with the finger.
        if (point.distance(convertToNodeSpace(touch.startLocation)) <= kTapTolerance) return;
        m_dragging = true;
    }
    RefPtr<ScrollView> protector(this);  // subclasses' hooks may run application code
    dragBy(point - m_lastTouch);
    m_lastTouch = point;
}

void ScrollView::dragBy(Vec2 delta) {
    bool horizontal = m_direction == ScrollDirection::Horizontal || m_direction == ScrollDirection::Both;
    bool vertical = m_direction == ScrollDirection::Vertical || m_direction == ScrollDirection::Both;
    Vec2 offset = contentOffset() + Vec2(horizontal ? delta.x : 0, vertical ? delta.y : 0);
    Vec2 clamped = clampedOffset(offset);
    // An axis that does not scroll keeps the offset the screen gave it.
    if (!horizontal) clamped.x = contentOffset().x;
    // setContentOffset() may have left this axis outside the bounds, and a drag along the other
    // axis must not pull it back.
    if (!vertical) clamped.y = contentOffset().y;
    // At a bound nothing changes, so onScrolled() is not called.
    if (clamped != contentOffset()) applyOffset(clamped);
}

void ScrollView::onTouchEnded(const Touch& touch) {
    if (touch.id == m_touchId) endTouch();
}

void ScrollView::onTouchCancelled(const Touch& touch) {
    if (touch.id == m_touchId) endTouch();
}

bool ScrollView::onWheel(const Wheel& wheel) {
    if (!m_touchEnabled || !isRunning() || !isVisibleOnScreen()) return false;
    if (!containsWorldPoint(wheel.location)) return false;
    stopAnimation();
    RefPtr<ScrollView> protector(this);  // subclasses' hooks may run application code
    // Asking for what lies above or to the right moves the content down or left.
    dragBy(wheel.notches * -kWheelNotch);
    // The turn is taken even when the content is already at its bound and stays still.
    return true;
}

void ScrollView::setClippingToBounds(bool clipping) {
    if (clipping == m_clipping) return;
    m_clipping = clipping;
    extentChanged();
}

// isDragging() reads false afterwards, so an override that tells a tap from a drag must ask before
// this runs.
void ScrollView::endTouch() {
    m_touching = false;
    m_dragging = false;
}

// ---- drawing

void ScrollView::visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity) {
    if (!renderer || !m_clipping || !isVisible()) {
        Node::visit(renderer, parentToWorld, parentOpacity);
        return;
    }
    Size view = viewSize();
    // The rectangle is in the view's own space, so the node's transform is applied before the
    // parent's.
    renderer->pushClip((parentToWorld * nodeToParentTransform()).applyToRect(Rect(0, 0, view.width, view.height)));
    Node::visit(renderer, parentToWorld, parentOpacity);
    renderer->popClip();
}

}  // namespace engine
