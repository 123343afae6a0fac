// The alert dialog driven as a teacher drives it: taps on its buttons, typing
// into its input box, taps and the wheel on what lies behind it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "support/UiTestSupport.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;

namespace uitest {
namespace {

// What the buttons answered, with the dialog's tag and entered text as the
// delegate saw them.
struct Recorder : CCAlertDelegate {
    void onAlertOk(CCAlert* pAlert) override { Record("ok", pAlert); }
    void onAlertCancel(CCAlert* pAlert) override { Record("cancel", pAlert); }
    void onAlertClose(CCAlert* pAlert) override { Record("close", pAlert); }
    // Reads the dialog while the callback is still running. The tag turns to -1 once the press has
    // been answered, so a later look would not find it. Types without an input box leave strInput
    // as it was.
    void Record(const char* pszCall, CCAlert* pAlert) {
        vecCalls.push_back(pszCall);
        vecTags.push_back(pAlert->tag());
        if (pAlert->m_pInputBox) strInput = pAlert->m_pInputBox->text();
    }
    std::vector<std::string> vecCalls;
    std::vector<int> vecTags;
    std::string strInput;
};

class AlertTest : public UiTest {
protected:
    void SetUp() override { m_pScene = m_world.Run(Scene::create()); }

    // Adds a dialog with tag 42 at z-order 10. A null pDelegate is replaced by m_recorder, so a
    // dialog that has no delegate must be made with CCAlert::create directly. The dialog is
    // returned before any time passes, still below the window.
    CCAlert* Show(int nType, const std::string& strMessage = "Two lines\nof text", const char* pszTitle = nullptr,
                  bool bCompact = false, CCAlertDelegate* pDelegate = nullptr) {
        CCAlert* pAlert = CCAlert::create(pszTitle, strMessage.c_str(), 42, pDelegate ? pDelegate : &m_recorder,
                                          nType, TextHAlignment::Center, bCompact);
        m_pScene->addChild(pAlert, 10);
        return pAlert;
    }
    // The buttons left to right, as world points once the dialog is in place.
    static std::vector<MenuItemSprite*> Buttons(CCAlert* pAlert) {
        std::vector<MenuItemSprite*> vecButtons;
        // The cast is unchecked, so it relies on the menu holding nothing but MenuItemSprite
        // children.
        for (const auto& refChild : pAlert->GetMenu()->children())
            vecButtons.push_back(static_cast<MenuItemSprite*>(refChild.get()));
        // Sorts by place, so that index 0 is the leftmost button whatever order the dialog added
        // them in. In types 0 and 5 that makes 0 cancel and 1 confirm.
        std::sort(vecButtons.begin(), vecButtons.end(),
                  [](Node* a, Node* b) { return a->position().x < b->position().x; });
        return vecButtons;
    }
    // The point holds for this moment only. While the dialog slides, its children move with it, so
    // let the slide finish before asking for a point to tap.
    static Vec2 WorldCentre(Node* pNode) {
        const Size size = pNode->contentSize();
        return pNode->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }
    void TapNode(Node* pNode) {
        const Vec2 point = WorldCentre(pNode);
        m_world.Tap(point.x, point.y);
    }

