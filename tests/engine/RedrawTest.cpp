// A window draws only the frames in which the picture may have changed:
// what raises the director's redraw signal and what leaves it down, and the
// window backend presenting a change at the very next frame and nothing
// while the screen waits.

#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/action/Actions.h"
#include "engine/backend/Application.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/base/Clock.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/FrameRecording.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/input/TextInput.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

using namespace engine;

namespace {

// The colours are opaque, so they cannot be mistaken for the zero alpha that shown() returns when
// a pixel cannot be read.
const Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255);

// Four bytes go in for each pixel, so 4 by 4 makes 64 bytes. The caller must retain the result if
// it is needed beyond the current frame.
SpriteFrame* solidFrame(int width, int height, Color4B color) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < width * height; ++i) rgba.insert(rgba.end(), {color.r, color.g, color.b, color.a});
    return SpriteFrame::create(Texture::createFromPixels(width, height, std::move(rgba)));
}

// The director's redraw signal goes up when something visible changes and stays up until
// beginRedraw lowers it. The tests lower it, make one change, run a frame and look at the signal
// again; no window takes part. The scene holds a plain node, a label and a sprite, so changes of
// geometry, text and picture can all be tried.
class Redraw : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        node = Node::create();
        node->setContentSize(Size(50, 50));
        scene->addChild(node);
        label = Label::createWithSystemFont("12:00", "", 24);
        scene->addChild(label);
        sprite = Sprite::createWithSpriteFrame(solidFrame(4, 4, kRed));
        scene->addChild(sprite);
        director.runWithScene(scene);
        // Building the scene raises the signal too, so it is lowered before a test starts to look
        // at it.
        settle();
    }
    void TearDown() override { director.setClearColor(kBlack); }  // the director outlives the test
    // One frame, after which the window is up to date.
    void settle() {
        backend.step();
        // The test lowers the signal itself, standing in for a window that begins to draw.
        director.beginRedraw();
    }
    // Whether one frame after `change` the window has something to draw.
    bool raises(const std::function<void()>& change) {
        // Whatever an earlier change left raised is cleared first, so it is not counted for this
        // one.
        settle();
        change();
        // Some changes, such as a pushed scene or an action, take effect only when a frame runs.
        backend.step();
        return director.needsRedraw();
    }

    HeadlessBackend backend;
    Director& director = Director::instance();
    // The raw pointers stay good because the director holds the scene and the scene holds the
    // rest.
    Scene* scene = nullptr;
    Node* node = nullptr;
    Label* label = nullptr;
    Sprite* sprite = nullptr;
};

}  // namespace

TEST_F(Redraw, EveryChangeOfANodeOnTheStageAsksForAFrame) {
    // Many frames pass before this picture is used, and it would be dropped at the end of the
    // first without a reference.
    RefPtr<SpriteFrame> blue = solidFrame(4, 4, kBlue);
    ScrollView* list = ScrollView::create(Size(100, 100));
    // The content is ten times as high as the view, which leaves room for the animated scroll to
    // -100.
    list->setContentSize(Size(100, 1000));
    scene->addChild(list);
    EditBox* box = EditBox::create(Size(200, 40));
    scene->addChild(box);
    // The order of the entries matters: a child is added before the children are removed, a scene
    // pushed before one is popped, and the box begins editing before text is typed into it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"moved", [&] { node->setPosition(10, 0); }},
        {"anchor", [&] { node->setAnchorPoint(Vec2(0.5f, 0.5f)); }},
        {"resized", [&] { node->setContentSize(Size(60, 50)); }},
        {"scaled", [&] { node->setScale(2); }},
        {"turned", [&] { node->setRotation(30); }},
        {"hidden", [&] { node->setVisible(false); }},
        {"faded", [&] { node->setOpacity(100); }},
        {"tinted", [&] { node->setColor(Color3B{1, 2, 3}); }},
        {"z-order", [&] { node->setZOrder(5); }},
        {"text", [&] { label->setString("12:01"); }},
        {"picture", [&] { sprite->setSpriteFrame(blue.get()); }},
        {"child added", [&] { node->addChild(Node::create()); }},
        {"child removed", [&] { node->removeAllChildren(); }},
        {"clear colour", [&] { director.setClearColor(kBlue); }},
        {"scene pushed", [&] { director.pushScene(Scene::create()); }},
        {"scene popped", [&] { director.popScene(); }},
        {"a spinner's turn", [&] { node->runAction(RotateBy::create(1, 360)); }},
        {"an animated scroll", [&] { list->setContentOffset(Vec2(0, -100), ScrollAnimation::Animated); }},
        {"the caret", [&] { box->beginEditing(); }},
        {"typing", [&] { TextInput::instance().insertText("a"); }},
    };
    for (const auto& [name, change] : changes) EXPECT_TRUE(raises(change)) << name;
    // The text input is shared by the process, so the editing begun in the table is ended here and
    // does not reach the next test.
    TextInput::instance().dismiss();
}

