// Playing a flow headless in this process, against a scene of the test's
// making and a world outside the screens that only counts what it is asked:
// taps reach the screen, and an expectation that never holds ends at its
// limit with the line, what was expected and what was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "desktop/FlowPlayer.h"
#include "engine/base/Clock.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemLabel.h"

using namespace engine;

namespace {

// Each test hands a flow as text to the fixture's Play, which parses it and runs it through a
// FlowPlayer built over the fixture's script, headless driver, world and application. GreetingApp
// supplies the scene that the steps look at and tap, while the world answers the player's requests
// with fixed replies and counts some of them. Afterwards the test judges three results: the status
// Play returned, the stderr text it captured, and the world's counters. Whatever the world is to
// answer differently must therefore be set before Play is called.
class CountingWorld : public FlowWorld {
public:
    // The comma operator counts the call first and then yields true, so the player is told that
    // the stepped clock is in use.
    bool UseSteppedBeaconClock(double) override { return ++nSteppedClocks, true; }
    void AdvanceBeaconClock(double) override { ++nAdvances; }
    bool UseBeaconScenario(const std::string&) override { return true; }
    bool BeaconDeliveriesWaiting() override { return bDeliveriesWaiting; }
    // The list is empty even while bDeliveriesWaiting is true, and the flag is not cleared, so
    // nTakes measures how often the player asks and nothing else.
    std::vector<BeaconDelivery> TakeBeaconDeliveries() override { return ++nTakes, std::vector<BeaconDelivery>(); }
    bool SetDeviceOnline(bool, std::string&) override { return true; }
    bool QueueServerFaults(const std::string&, std::string&) override { return true; }
    bool ReadServerData(Json::Value&, std::string&) override { return false; }
    // Returns instead of ending the process, which puts the player in the case of a kill that did
    // not work; only the line to resume at is kept.
    void KillAndResumeAt(const std::string&, int nLine) override { nResumeLine = nLine; }

    int nSteppedClocks = 0;
    long nAdvances = 0;
    bool bDeliveriesWaiting = false;
    long nTakes = 0;
    int nResumeLine = 0;
};

// One screen: a label "Hello" and a button "Greet" that adds "Greeted".
class GreetingApp : public Application {
public:
    // Hello at y 900, Greet at 568 and Greeted at 300 stand well apart. The tests quote these
    // texts literally, so a changed label needs its flows and expected messages changed too.
    bool applicationDidFinishLaunching() override {
        Scene* pScene = Scene::create();
        Label* pHello = Label::createWithSystemFont("Hello", "", 30);
        pHello->setPosition(320, 900);
        pScene->addChild(pHello);
        // The scene pointer is captured by value because the callback runs after this method has
        // returned; a captured reference to the local would dangle by then.
        MenuItemLabel* pGreet = MenuItemLabel::create(Label::createWithSystemFont("Greet", "", 40), [pScene](Ref*) {
            Label* pGreeted = Label::createWithSystemFont("Greeted", "", 30);
            pGreeted->setPosition(320, 300);
            pScene->addChild(pGreeted);
        });
        pGreet->setPosition(320, 568);
        Menu* pMenu = Menu::create();
        pMenu->setPosition(0, 0);
        pMenu->addItem(pGreet);
        pScene->addChild(pMenu);
        Director::instance().runWithScene(pScene);
        return true;
    }
};

class FlowPlayerTest : public testing::Test {
protected:
    // A flow that does not parse is recorded as a failure but does not stop the method. The name
    // "t.flow" is what messages begin with, and the player is gone on return while the world stays
    // for the test to inspect.
    int Play(const std::string& strFlow, double fWallLimit = FlowPlayer::kWallSecondsPerStep) {
        std::string strError;
        EXPECT_TRUE(m_script.Parse(strFlow, "t.flow", ".", strError)) << strError;
        FlowPlayer player(m_script, m_driver, m_world, m_app, m_strOut);
        player.SetWallSecondsPerStep(fWallLimit);
        // The capture surrounds the playing alone and must be ended by GetCapturedStderr before
        // another can begin.
        testing::internal::CaptureStderr();
        const int nStatus = player.Play();
        m_strStderr = testing::internal::GetCapturedStderr();
        return nStatus;
    }