    Scene* m_pScene = nullptr;
    Recorder m_recorder;
};

// Tag 0 is the confirm button, 1 is cancel and 2 is close, as the delegate calls in the press test
// bear out.
struct TypeCase {
    int nType;
    std::vector<int> vecButtonTags;  // left to right
    float fMenuX;                    // on the 640-point window
};

TEST_F(AlertTest, EachTypeHasItsButtonsAndMenuPlace) {
    // Two buttons put the menu at 320, the middle of the 640 window, while one button or none puts
    // it at 440. Types 4, 6 and 9 get an empty menu, not a missing one.
    const TypeCase kCases[] = {{0, {1, 0}, 320}, {1, {0}, 440}, {2, {1}, 440}, {3, {2}, 440},
                               {4, {}, 440},     {5, {1, 0}, 320}, {6, {}, 440}, {9, {}, 440}};
    for (const TypeCase& c : kCases) {
        CCAlert* pAlert = Show(c.nType);
        std::vector<int> vecTags;
        for (MenuItemSprite* pButton : Buttons(pAlert)) vecTags.push_back(pButton->tag());
        EXPECT_EQ(vecTags, c.vecButtonTags) << "type " << c.nType;
        EXPECT_EQ(pAlert->GetMenu()->position(), Vec2(c.fMenuX, 70)) << "type " << c.nType;
        EXPECT_EQ(pAlert->GetMenu()->tag(), 1002);
        EXPECT_EQ(pAlert->getChildByTag(1001), pAlert->GetDLG());
        EXPECT_EQ(pAlert->m_pInputBox != nullptr, c.nType == 5) << "type " << c.nType;
        // Takes the dialog away before the next type is shown, so dialogs do not pile up on the
        // scene.
        pAlert->removeFromParent();
    }
}

struct PressCase {
    int nType;
    size_t nButton;  // left to right
    const char* pszCall;
};

TEST_F(AlertTest, APressCallsTheDelegateWithTheTagThenTheDialogLeavesWithin03Seconds) {
    const PressCase kCases[] = {{0, 0, "cancel"}, {0, 1, "ok"},    {1, 0, "ok"},
                                {2, 0, "cancel"}, {3, 0, "close"}, {5, 1, "ok"}};
    for (const PressCase& c : kCases) {
        // A fresh recorder for each case, so ElementsAre sees this dialog's calls and no earlier
        // ones.
        Recorder recorder;
        CCAlert* pAlert = Show(c.nType, "Sure?", nullptr, false, &recorder);
        // Keeps the dialog alive after it has left the scene, so that parent() can still be asked
        // at the end.
        RefPtr<CCAlert> refAlert(pAlert);
        m_world.Seconds(0.5);  // slid in and dimmed
        TapNode(Buttons(pAlert)[c.nButton]);
        EXPECT_THAT(recorder.vecCalls, ElementsAre(c.pszCall)) << "type " << c.nType;
        EXPECT_THAT(recorder.vecTags, ElementsAre(42)) << "the delegate sees the tag before the close";
        EXPECT_EQ(pAlert->tag(), -1);
        EXPECT_EQ(pAlert->userData(), reinterpret_cast<void*>(-1));
        EXPECT_FALSE(pAlert->GetMenu()->isEnabled()) << "no second press";
        // Taps the same button again while the dialog is still on the scene. The disabled menu
        // must swallow the tap, so the count stays at one.
        TapNode(Buttons(pAlert)[c.nButton]);
        EXPECT_EQ(recorder.vecCalls.size(), 1u);
        // The two waits stand on either side of the 0.3 s limit: at 0.25 s the dialog is still a
        // child of the scene, at 0.35 s it is gone.
        m_world.Seconds(0.25);
        EXPECT_EQ(pAlert->parent(), m_pScene) << "still leaving";
        m_world.Seconds(0.1);
        EXPECT_EQ(pAlert->parent(), nullptr) << "type " << c.nType;
    }
}

TEST_F(AlertTest, TheTagIsAlsoTheUserDataAndTheDialogSlidesUpFromBelow) {
    CCAlert* pAlert = Show(1);
    EXPECT_EQ(pAlert->tag(), 42);
    EXPECT_EQ(pAlert->userData(), reinterpret_cast<void*>(42));
    // One window height below its resting place, so the dialog starts wholly out of sight.
    EXPECT_EQ(pAlert->position(), Vec2(0, -1136));
    // Child 1000 is the layer that dims the screen. It starts fully transparent and is checked at
    // 0.3 s and again at 0.51 s, when it must have reached 180.
    Node* pDim = pAlert->getChildByTag(1000);
    ASSERT_NE(pDim, nullptr);
    EXPECT_EQ(pDim->opacity(), 0);
    m_world.Seconds(0.3);
    EXPECT_EQ(pAlert->position(), Vec2(0, 0));
    EXPECT_EQ(pDim->opacity(), 0) << "the dimming waits 0.3 s";
    m_world.Seconds(0.21);
    EXPECT_EQ(pDim->opacity(), 180);
}

TEST_F(AlertTest, WithoutADelegateItClosesAndCallsNothing) {
    // Made without Show, which would put m_recorder in place of the null delegate.
    CCAlert* pAlert = CCAlert::create("Title", "No one listens", 7, nullptr, 0, TextHAlignment::Left, false);
    m_pScene->addChild(pAlert);
    m_world.Seconds(0.5);
    TapNode(Buttons(pAlert)[1]);
    m_world.Seconds(0.31);
    // Asks the scene and not the dialog: no reference is held here, so pAlert must not be used
    // once it has left.
    EXPECT_EQ(m_pScene->childCount(), 0u);
}

TEST_F(AlertTest, NothingBehindTheDialogCanBeTouched) {
    int nBehind = 0;
    Menu* pMenu = Menu::create({CreatePictureButton("button_04.png", "behind", 30, Color3B::black(),
                                                    [&](Ref*) { ++nBehind; })});
    pMenu->setPosition(320, 800);
    m_pScene->addChild(pMenu);
    // A control tap: it proves that the button works and lies under this point. Without it, a tap
    // that missed would look like one the dialog had blocked.
    m_world.Tap(320, 800);
    ASSERT_EQ(nBehind, 1);
    CCAlert* pAlert = Show(1);
    m_world.Seconds(0.5);
    m_world.Tap(320, 800);
    EXPECT_EQ(nBehind, 1);
    TapNode(Buttons(pAlert)[0]);
    m_world.Seconds(0.31);
    m_world.Tap(320, 800);
    EXPECT_EQ(nBehind, 2) << "the listener leaves with the dialog";
}

TEST_F(AlertTest, NothingBehindTheDialogScrollsUnderTheWheel) {
    ScrollView* pList = ScrollView::create(Size(640, 400));
    pList->setPosition(0, 600);
    pList->setContentSize(Size(640, 1000));
    // Starts the list at its top, so a notch downward has somewhere to go.
    pList->setContentOffset(pList->minContainerOffset());
    m_pScene->addChild(pList);
    const float fTop = pList->contentOffset().y;
    // The same turn is made before and after the dialog appears. The first must move the list by
    // one notch; the second must leave it there.
    m_world.Backend().turnWheel(Vec2(320, 800), Vec2(0, -1));
    ASSERT_EQ(pList->contentOffset().y, fTop + ScrollView::kWheelNotch);
    Show(1);
    m_world.Seconds(0.5);
    m_world.Backend().turnWheel(Vec2(320, 800), Vec2(0, -1));
    EXPECT_EQ(pList->contentOffset().y, fTop + ScrollView::kWheelNotch);
}

TEST_F(AlertTest, ASecondAlertOverTheFirstAnswersFirstThenTheFirstStillWorks) {
    Recorder first, second;
    CCAlert* pFirst = Show(0, "first", nullptr, false, &first);
    m_world.Seconds(0.5);
    // Show fixes the tag at 42 and the z-order at 10, so the second dialog is made by hand with
    // tag 43 and z-order 11 to lie over the first.
    CCAlert* pSecond = CCAlert::create(nullptr, "second", 43, &second, 1, TextHAlignment::Center, false);
    m_pScene->addChild(pSecond, 11);
    m_world.Seconds(0.5);
    TapNode(Buttons(pSecond)[0]);
    EXPECT_THAT(second.vecCalls, ElementsAre("ok"));
    EXPECT_TRUE(first.vecCalls.empty());
    m_world.Seconds(0.31);
    TapNode(Buttons(pFirst)[1]);
    EXPECT_THAT(first.vecCalls, ElementsAre("ok"));
    // Still 42: closing the second dialog has not reset the tag of the first.
    EXPECT_THAT(first.vecTags, ElementsAre(42));
}

TEST_F(AlertTest, TheInputBoxTakesTypedTextThatTheDelegateReadsOnConfirm) {
    CCAlert* pAlert = Show(5, "Where are you?");
    pAlert->SetInputPlaceHolder("Location");
    ASSERT_NE(pAlert->m_pInputBox, nullptr);
    EXPECT_EQ(pAlert->m_pInputBox->placeHolder(), "Location");
    EXPECT_EQ(pAlert->m_pInputBox->maxLength(), 20);
    EXPECT_EQ(pAlert->m_pInputBox->inputMode(), EditBoxInputMode::SingleLine);
    // The input box slides in with the dialog, so it is tapped after the slide. The tap has to
    // come before the typing, as it gives the box the keyboard.
    m_world.Seconds(0.5);
    TapNode(pAlert->m_pInputBox);
    Backend().typeText("zoo gate");
    Backend().pressReturn();  // does nothing to the dialog
    EXPECT_TRUE(m_recorder.vecCalls.empty());
    EXPECT_EQ(pAlert->parent(), m_pScene);
    m_world.Png("alert_input");
    // Confirm is what hands over the text: the recorder copies it from the input box during the
    // callback.
    TapNode(Buttons(pAlert)[1]);
    EXPECT_THAT(m_recorder.vecCalls, ElementsAre("ok"));
    EXPECT_EQ(m_recorder.strInput, "zoo gate") << "typed as it stands, no case changed";
}

// ---- the panel's layout

struct PanelCase {
    const char* pszName;
    int nType;
    std::string strMessage;
    bool bCompact;
    float fPanelHeight;  // 0: the label's own height decides
};

TEST_F(AlertTest, ThePanelFitsTheMessageOrScrollsALongOne) {
    // The smallest panel is 310 high, or 390 with an input box. A long text gets a scroll area of
    // fixed height plus 210 points for the rest: 900 + 210 = 1110, or 120 + 210 = 330 when
    // compact.
    const PanelCase kCases[] = {
        {"empty", 1, "", false, 310},
        {"one line", 1, "Saved.", false, 310},
        {"input, short", 5, "Where?", false, 390},
        {"long text", 1, std::string(1024, 'a'), false, 1110},
        {"long text, compact", 1, std::string(1024, 'a'), true, 330},
    };
    for (const PanelCase& c : kCases) {
        CCAlert* pAlert = Show(c.nType, c.strMessage, nullptr, c.bCompact);
        Node* pPanel = pAlert->GetDLG();
        EXPECT_EQ(pPanel->contentSize(), Size(640, c.fPanelHeight)) << c.pszName;
        // With the anchor at the middle of the bottom edge, position (320, 0) centres the panel
        // and rests it on the bottom of the window.
        EXPECT_EQ(pPanel->anchorPoint(), Vec2(0.5f, 0)) << c.pszName;
        EXPECT_EQ(pPanel->position(), Vec2(320, 0)) << c.pszName;
        pAlert->removeFromParent();
    }
}

TEST_F(AlertTest, AMessageOfSeveralLinesSitsUnderTheTitleAndTheButtonsBelowIt) {
    CCAlert* pAlert = Show(0, "Line one\nLine two\nLine three\nLine four", "Title");
    m_world.Seconds(0.6);
    Node* pPanel = pAlert->GetDLG();
    const float fPanelHeight = pPanel->contentSize().height;
    EXPECT_GT(fPanelHeight, 310) << "four lines are taller than the smallest panel";
    EXPECT_LT(fPanelHeight, 600);
    Label* pMessage = nullptr;
    Label* pTitle = nullptr;
    // Tells the two labels apart by their text: the one reading "Title" is the title and any other
    // is taken for the message. A further label placed directly in the panel would upset this.
    for (const auto& refChild : pPanel->children()) {
        if (auto* pLabel = dynamic_cast<Label*>(refChild.get()))
            (pLabel->string() == "Title" ? pTitle : pMessage) = pLabel;
    }
    ASSERT_NE(pMessage, nullptr);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pMessage->position(), Vec2(320, fPanelHeight - 100));
    EXPECT_EQ(pMessage->systemFontSize(), 30);
    EXPECT_EQ(pTitle->position(), Vec2(10, fPanelHeight - 45));
    EXPECT_EQ(pTitle->systemFontSize(), 24);
    // The panel adds 210 points to the message's height, so a message must be more than 100 points
    // high to push the panel past its minimum of 310.
    EXPECT_EQ(fPanelHeight, pMessage->contentSize().height + 210);
    // Cancel then confirm, a tenth of the panel apart, about the centre.
    std::vector<MenuItemSprite*> vecButtons = Buttons(pAlert);
    const float fGap = vecButtons[1]->worldBoundingBox().minX() - vecButtons[0]->worldBoundingBox().maxX();
    EXPECT_NEAR(fGap, 64, 0.01);
    // Draws the frame that the At calls below read, so it must come before them.
    m_world.Png("alert_two_buttons");
    // Above the panel only the dimming covers the black window; the panel is
    // drawn below it.
    const Color4B dim = m_world.At(320, 1100);
    EXPECT_NEAR(dim.r, 0, 2);
    EXPECT_GT(m_world.At(320, fPanelHeight - 20).b, dim.b + 20) << "the panel is drawn";
}

TEST_F(AlertTest, ALongMessageScrollsFromItsTopInsideTheCompactOrTallArea) {
    std::string strLong;
    // The lines are 30 or 31 characters long with their line break: 10 x 30 + 50 x 31 = 1850, well
    // over the 1023 checked next.
    for (int i = 0; i < 60; ++i) strLong += "Line " + std::to_string(i) + " of the roll-call rules\n";
    ASSERT_GT(strLong.size(), 1023u);
    for (bool bCompact : {false, true}) {
        CCAlert* pAlert = Show(1, strLong, nullptr, bCompact);
        ScrollView* pScroll = nullptr;
        for (const auto& refChild : pAlert->GetDLG()->children())
            if (auto* p = dynamic_cast<ScrollView*>(refChild.get())) pScroll = p;
        ASSERT_NE(pScroll, nullptr);
        // The width leaves 50 points free on each side of the 640 panel. Upward, 110 below the
        // area, 900 or 120 for it and 100 above it make up the panel heights of 1110 and 330.
        EXPECT_EQ(pScroll->viewSize(), Size(540, bCompact ? 120 : 900));
        EXPECT_EQ(pScroll->position(), Vec2(50, 110));
        EXPECT_EQ(pScroll->direction(), ScrollDirection::Vertical);
        EXPECT_EQ(pScroll->contentOffset(), pScroll->minContainerOffset()) << "the first line shows";
        // Taller than the larger of the two areas, so the text really has to scroll in both.
        EXPECT_GT(pScroll->contentSize().height, 900);
        if (!bCompact) {
            m_world.Seconds(0.6);
            m_world.Png("alert_long_text");
        }
        pAlert->removeFromParent();
    }
}

TEST_F(AlertTest, ButtonTextsComeFromTheStringTableAndCanBeReplaced) {
    CCAlert* pAlert = Show(0);
    std::vector<MenuItemSprite*> vecButtons = Buttons(pAlert);
    // EXPECT_STREQ compares the characters; comparing the pointers would say nothing about the
    // text.
    EXPECT_STREQ(ButtonLabel(vecButtons[0])->string().c_str(), LocalText("btn_cancel"));
    EXPECT_STREQ(ButtonLabel(vecButtons[1])->string().c_str(), LocalText("btn_confirm"));
    // Replaces the texts on a dialog that is already shown. The labels are looked up again through
    // the same buttons, so the buttons themselves must survive the change.
    pAlert->SetOkString("Submit");
    pAlert->SetCancelString("Not yet");
    EXPECT_EQ(ButtonLabel(vecButtons[1])->string(), "Submit");
    EXPECT_EQ(ButtonLabel(vecButtons[0])->string(), "Not yet");
}

TEST_F(AlertTest, WithoutItsPicturesTheDialogStillShowsItsTextAndButtons) {
    // Must come before Show, so that the dialog is built with no picture to find. The panel still
    // has its usual minimum size, which therefore does not depend on the pictures.
    engine::FileUtils::instance().reset();  // no archive: no picture at all
    CCAlert* pAlert = Show(0, "Pictures are missing");
    EXPECT_EQ(pAlert->GetDLG()->contentSize(), Size(640, 310));
    // An ASSERT because the tap below indexes the second button.
    ASSERT_EQ(Buttons(pAlert).size(), 2u);
    m_world.Seconds(0.5);
    TapNode(Buttons(pAlert)[1]);
    EXPECT_THAT(m_recorder.vecCalls, ElementsAre("ok"));
}

}  // namespace
}  // namespace uitest