TEST_F(Redraw, TheSameValueAgainOrANodeOffTheStageAsksForNothing) {
    RefPtr<Node> offStage = Node::create();
    // The entries either set a value that is already in place, such as the label's "12:00", or do
    // something the stage does not show. The timer and the wait run code during the frame, which
    // alone is no reason to draw.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"same text", [&] { label->setString("12:00"); }},
        {"same place", [&] { node->setPosition(node->position()); }},
        {"same visibility", [&] { node->setVisible(true); }},
        {"same opacity", [&] { node->setOpacity(255); }},
        {"same picture", [&] { sprite->setSpriteFrame(sprite->spriteFrame()); }},
        {"off the stage", [&] { offStage->setPosition(40, 40); offStage->addChild(Node::create()); }},
        {"a timer that touches nothing", [&] { node->scheduleOnce([](float) {}, 0, "tick"); }},
        {"a wait", [&] { node->runAction(DelayTime::create(1)); }},
    };
    for (const auto& [name, change] : changes) EXPECT_FALSE(raises(change)) << name;
}

TEST_F(Redraw, ABlinkingNodeAsksForAFrameAtEachBlinkOnly) {
    node->runAction(blinkForever(0.5));
    // The action is started and one frame settled first, so its start is not counted among the
    // blinks.
    settle();
    std::vector<int> askingFrames;
    // Ninety frames of a sixtieth make 1.5 seconds. A half second is 30 frames, so three of them
    // ask.
    for (int frame = 1; frame <= 90; ++frame) {
        backend.step();
        if (director.needsRedraw()) askingFrames.push_back(frame);
        // Lowered after every frame, so a frame is listed only for its own change and not for an
        // earlier one.
        director.beginRedraw();
    }
    EXPECT_EQ(askingFrames.size(), 3u) << "one and a half seconds of a blink every half second";
}

TEST_F(Redraw, ACrossFadeAsksForEveryFrameUntilItEnds) {
    // A fade of 0.25 seconds takes 15 frames of a sixtieth; the upper limit of 17 leaves room for
    // its first and last frame. The 60 frames below run well past the end, so a fade that kept
    // asking would be caught.
    director.replaceScene(Scene::create(), 0.25f);
    int askingFrames = 0;
    for (int frame = 0; frame < 60; ++frame) {
        backend.step();
        if (director.needsRedraw()) ++askingFrames;
        director.beginRedraw();
    }
    EXPECT_GE(askingFrames, 15);
    EXPECT_LE(askingFrames, 17);
    EXPECT_FALSE(director.isInTransition());
}

// What cannot show is not walked: a drawn frame does not reach the nodes
// of a long list far outside its scroll view, nor anything outside the window.
class CountingNode : public Node {
public:
    // The counter is written through a bare pointer on every draw, so it must not be null and must
    // outlive the node. The size gives the node an extent that can lie in or out of view.
    static CountingNode* create(int* draws) {
        CountingNode* node = Factory::make<CountingNode>();
        node->m_draws = draws;
        node->setContentSize(Size(100, 100));
        return node;
    }
    // Nothing is painted; the count is simply the number of times a drawn frame reached such a
    // node.
    void draw(Renderer&, const AffineTransform&, uint8_t) override { ++*m_draws; }

private:
    int* m_draws = nullptr;
};

TEST_F(Redraw, ADrawnFrameSkipsWhatLiesOutsideTheWindowOrItsScrollView) {
    int draws = 0;
    ScrollView* list = ScrollView::create(Size(640, 300));
    list->setPosition(0, 400);
    list->setContentSize(Size(640, 100 * 1000));
    for (int i = 0; i < 1000; ++i) {
        // The row has a position but no size of its own; the size is on the cell inside it, so
        // skipping must not go wrong over a parent without extent.
        Node* row = Node::create();
        row->setPosition(0, float(100 * i));
        CountingNode* cell = CountingNode::create(&draws);
        row->addChild(cell);
        // The rows go into the container, which is the part that moves when the list scrolls.
        list->container()->addChild(row);
    }
    scene->addChild(list);
    CountingNode* outside = CountingNode::create(&draws);
    // The node is 100 wide and so ends at -400, well to the left of the window.
    outside->setPosition(-500, 0);
    scene->addChild(outside);
    backend.step();
    OffscreenRenderer frame(director.frameSize());
    frame.drawDirectorFrame();
    // The row at 300 starts exactly where the view ends, and touching the edge does not count as
    // showing.
    EXPECT_EQ(draws, 3) << "the rows at 0, 100 and 200 show in the view's 300 points";

    // An offset of -50000 moves the content down by 500 rows of 100, so rows 500, 501 and 502 now
    // fill the view.
    list->setContentOffset(Vec2(0, -50000));
    draws = 0;
    frame.drawDirectorFrame();
    EXPECT_EQ(draws, 3) << "the rows moved into the view";
}

