// The loading page and the network-error alerts of the screens' base scene
// and layer: where they sit, that each shows at most once, and what the
// session-lost alert does when confirmed.
#include <gtest/gtest.h>

#include "engine/ui/Menu.h"
#include "support/UiTestSupport.h"
#include "widgets/ErrorHandleScene.h"
#include "widgets/LoadingLayer.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace uitest {
namespace {

// Runs the base scene and base layer on a simulated stage, drives them by direct calls, posted
// notifications and taps, then looks up the resulting children by tag. The fixture puts a fresh
// scene on the stage before each test, and the helpers work on that scene or on whatever the tap
// reaches. Notices are checked straight after posting, with no time passing, so showing an alert
// and dropping the loading page have to happen inside the post. Stage changes and the tap on an
// alert need simulated time first.
class TestScene : public ErrorHandleScene {
public:
    static TestScene* create() { return Factory::make<TestScene>(); }
};

class TestLayer : public ErrorHandleLayer {
public:
    static TestLayer* create() { return Factory::make<TestLayer>(); }
};

// Children of a node that carry the tag.
size_t CountTagged(Node* pParent, int nTag) {
    size_t nCount = 0;
    for (const auto& refChild : pParent->children()) nCount += refChild->tag() == nTag;
    return nCount;
}

void Post(const char* pszName) { NotificationCenter::instance().post(pszName); }

class ErrorHandleTest : public UiTest {
protected:
    void SetUp() override { m_pScene = m_world.Run(TestScene::create()); }

    // A button behind everything that counts its taps.
    void AddButtonBehind() {
        // The menu goes in with the default z-order, below the loading page's 9, so the page gets
        // the chance to take a touch first.
        Menu* pMenu = Menu::create(
            {CreatePictureButton("button_04.png", "behind", 30, Color3B::black(), [this](Ref*) { ++m_nBehind; })});
        pMenu->setPosition(320, 800);
        m_pScene->addChild(pMenu);
    }
    // Confirms the alert of type 1 on the stage: its one button is 200
    // points left of the right edge, 70 up.
    void Confirm() {
        m_world.Seconds(0.5);
        m_world.Tap(440, 70);
        m_world.Seconds(0.31);
    }

