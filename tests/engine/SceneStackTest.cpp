// The director's scene stack: changes take effect at the frame's safe point,
// covered scenes keep running their timers, popped scenes clean up.

#include <gtest/gtest.h>

#include "engine/backend/HeadlessBackend.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

// Drives the director's scene stack with scenes that write each lifecycle step into one log, then
// compares that log, or the director's own state, with what is expected. A test asks the director
// for a change, steps the backend so that a frame applies it, and only then checks. The scenes
// share the fixture's log through a raw pointer, so it has to live longer than they do. Each
// override writes its line before calling the base class.
class LoggingScene : public Scene {
public:
    // The log pointer has to be set before the scene reaches the director: the hooks and the
    // destructor use it without a null check.
    static LoggingScene* create(std::vector<std::string>* log, std::string name) {
        LoggingScene* scene = Factory::make<LoggingScene>();
        scene->m_log = log;
        scene->setName(std::move(name));
        return scene;
    }
    void onEnter() override { m_log->push_back("enter " + name()); Scene::onEnter(); }
    void onExit() override { m_log->push_back("exit " + name()); Scene::onExit(); }
    void cleanup() override { m_log->push_back("cleanup " + name()); Scene::cleanup(); }

protected:
    friend struct engine::Factory;
    LoggingScene() = default;
    ~LoggingScene() override { m_log->push_back("destroyed " + name()); }

private:
    std::vector<std::string>* m_log = nullptr;
};

class SceneStack : public ::testing::Test {
protected:
    LoggingScene* scene(const std::string& name) { return LoggingScene::create(&log, name); }
    std::vector<std::string> log;  // outlives the backend, which destroys what is left
    Director& director = Director::instance();
    HeadlessBackend backend;
};

}  // namespace

TEST_F(SceneStack, PushAndPopChangeTheStageAtTheNextFrame) {
    director.runWithScene(scene("menu"));
    backend.step();
    director.pushScene(scene("list"));
    EXPECT_EQ(director.runningScene()->name(), "menu");  // not yet
    backend.step();
    EXPECT_EQ(director.runningScene()->name(), "list");
    EXPECT_EQ(director.sceneCount(), 2u);
    director.popScene();
    backend.step();
    EXPECT_EQ(director.runningScene()->name(), "menu");
    // The covered menu exits without a cleanup, while the popped list gets both. The list is
    // destroyed only after the menu has entered again, so the outgoing scene stays alive through
    // the switch.
    EXPECT_EQ(log, (std::vector<std::string>{"enter menu", "exit menu", "enter list", "exit list",
                                             "cleanup list", "enter menu", "destroyed list"}));
}

TEST_F(SceneStack, ACoveredSceneKeepsItsTimersRunning) {
    Scene* below = scene("below");
    int ticks = 0;
    below->schedule([&](float) { ++ticks; }, 0, "pump");
    director.runWithScene(below);
    backend.step();
    director.pushScene(scene("above"));
    backend.step(5);
    // One tick from the first frame and five while covered. Interval 0 means a call every frame.
    EXPECT_EQ(ticks, 6);
}

TEST_F(SceneStack, PopToRootThenReplaceKeepsOnlyTheNewRoot) {
    director.runWithScene(scene("root"));
    backend.step();
    director.pushScene(scene("a"));
    backend.step();
    director.pushScene(scene("b"));
    backend.step();
    log.clear();
    director.popToRootScene();
    // Both requests are made before a frame runs. The replacement applies to the root that the pop
    // leaves, so one scene remains instead of two.
    director.replaceScene(scene("login"));
    backend.step();
    EXPECT_EQ(director.sceneCount(), 1u);
    EXPECT_EQ(director.runningScene()->name(), "login");
    for (const char* expected : {"exit b", "cleanup b", "cleanup a", "cleanup root", "enter login"})
        EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << expected;
    for (const char* gone : {"destroyed a", "destroyed b", "destroyed root"})
        EXPECT_NE(std::find(log.begin(), log.end(), gone), log.end()) << gone;
}

TEST_F(SceneStack, CrossFadeShowsBothScenesUntilItsDurationHasPassed) {
    director.runWithScene(scene("logo"));
    backend.step();
    director.replaceScene(scene("login"), 0.4f);
    backend.step();
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(director.runningScene()->name(), "login");
    // 0.35 s is short of the 0.4 s fade; the 0.1 s added below takes it past the end, and only
    // then may the old scene be destroyed.
    backend.advance(0.35);
    EXPECT_TRUE(director.isInTransition());
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed logo"), 0);
    backend.advance(0.1);
    EXPECT_FALSE(director.isInTransition());
    EXPECT_EQ(std::count(log.begin(), log.end(), "destroyed logo"), 1);
}

TEST_F(SceneStack, PoppingTheLastSceneOrEndingStopsTheLoopAndCleansUp) {
    director.runWithScene(scene("only"));
    backend.step();
    director.popScene();
    backend.step();
    EXPECT_TRUE(director.hasEnded());
    EXPECT_EQ(director.runningScene(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"enter only", "exit only", "cleanup only", "destroyed only"}));
}

TEST_F(SceneStack, TheHeadlessLoopRunsFramesUntilTheDirectorEnds) {
    Scene* only = scene("only");
    int frames = 0;
    only->schedule([&](float) {
        if (++frames == 30) director.end();
    }, 0, "count");
    director.runWithScene(only);
    // The director ends at frame 30. If it did not, the limit would stop the run and the frame
    // count would show it.
    backend.setFrameLimit(1000);
    EXPECT_EQ(backend.run(), 0);
    EXPECT_EQ(frames, 30);
}
