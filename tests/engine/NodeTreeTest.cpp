// The rules of the node tree: ordering, lookup, geometry, opacity, stage hooks
// and the lifetime of nodes.

#include <gtest/gtest.h>

#include "engine/action/ActionManager.h"
#include "engine/action/Actions.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Records its stage hooks and its destruction.
class ProbeNode : public Node {
public:
    // The constructor takes no arguments, so the log and the name are filled in after the factory
    // has made the node. The hooks and the destructor write through the log pointer without
    // checking it, so it must not be null and must outlive the node.
    static ProbeNode* create(std::vector<std::string>* log, std::string name) {
        ProbeNode* node = Factory::make<ProbeNode>();
        node->m_log = log;
        node->setName(std::move(name));
        return node;
    }
    // The line is logged before the base call, which passes the hook on to the children, so a
    // parent stands ahead of its children in the log. The two hooks below keep the same order.
    void onEnter() override { m_log->push_back("enter " + name()); Node::onEnter(); }
    void onExit() override { m_log->push_back("exit " + name()); Node::onExit(); }
    void cleanup() override { m_log->push_back("cleanup " + name()); Node::cleanup(); }

protected:
    // The constructor is protected, so the factory needs friendship to build the node.
    friend struct engine::Factory;
    ProbeNode() = default;
    // The name can still be read here because the Node part is destroyed only after this body has
    // run.
    ~ProbeNode() override { m_log->push_back("destroyed " + name()); }

private:
    std::vector<std::string>* m_log = nullptr;
};

// The tags stand in the order of children(), so a whole drawing order can be compared as one list
// of numbers.
std::vector<int> childTags(const Node& node) {
    std::vector<int> tags;
    for (auto& child : node.children()) tags.push_back(child->tag());
    return tags;
}

// A node from create() that nothing retains dies at the end of the frame. Tests that run no frame
// can therefore use raw pointers freely, while those that step keep their nodes in a running scene
// or in a RefPtr.
class NodeTree : public ::testing::Test {
protected:
    std::vector<std::string> log;  // outlives the backend, which destroys what is left
    HeadlessBackend backend;
};

}  // namespace

TEST_F(NodeTree, ChildrenAreOrderedByZOrderThenByArrival) {
    Node* parent = Node::create();
    // The arguments after the child are its z-order and its tag. Tags follow the order of adding,
    // so tags 1 and 3, both at z 2, show that equals keep their order of arrival.
    parent->addChild(Node::create(), 2, 1);
    parent->addChild(Node::create(), -1, 2);
    parent->addChild(Node::create(), 2, 3);
    parent->addChild(Node::create(), 0, 4);
    EXPECT_EQ(childTags(*parent), (std::vector<int>{2, 4, 1, 3}));

    // A new z-order makes the child the latest arrival among its equals.
    parent->getChildByTag(1)->setZOrder(2);
    // Tag 1 was already at z 2, yet setting the same value moves it behind tag 3.
    EXPECT_EQ(childTags(*parent), (std::vector<int>{2, 4, 3, 1}));
    // Going from -1 to 5 takes tag 2 from the first place to the last.
    parent->getChildByTag(2)->setZOrder(5);
    EXPECT_EQ(childTags(*parent), (std::vector<int>{4, 3, 1, 2}));
}

TEST_F(NodeTree, LookupByTagAndNameFindsTheFirstInDrawingOrder) {
    Node* parent = Node::create();
    Node* late = Node::create();
    Node* early = Node::create();
    early->setName("row");
    late->setName("row");
    // The node named late is added first but at the higher z, so a search in order of arrival
    // would find it and fail the test.
    parent->addChild(late, 1, 7);
    parent->addChild(early, 0, 7);
    EXPECT_EQ(parent->getChildByTag(7), early);
    EXPECT_EQ(parent->getChildByName("row"), early);
    EXPECT_EQ(parent->getChildByTag(8), nullptr);
    // Only the first match goes, which leaves the other node with tag 7 to be found.
    parent->removeChildByTag(7);
    EXPECT_EQ(parent->getChildByTag(7), late);
}