// ---- the window backend, on SDL's invisible dummy devices

namespace {

// Sets an SDL hint for as long as the object lives and then resets it, so the dummy devices do not
// stay chosen for later tests. Only the pointer to the name is kept, so the name must outlive the
// object, as a literal does.
struct ScopedHint {
    ScopedHint(const char* name, const char* value) : name(name) { SDL_SetHint(name, value); }
    ~ScopedHint() { SDL_ResetHint(name); }
    const char* name;
};

// A red square (white, tinted) on black at the centre of a window of design pixels.
class SquareApplication : public Application {
public:
    bool applicationDidFinishLaunching() override {
        // The design resolution equals the window size given in launch(), so one design unit is
        // one pixel and the positions below can be read straight from the window.
        Director::instance().view()->setDesignResolution(Size(320, 568), ResolutionPolicy::ShowAll);
        Scene* scene = Scene::create();
        // A tint multiplies the texture's colour, so on white the sprite shows exactly the tint.
        // At (160, 284) the square covers x 140 to 180 and y 264 to 304.
        square = Sprite::createWithSpriteFrame(solidFrame(40, 40, Color4B(255, 255, 255, 255)));
        square->setColor(Color3B::red());
        square->setPosition(160, 284);
        scene->addChild(square);
        Director::instance().runWithScene(scene);
        return true;
    }
    Sprite* square = nullptr;
};

// Each test opens a real SDL window on the dummy drivers and moves time by hand, one frame at a
// time. The hints are members and the backend an optional filled in launch(), so the drivers are
// chosen before the window opens, and the backend can be closed while the hints still hold.
class RedrawWindow : public ::testing::Test {
protected:
    // False means that no window could be started here, and the tests then skip instead of
    // failing.
    bool launch() {
        m_backend.emplace("test", Size(320, 568));
        if (!m_backend->launch(application)) return false;
        // The manual clock starts from the present time, so the first frame sees no leap.
        Clock::setManual(Clock::now());  // frames a sixtieth of a second apart
        return true;
    }
    // A failed assertion leaves only this helper, not the test that called it. A test that expects
    // the window to close calls nextFrame() instead.
    void frame() { ASSERT_TRUE(nextFrame()); }
    bool nextFrame() {
        // The time moves before the frame runs, so each frame sees exactly a sixtieth of a second
        // gone by.
        Clock::advance(1.0 / 60);
        return m_backend->runFrame();
    }
    unsigned long presented() const { return m_backend->presentedFrameCount(); }
    SdlRenderer::PixelArea lastShown() const { return m_backend->lastShownArea(); }
    // The window's pixel at (x, y) from the top left, as last presented.
    Color4B shown(int x, int y) {
        // The window is looked up by its SDL id, so this relies on the window under test being
        // number 1.
        SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(1));
        Uint32 pixel = 0;
        const SDL_Rect rect{x, y, 1, 1};
        // A zero alpha reports a pixel that could not be read; the opaque scene never shows one,
        // so callers can take it as a reason to skip.
        if (!renderer || SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, &pixel, 4) != 0)
            return Color4B(0, 0, 0, 0);
        // SDL_PIXELFORMAT_RGBA32 means the byte order red, green, blue, alpha on every machine, so
        // the bytes can be taken one by one.
        const auto* bytes = reinterpret_cast<const uint8_t*>(&pixel);
        return Color4B(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    void TearDown() override {
        // The window is closed first. The director outlives the test and is left without a view,
        // and the clock goes back to system time for the tests that follow.
        m_backend.reset();
        Director::instance().setView(nullptr);
        Clock::useSystemTime();
    }

    SquareApplication application;

private:
    ScopedHint m_video{SDL_HINT_VIDEODRIVER, "dummy"};
    ScopedHint m_audio{SDL_HINT_AUDIODRIVER, "dummy"};
    std::optional<SdlBackend> m_backend;
};

}  // namespace

