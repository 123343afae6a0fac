#pragma once
// The scene graph. A parent owns its children through strong references and a
// child keeps a plain pointer back. Changing the tree from a callback is safe:
// every walk over children works on a snapshot and protects what it calls.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/RedrawSignal.h"

namespace engine {

class Action;
class ActionManager;
class EventDispatcher;
class KeyListener;
class Renderer;
class TouchListener;
class Scene;

class Node : public Ref {
public:
    static Node* create() { return Factory::make<Node>(); }

    // ---- identity
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    // Opaque pointer or number the owner attaches; the node never reads it.
    void* userData() const { return m_userData; }
    void setUserData(void* data) { m_userData = data; }

    // ---- tree
    void addChild(Node* child);
    void addChild(Node* child, int zOrder);
    void addChild(Node* child, int zOrder, int tag);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    Node* getChildByTag(int tag) const;  // the first in drawing order
    Node* getChildByName(const std::string& name) const;
    // Drawing order: ascending z-order, then order of arrival.
    const std::vector<RefPtr<Node>>& children() const { return m_children; }
    size_t childCount() const { return m_children.size(); }
    Node* parent() const { return m_parent; }
    Scene* scene() const;  // the scene this node is in, if any
    bool isRunning() const { return m_running; }  // on the stage

    int zOrder() const { return m_zOrder; }
    void setZOrder(int zOrder);

    // ---- geometry
    Vec2 position() const { return m_position; }
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Vec2 anchor);
    Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size size);
    float scaleX() const { return m_scaleX; }
    float scaleY() const { return m_scaleY; }
    float scale() const { return m_scaleX; }  // meaningful when uniform
    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, m_scaleY); }
    void setScaleY(float sy) { setScale(m_scaleX, sy); }
    float rotation() const { return m_rotation; }  // degrees, clockwise
    void setRotation(float degrees);

    AffineTransform nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }
    Vec2 convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }
    Rect boundingBox() const;       // in the parent's space
    Rect worldBoundingBox() const;  // in world space
    // Whether a world point falls on the node's own rectangle (0, 0, content size).
    bool containsWorldPoint(Vec2 worldPoint) const;

    // ---- input; listeners hear while the node is on the stage (touches: and visible)
    void addTouchListener(TouchListener* listener);
    void addKeyListener(KeyListener* listener);

    // ---- appearance
    bool isVisible() const { return m_visible; }
    virtual void setVisible(bool visible);
    // True when this node and all its ancestors are visible.
    bool isVisibleOnScreen() const;
    uint8_t opacity() const { return m_opacity; }
    void setOpacity(uint8_t opacity);
    // Own opacity times the displayed opacity of the parent.
    uint8_t displayedOpacity() const;
    Color3B color() const { return m_color; }
    virtual void setColor(Color3B color);

    // ---- stage hooks; overrides call the base first
    virtual void onEnter();
    virtual void onExit();
    // Stops actions and scheduled callbacks of this node and its children.
    virtual void cleanup();

    // ---- actions
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    size_t runningActionCount() const;

    // ---- scheduling (callbacks receive the seconds since their last call)
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();
    bool isScheduled(const std::string& key) const;
    void pauseSchedulerAndActions();
    void resumeSchedulerAndActions();

    // ---- drawing
    // Walks the subtree in drawing order; draws when a renderer is given.
    virtual void visit(Renderer* renderer, const AffineTransform& parentToWorld, uint8_t parentOpacity);
    // Draws this node alone, inside its own rectangle (0, 0, content size).
    // `world` maps node space to world points.
    virtual void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity);
    // Where the subtree draws, in this node's space: its own rectangle and
    // its children's, unless it keeps them inside its own. Known until
    // something in the subtree moves, grows or arrives.
    Rect subtreeBounds() const;
    // The same in the parent's space.
    Rect boundsInParent() const;

protected:
    friend struct Factory;
    Node() = default;
    ~Node() override;
    virtual bool init() { return true; }

    // Whether children are drawn only inside the node's own rectangle.
    virtual bool clipsChildren() const { return false; }
    // The node may look different: a window shows it from the next frame on.
    void lookChanged() const {
        if (m_running) RedrawSignal::raise();
    }
    // The subtree's extent in this node's space changed.
    void extentChanged();

private:
    friend class ActionManager;
    friend class EventDispatcher;

    void insertChild(Node* child, int zOrder, int tag);
    // Calls visit on each child there was when the walk began, each kept
    // alive meanwhile, whatever the calls do to the tree.
    template <class Visit>
    void forEachChildAtStart(Visit&& visit);
    void detachChild(size_t index, bool cleanup);
    // The node moved, turned or resized within its parent.
    void placementChanged() {
        m_boundsInParentKnown = false;
        if (m_parent && m_parent->m_subtreeBoundsKnown) m_parent->extentChanged();
        lookChanged();
    }
    void visitChild(Node& child, Renderer* renderer, const AffineTransform& world, uint8_t opacity,
                    const std::optional<Rect>& shownHere);

    int m_tag = -1;
    std::string m_name;
    void* m_userData = nullptr;

    Node* m_parent = nullptr;
    std::vector<RefPtr<Node>> m_children;
    int m_zOrder = 0;
    bool m_running = false;

    Vec2 m_position;
    Vec2 m_anchorPoint;
    Size m_contentSize;
    float m_scaleX = 1, m_scaleY = 1;
    float m_rotation = 0;

    bool m_visible = true;
    uint8_t m_opacity = 255;
    Color3B m_color = Color3B::white();

    mutable Rect m_subtreeBounds, m_boundsInParent;
    mutable bool m_subtreeBoundsKnown = false, m_boundsInParentKnown = false;

    // Whether the action manager or the event dispatcher was ever given the
    // node. Most nodes of a long list never are, and a list is rebuilt whole:
    // its nodes leave and die without searching registries that never knew them.
    bool m_knownToActions = false;
    bool m_knownToListeners = false;
};

// Value of a node's tag used when none was given.
constexpr int kNodeInvalidTag = -1;

}  // namespace engine