TEST_F(NodeTree, AChildWithAParentIsNotAddedTwice) {
    Node* a = Node::create();
    Node* b = Node::create();
    Node* child = Node::create();
    a->addChild(child);
    // The second parent is refused: the child neither moves over nor ends up in both lists.
    b->addChild(child);
    EXPECT_EQ(child->parent(), a);
    EXPECT_EQ(b->childCount(), 0u);
}

TEST_F(NodeTree, WorldTransformCombinesAnchorScaleRotationAndParents) {
    Node* parent = Node::create();
    parent->setPosition(100, 200);
    parent->setScale(2);
    Node* child = Node::create();
    child->setContentSize(Size(10, 20));
    child->setAnchorPoint(Vec2(0.5f, 0.5f));
    child->setPosition(10, 10);
    parent->addChild(child);

    // (5, 10) is the child's anchor, which lies at its position (10, 10) in the parent. Doubled
    // and shifted by (100, 200), that gives (120, 220).
    Vec2 centre = child->convertToWorldSpace(Vec2(5, 10));
    EXPECT_FLOAT_EQ(centre.x, 120);
    EXPECT_FLOAT_EQ(centre.y, 220);
    Rect world = child->worldBoundingBox();
    EXPECT_FLOAT_EQ(world.size.width, 20);
    EXPECT_FLOAT_EQ(world.size.height, 40);

    // Positive rotation turns clockwise: the top edge swings to the right.
    child->setRotation(90);
    // This box is in the parent's space, so the parent's scale of 2 does not count: 10 by 20
    // turned a quarter becomes 20 by 10. The tolerances allow for a rotation that is not exact in
    // floating point.
    Rect inParent = child->boundingBox();
    EXPECT_NEAR(inParent.size.width, 20, 1e-4);
    EXPECT_NEAR(inParent.size.height, 10, 1e-4);
    // (5, 20) is 10 above the anchor. After the clockwise quarter turn it lies 10 to the right of
    // it, at (20, 10) in the parent, which is (140, 220) in the world.
    Vec2 top = child->convertToWorldSpace(Vec2(5, 20));
    EXPECT_NEAR(top.x, 140, 1e-3);
    EXPECT_NEAR(top.y, 220, 1e-3);
    // The way back must undo rotation, scale and both positions and return the point that went in.
    Vec2 back = child->convertToNodeSpace(top);
    EXPECT_NEAR(back.x, 5, 1e-3);
    EXPECT_NEAR(back.y, 20, 1e-3);
}

TEST_F(NodeTree, OpacityAndVisibilityCascadeToChildren) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    parent->setOpacity(128);
    child->setOpacity(128);
    // The two opacities multiply as fractions of 255: 128 * 128 / 255 is 64.25, shown as 64.
    EXPECT_EQ(child->displayedOpacity(), 64);
    parent->setVisible(false);
    // Hiding the parent leaves the child's own flag alone; only isVisibleOnScreen takes the
    // ancestors into account.
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(child->isVisibleOnScreen());
}