    TestScene* m_pScene = nullptr;
    int m_nBehind = 0;
};

TEST_F(ErrorHandleTest, TheLoadingPageShowsOnceAtItsPlaceAndBlocksEveryTouch) {
    AddButtonBehind();
    m_pScene->showLoadingPage(true);
    m_pScene->showLoadingPage(false);
    ASSERT_EQ(CountTagged(m_pScene, 876654), 1u);
    Node* pPage = m_pScene->getChildByTag(876654);
    EXPECT_EQ(pPage->zOrder(), 9);
    EXPECT_TRUE(static_cast<LoadingLayer*>(pPage)->ShowsSpinner()) << "the first call stands";
    m_world.Seconds(0.3);
    // Hits the button's own position, so a count of 0 means the page took the touch. The same tap
    // after the page is gone must count 1, which proves the point was right all along.
    m_world.Tap(320, 800);
    EXPECT_EQ(m_nBehind, 0);
    m_world.Png("loading_page");
    EXPECT_NEAR(m_world.At(20, 20).r, 0, 2) << "dimmed";
    m_pScene->dimissLoadingPage();
    EXPECT_EQ(m_pScene->getChildByTag(876654), nullptr);
    m_world.Tap(320, 800);
    EXPECT_EQ(m_nBehind, 1);
}

TEST_F(ErrorHandleTest, TheSpinnerTurnsAndADescriptionSitsBelowIt) {
    LoadingLayer* pWith = LoadingLayer::create();
    LoadingLayer* pWithout = LoadingLayer::create(false);
    m_pScene->addChild(pWith);
    m_pScene->addChild(pWithout);
    ASSERT_EQ(pWith->childCount(), 2u);     // the dimming and the spinner
    EXPECT_EQ(pWithout->childCount(), 1u);  // the dimming only
    // Relies on the order of children: the dimming is added first, the spinner second.
    Node* pSpinner = pWith->children()[1].get();
    EXPECT_EQ(pSpinner->position(), Vec2(320, 568));
    m_world.Seconds(0.5);
    // Half a second for 100 means a steady 200 per second.
    EXPECT_NEAR(pSpinner->rotation(), 100, 1e-3);
    pWith->AddDescLbl("Loading the class");
    // The description is appended after the existing children, so it is the last one. The cast
    // gives null for another kind of node, and the assertion stops the test before that is
    // dereferenced.
    auto* pLabel = dynamic_cast<Label*>(pWith->children().back().get());
    ASSERT_NE(pLabel, nullptr);
    EXPECT_EQ(pLabel->position(), Vec2(320, 568 - 110));
    // Anchored at the middle of its top edge, the text starts at y = 458 and grows downwards, away
    // from the spinner. Its width of 560 around x = 320 spans 40 to 600, a margin of 40 on both
    // sides.
    EXPECT_EQ(pLabel->anchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(pLabel->systemFontSize(), 40);
    EXPECT_EQ(pLabel->dimensions().width, 560);
}

struct NoticeCase {
    const char* pszNotification;
    int nTag;
    const char* pszMessageKey;
};

TEST_F(ErrorHandleTest, EachNetworkNoticeShowsOneAlertAndDropsTheLoadingPage) {
    const NoticeCase kCases[] = {{"PostToTimeoutOrFailed", -100, "network_error"},
                                 {"NetworkSessionLost", 4563337, "login_session_lost"}};
    for (const NoticeCase& c : kCases) {
        // Shown anew for each case, so both notices have a page to drop.
        m_pScene->showLoadingPage(true);
        Post(c.pszNotification);
        // The second post finds the alert already up and must not add another.
        Post(c.pszNotification);
        EXPECT_EQ(m_pScene->getChildByTag(876654), nullptr) << c.pszNotification;
        ASSERT_EQ(CountTagged(m_pScene, c.nTag), 1u) << c.pszNotification;
        auto* pAlert = static_cast<CCAlert*>(m_pScene->getChildByTag(c.nTag));
        EXPECT_EQ(pAlert->zOrder(), 10);
        EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
        EXPECT_EQ(pAlert->GetMessage(), LocalText(c.pszMessageKey));
        pAlert->removeFromParent();
    }
}

TEST_F(ErrorHandleTest, ConfirmingTheNetworkErrorStaysAndTheSessionLostGoesToTheRoot) {
    Post("PostToTimeoutOrFailed");
    m_world.Seconds(0.5);
    m_world.Png("network_error_alert");
    Confirm();
    EXPECT_EQ(Director::instance().runningScene(), m_pScene);
    EXPECT_EQ(m_pScene->getChildByTag(-100), nullptr);

    // A second scene is needed to see the return to the root: with the root alone on the stack,
    // staying and going back would look the same.
    TestScene* pPushed = TestScene::create();
    Director::instance().pushScene(pPushed);
    m_world.Seconds(0.1);
    Post("NetworkSessionLost");
    EXPECT_EQ(m_pScene->getChildByTag(4563337), nullptr) << "the root is off the stage";
    Confirm();
    EXPECT_EQ(Director::instance().runningScene(), m_pScene);
    EXPECT_EQ(Director::instance().sceneCount(), 1u);
}

TEST_F(ErrorHandleTest, OffTheStageNothingIsShown) {
    TestScene* pOff = TestScene::create();
    // Holds a reference of the test's own, so the scene can still be examined after the pop has
    // taken it off the stack.
    RefPtr<TestScene> refKeep(pOff);
    Post("PostToTimeoutOrFailed");
    EXPECT_EQ(pOff->getChildByTag(-100), nullptr);
    // Covers the other way of being off the stage: the scene enters, leaves, and only then is the
    // notice posted. The pauses let each change of scene take effect.
    Director::instance().pushScene(pOff);
    m_world.Seconds(0.1);
    Director::instance().popScene();
    m_world.Seconds(0.1);
    Post("NetworkSessionLost");
    EXPECT_EQ(pOff->childCount(), 0u) << "it stopped listening when it left";
}

TEST_F(ErrorHandleTest, TheLayerTwinDoesTheSameInsideAScreen) {
    TestLayer* pLayer = TestLayer::create();
    // The layer sits in a running scene that listens as well, so one post yields two alerts, one
    // in each.
    m_pScene->addChild(pLayer);
    pLayer->showLoadingPage();
    Node* pPage = pLayer->getChildByTag(876654);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(pPage->zOrder(), 9);
    EXPECT_TRUE(static_cast<LoadingLayer*>(pPage)->ShowsSpinner());
    Post("PostToTimeoutOrFailed");
    EXPECT_EQ(pLayer->getChildByTag(876654), nullptr);
    ASSERT_NE(pLayer->getChildByTag(-100), nullptr);
    EXPECT_EQ(pLayer->getChildByTag(-100)->zOrder(), 10);
    EXPECT_NE(m_pScene->getChildByTag(-100), nullptr) << "the scene below shows its own";
}

}  // namespace
}  // namespace uitest