TEST_F(RedrawWindow, AWaitingScreenIsNotDrawnAgainAndAChangeShowsAtTheNextFrame) {
    if (!launch()) GTEST_SKIP() << "no dummy video driver";
    // The first few frames may still present the start of the scene; the count is taken only after
    // them.
    for (int i = 0; i < 5; ++i) frame();
    const unsigned long settled = presented();
    EXPECT_GE(settled, 1u);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(presented(), settled) << "a second of a screen that waits";
    // The frame counts above are checked even where pixels cannot be read; only what follows
    // depends on them.
    if (shown(160, 284).a == 0) GTEST_SKIP() << "the dummy window's pixels cannot be read";
    EXPECT_EQ(shown(160, 284), kRed);

    application.square->setColor(Color3B{0, 0, 255});
    frame();
    EXPECT_EQ(presented(), settled + 1);
    EXPECT_EQ(shown(160, 284), kBlue) << "the change is on the very next frame";

    // At x 60 the square covers 40 to 80, so the old centre at 160 must have been painted over
    // with the background.
    application.square->setPosition(60, 284);
    frame();
    EXPECT_EQ(presented(), settled + 2);
    EXPECT_EQ(shown(160, 284), kBlack) << "where it was";
    EXPECT_EQ(shown(60, 284), kBlue) << "where it went";
}

// Only what a frame changed goes to the window system; a window uncovered
// is shown whole from the pixels it kept.
TEST_F(RedrawWindow, AChangeIsShownAsItsOwnRectangleAndAnUncoveredWindowWhole) {
    if (!launch()) GTEST_SKIP() << "no dummy video driver";
    for (int i = 0; i < 5; ++i) frame();
    application.square->setColor(Color3B{0, 0, 255});
    frame();
    const SdlRenderer::PixelArea square = lastShown();
    // The square is 40 pixels wide, so the limit of 48 leaves a little margin around it, while the
    // checks below make sure the area covers all of 140 to 180 and 264 to 304.
    EXPECT_LE(square.w, 48);
    EXPECT_LE(square.h, 48);
    EXPECT_TRUE(square.x <= 140 && square.x + square.w >= 180) << square.x << " + " << square.w;
    EXPECT_TRUE(square.y <= 264 && square.y + square.h >= 304) << square.y << " + " << square.h;

    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_EXPOSED;
    // The event waits in SDL's queue and is picked up when the next frame runs.
    SDL_PushEvent(&event);
    frame();
    EXPECT_EQ(lastShown().w, 320);
    EXPECT_EQ(lastShown().h, 568);
    EXPECT_EQ(shown(160, 284), kBlue) << "the kept pixels, not drawn again";
}

TEST_F(RedrawWindow, AnUncoveredOrResizedWindowIsDrawnAgain) {
    if (!launch()) GTEST_SKIP() << "no dummy video driver";
    for (int i = 0; i < 5; ++i) frame();
    for (Uint8 windowEvent : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
        // The count is taken anew for each event, so each must bring exactly one more presented
        // frame although nothing in the scene changed.
        const unsigned long before = presented();
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = windowEvent;
        SDL_PushEvent(&event);
        frame();
        EXPECT_EQ(presented(), before + 1) << int(windowEvent);
    }
}

// The end of a desktop session is heard on another thread than the frames'.
TEST_F(RedrawWindow, AWindowAskedToCloseFromAnotherThreadClosesAtItsNextFrame) {
    EXPECT_FALSE(SdlBackend::requestClose()) << "no window is open yet";
    if (!launch()) GTEST_SKIP() << "no dummy video driver";
    frame();
    bool asked = false;
    // The thread is joined before its answer is read, so the flag needs no lock and the request is
    // certain to come before the next frame.
    std::thread([&asked] { asked = SdlBackend::requestClose(); }).join();
    EXPECT_TRUE(asked);
    // The request itself closes nothing; the frame on the main thread notices it and answers
    // false.
    EXPECT_FALSE(nextFrame());
    EXPECT_TRUE(Director::instance().hasEnded());
}

// A picture asked for is drawn whenever it is asked for, changed or not.
TEST_F(Redraw, APngIsDrawnWheneverAskedAndShowsTheLastChange) {
    sprite->setPosition(320, 568);
    // The 4 by 4 picture grows to 40 by 40 around its position, so the pixel read at (320, 568)
    // lies well inside it.
    sprite->setScale(10);
    backend.step();
    OffscreenRenderer frame(director.frameSize());
    frame.drawDirectorFrame();
    EXPECT_EQ(frame.pixelAt(320, 568), kRed);
    sprite->setSpriteFrame(solidFrame(4, 4, kBlue));
    backend.step();
    frame.drawDirectorFrame();
    EXPECT_EQ(frame.pixelAt(320, 568), kBlue);
    // With the signal lowered a window would have nothing to draw. The new renderer holds no
    // earlier picture, so the blue can only come from drawing again.
    director.beginRedraw();
    OffscreenRenderer fresh(director.frameSize());
    fresh.drawDirectorFrame();
    EXPECT_EQ(fresh.pixelAt(320, 568), kBlue) << "drawn though nothing changed";
}