TEST_F(NodeTree, StageHooksFollowTheSceneAndRemovalCleansUp) {
    Scene* scene = Scene::create();
    ProbeNode* parent = ProbeNode::create(&log, "parent");
    // The child joins a parent that is not yet on the stage, so nothing is logged until the scene
    // runs.
    parent->addChild(ProbeNode::create(&log, "child"));
    scene->addChild(parent);
    Director::instance().runWithScene(scene);
    backend.step();
    EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child"}));
    EXPECT_TRUE(parent->isRunning());

    // A node added to a running parent enters at once.
    log.clear();
    parent->addChild(ProbeNode::create(&log, "late"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter late"}));

    log.clear();
    // This reference keeps the parent, and through it the children, alive after the tree lets go.
    // The log then holds no destroyed lines and isRunning can still be asked.
    RefPtr<Node> keep(parent);
    parent->removeFromParent();
    // Removal makes two passes: the whole subtree leaves the stage before the first node is
    // cleaned up.
    EXPECT_EQ(log, (std::vector<std::string>{"exit parent", "exit child", "exit late", "cleanup parent",
                                             "cleanup child", "cleanup late"}));
    EXPECT_FALSE(parent->isRunning());
}

TEST_F(NodeTree, RemovalStopsActionsAndSchedulesOnlyWithCleanup) {
    Scene* scene = Scene::create();
    Director::instance().runWithScene(scene);
    backend.step();
    // Both nodes are questioned after leaving the scene, so the test holds its own references to
    // them.
    RefPtr<Node> kept = Node::create();
    RefPtr<Node> cleaned = Node::create();
    for (Node* node : {kept.get(), cleaned.get()}) {
        scene->addChild(node);
        node->schedule([](float) {}, 0, "tick");
    }
    // Without cleanup the schedule stays with the node although it is out of the tree; the next
    // line drops it.
    kept->removeFromParent(false);
    cleaned->removeFromParent(true);
    EXPECT_TRUE(kept->isScheduled("tick"));
    EXPECT_FALSE(cleaned->isScheduled("tick"));
}

TEST_F(NodeTree, UnretainedNodesGoAtTheEndOfTheFrameAndChildrenLiveWithTheirParent) {
    // Nothing retains this node, so the frame below is its last.
    ProbeNode::create(&log, "orphan");
    Scene* scene = Scene::create();
    scene->addChild(ProbeNode::create(&log, "kept"));
    // The scene is never run, so this holder alone carries it past the frame, and the scene
    // carries its child.
    RefPtr<Scene> holder(scene);
    backend.step();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed orphan"}));
    // Dropping the last reference destroys the scene and its child at once, without waiting for
    // another frame.
    holder.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed orphan", "destroyed kept"}));
}

TEST_F(NodeTree, ACallbackMayRemoveItsOwnNodeFromTheTree) {
    Scene* scene = Scene::create();
    Director::instance().runWithScene(scene);
    backend.step();
    ProbeNode* node = ProbeNode::create(&log, "self");
    scene->addChild(node);
    node->schedule([node, this](float) {
        // Removal also cleans up the schedule whose callback is running now, yet the next line
        // still uses its captures. Both the closure and the node must therefore last until the
        // callback returns.
        node->removeFromParent();
        log.push_back("after removal " + node->name());  // still alive here
    }, 0, "once");
    // An interval of 0 would call back on every frame, so three frames with a single "after
    // removal" line show that the schedule stopped with the removal.
    backend.step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"enter self", "exit self", "cleanup self", "after removal self",
                                             "destroyed self"}));
    EXPECT_EQ(scene->childCount(), 0u);
}

// However a node was given to the dispatcher, the scheduler and the action
// manager (its own calls or theirs), each forgets it when it dies.
TEST_F(NodeTree, ANodeThatDiesIsForgottenByEveryRegistryItWasGivenTo) {
    Director& director = Director::instance();
    Scene* scene = Scene::create();
    director.runWithScene(scene);
    backend.step();
    // The address serves only as a key for the questions at the end; the node behind it is dead by
    // then and must not be read.
    const Node* pGone = nullptr;
    {
        RefPtr<Node> node = Node::create();
        scene->addChild(node.get());
        // Listeners and schedules are each registered twice over, once straight with the
        // director's object and once through the node, so both ways in are covered.
        director.eventDispatcher().addTouchListener(TouchListener::create(), node.get());
        node->addKeyListener(KeyListener::create());
        director.scheduler().schedule([](float) {}, node.get(), 1, "straight");
        node->schedule([](float) {}, 1, "own");
        node->runAction(blinkForever(1.0));
        pGone = node.get();
        node->removeFromParent();
        // The pool still holds the reference from create(). Draining it here leaves the RefPtr as
        // the last owner, so the node dies at the closing brace.
        AutoreleasePool::instance().drain();
    }
    EXPECT_FALSE(director.eventDispatcher().hasListeners(pGone));
    EXPECT_FALSE(director.scheduler().isScheduled("straight", pGone));
    EXPECT_FALSE(director.scheduler().isScheduled("own", pGone));
    EXPECT_EQ(director.actionManager().runningActionCount(pGone), 0u);
}