    std::string m_strOut = (std::filesystem::temp_directory_path() / "flow-player-test").string();
    FlowScript m_script;
    FlowHeadlessDriver m_driver;
    // GoogleTest builds a new fixture for each test, so the counters start from zero every time.
    CountingWorld m_world;
    GreetingApp m_app;
    std::string m_strStderr;
};

TEST_F(FlowPlayerTest, ATapReachesTheScreenAndEveryFrameMovesTheBeaconClock) {
    // Greeted is first expected to be missing, so finding it later shows that the tap brought it.
    EXPECT_EQ(Play("launch\nexpect text \"Hello\"\nexpect no text \"Greeted\"\ntap \"Greet\"\n"
                   "expect text \"Greeted\" within 1\n"),
              FlowPlayer::kHeld)
        << m_strStderr;
    EXPECT_EQ(m_world.nSteppedClocks, 1);
    EXPECT_GT(m_world.nAdvances, 0);
}

// Taking none costs the platform layer a text and the player its parsing, in
// every frame of a screen that waits.
TEST_F(FlowPlayerTest, NoReportIsTakenWhileNoneWaits) {
    EXPECT_EQ(Play("launch\nwait 0.5\n"), FlowPlayer::kHeld) << m_strStderr;
    // Proves that frames did run, without which zero takes would mean nothing.
    EXPECT_GT(m_world.nAdvances, 0);
    EXPECT_EQ(m_world.nTakes, 0);
}

TEST_F(FlowPlayerTest, ReportsThatWaitAreTakenInTheirFrame) {
    m_world.bDeliveriesWaiting = true;
    EXPECT_EQ(Play("launch\nwait 0.5\n"), FlowPlayer::kHeld) << m_strStderr;
    // One take for each advance: a frame that skipped its take or took twice would make the counts
    // differ.
    EXPECT_EQ(m_world.nTakes, m_world.nAdvances);
}

TEST_F(FlowPlayerTest, AnExpectationThatNeverHoldsFailsAtItsLimitWithWhatWasFound) {
    const double fStart = Clock::now();
    EXPECT_EQ(Play("launch\nexpect text \"Hello\"\nexpect text \"Goodbye\" within 2\nexpect text \"Hello\"\n"),
              FlowPlayer::kFailed);
    // The text ends at the picture's folder because it is compared as a prefix; of the file name
    // after it, only the ending is checked below.
    const std::string strExpected =
        "flow t.flow:3: expect text \"Goodbye\" within 2: expected a visible label \"Goodbye\" within 2 s, "
        "found \"Hello\" | \"Greet\"; screen: " + m_strOut + "/";
    EXPECT_EQ(m_strStderr.rfind(strExpected, 0), 0u) << m_strStderr;
    EXPECT_NE(m_strStderr.find("-failed-line3.png"), std::string::npos) << m_strStderr;
    // Two seconds of the application's clock, and not a frame more than a few.
    EXPECT_GE(Clock::now() - fStart, 2.0);
    // The start was read before the launch, so the 0.2 s of slack also has to cover the launch and
    // the first expectation.
    EXPECT_LT(Clock::now() - fStart, 2.2);
}

TEST_F(FlowPlayerTest, TheWallClockLimitEndsAWaitTheApplicationsClockWouldNot) {
    // The step allows 100000 s of the application's clock, but Play is given 0.2 s of real time
    // per step, and that runs out first.
    EXPECT_EQ(Play("launch\nexpect text \"Goodbye\" within 100000\n", 0.2), FlowPlayer::kFailed);
    EXPECT_NE(m_strStderr.find("flow t.flow:2: expect text \"Goodbye\" within 100000: expected"), std::string::npos)
        << m_strStderr;
}

TEST_F(FlowPlayerTest, AKillThatDoesNotEndTheProcessFailsAndNamesTheStartLine) {
    EXPECT_EQ(Play("launch\nkill\nstart\n"), FlowPlayer::kFailed);
    EXPECT_EQ(m_world.nResumeLine, 3);
    EXPECT_NE(m_strStderr.find("flow t.flow:2: kill: expected the process ended by the kill"), std::string::npos)
        << m_strStderr;
}

TEST_F(FlowPlayerTest, ATapOnATextNotShownFailsWithTheTextsThatAre) {
    EXPECT_EQ(Play("launch\ntap \"Leave\"\n"), FlowPlayer::kFailed);
    EXPECT_NE(m_strStderr.find("tap \"Leave\": expected a visible label \"Leave\", found \"Hello\" | \"Greet\""),
              std::string::npos)
        << m_strStderr;
}

}  // namespace