// ---- where two frames differ

namespace {

// The corners are listed as two rows, left before right and the lower y first: quadAt(100, 100,
// 50) spans 100 to 150 both ways.
Quad quadAt(float x, float y, float size) { return Quad{{x, y}, {x + size, y}, {x, y + size}, {x + size, y + size}}; }

}  // namespace

TEST(FrameRecordingTest, TwoFramesDifferWhereTheirDrawingDiffers) {
    RefPtr<Texture> picture = Texture::createFromPixels(1, 1, {255, 0, 0, 255});
    // This texture has the same size as the other, so the second case differs in nothing but which
    // texture is drawn.
    RefPtr<Texture> otherText = Texture::createFromPixels(1, 1, {0, 0, 0, 255});
    const Rect window(0, 0, 640, 1136);
    const Color4B white(255, 255, 255, 255);
    // A background, a picture at (100, 100) and a list clipped to y 0..500 with one cell.
    const auto record = [&](FrameRecording& frame, const Texture& shown, float pictureX, float cellY, bool extra) {
        frame.drawSolid(quadAt(0, 0, 640), Color4B(10, 10, 10, 255));
        frame.drawTexture(shown, Rect(0, 0, 1, 1), quadAt(pictureX, 100, 50), white);
        // What is drawn between here and popClip counts only within y 0 to 500, the extra square
        // included.
        frame.pushClip(Rect(0, 0, 640, 500));
        frame.drawTexture(*picture, Rect(0, 0, 1, 1), quadAt(300, cellY, 100), white);
        if (extra) frame.drawSolid(quadAt(500, 50, 20), white);
        frame.popClip();
    };
    // This is the frame the others are compared with: picture at x 100, cell at y 200, no extra
    // square.
    FrameRecording first(window);
    record(first, *picture, 100, 200, false);
    struct Case {
        const char* name;
        const Texture* shown;
        float pictureX, cellY;
        bool extra;
        Rect changed;
    };
    // The changed area holds both the old and the new place. Moved from 100 to 120, the 50 wide
    // picture touches x 100 to 170, so 70. The cell goes from y 200..300 to 450..550, which the
    // clip cuts at 500, so the area is 300 high. An empty Rect means no difference.
    const std::vector<Case> cases = {
        {"the same", picture.get(), 100, 200, false, Rect()},
        {"another texture in place", otherText.get(), 100, 200, false, Rect(100, 100, 50, 50)},
        {"moved", picture.get(), 120, 200, false, Rect(100, 100, 70, 50)},
        {"scrolled partly out of the clip", picture.get(), 100, 450, false, Rect(300, 200, 100, 300)},
        {"one more inside the list", picture.get(), 100, 200, true, Rect(500, 50, 20, 20)},
    };
    for (const Case& c : cases) {
        FrameRecording second(window);
        record(second, *c.shown, c.pictureX, c.cellY, c.extra);
        EXPECT_EQ(FrameRecording::changedArea(first, second), c.changed) << c.name;
    }
}

TEST(FrameRecordingTest, WhatLiesOutsideTheWindowIsLeftOut) {
    RefPtr<Texture> picture = Texture::createFromPixels(1, 1, {255, 0, 0, 255});
    FrameRecording frame(Rect(0, 0, 640, 1136));
    // This picture spans x -200 to -100, left of the window, and the square after it starts at y
    // 2000, beyond the 1136 the window has, so neither is recorded.
    frame.drawTexture(*picture, Rect(0, 0, 1, 1), quadAt(-200, 0, 100), Color4B(255, 255, 255, 255));
    frame.drawSolid(quadAt(0, 2000, 100), Color4B(255, 255, 255, 255));
    EXPECT_EQ(frame.size(), 0u);
    EXPECT_EQ(frame.shownArea(), Rect(0, 0, 640, 1136));
    frame.pushClip(Rect(100, -50, 100, 100));
    // The clip is cut to the window: its y range of -50 to 50 keeps only 0 to 50, so the height is
    // 50 and not 100.
    EXPECT_EQ(frame.shownArea(), Rect(100, 0, 100, 50));
}
