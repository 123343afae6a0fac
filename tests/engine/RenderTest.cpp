/*
 * Paints nodes and quads into a frame held in memory, then reads single pixels back to check where
 * colour landed; later tests run the real window backend on SDL's dummy drivers. The pixel tests
 * write small pictures to a temporary folder, put a node on a fresh scene and compare colours at
 * design points, where y goes up. The window tests launch an application first, then queue SDL
 * events or call the director, and look at the result after the next frame. Both groups work on
 * the same director, so each fixture cleans up after its tests.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "engine/audio/AudioPlayer.h"
#include "engine/audio/sdl/MixerAudioPlayer.h"
#include "engine/backend/Application.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr Color4B kRed{255, 0, 0, 255};
constexpr Color4B kGreen{0, 255, 0, 255};
constexpr Color4B kBlue{0, 0, 255, 255};
// Doubles as the background: the tests expect it wherever nothing was painted, so it must match
// the director's clear colour.
constexpr Color4B kBlack{0, 0, 0, 255};

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// A rectangle of a picture and its colour, y down as pictures are stored.
struct Fill {
    SDL_Rect rect;
    Color4B color;
};

// Fixture for drawing without a window. A test sets up its node completely, calls show() once, and
// then probes the finished frame with at().
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "render-XXXXXX").string();
        // mkdtemp replaces the X's in place, so after this call `pattern` holds the name of the
        // folder that was really made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The trailing slash lets tests append a bare file name to m_dir.
        m_dir = pattern + "/";
    }

    void TearDown() override {
        // The director and the texture cache are shared by the whole process, so both are emptied
        // here; otherwise one test's scene or pictures would reach the next.
        Director::instance().reset();
        TextureCache::instance().removeAll();
        fs::remove_all(m_dir);
    }

    // Paints the fills in the order given, so a later one covers an earlier one: a picture can
    // start as one full rectangle and get its corners and centre on top. A failed save is reported
    // but the path is still returned.
    std::string writePng(const std::string& name, int w, int h, std::initializer_list<Fill> fills) {
        std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
            SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
        for (const Fill& fill : fills) {
            const Color4B c = fill.color;
            // Filling stores the mapped value without blending, so the alpha lands in the picture
            // exactly as given.
            SDL_FillRect(surface.get(), &fill.rect, SDL_MapRGBA(surface->format, c.r, c.g, c.b, c.a));
        }
        const std::string path = m_dir + name;
        EXPECT_EQ(IMG_SavePNG(surface.get(), path.c_str()), 0);
        return path;
    }

    // Puts `node` on a fresh scene and draws one frame.
    void show(Node* node) {
        Scene* scene = Scene::create();
        scene->addChild(node);
        Director::instance().runWithScene(scene);
        m_backend.step(1);
        // The frame is a snapshot: changes made to the node after this line do not show in what
        // at() reads.
        m_frame.drawDirectorFrame();
    }

    // The frame's pixel under a design point (y up).
    Color4B at(float x, float y) const {
        // The conversion to int drops the fraction, so a point on the edge between pixels counts
        // for the one to its right and below. Tests therefore probe a few points inside or outside
        // an edge, not on it.
        const Vec2 pixel = Director::instance().view()->designToPixel({x, y});
        return m_frame.pixelAt(int(pixel.x), int(pixel.y));
    }

    // Counts by the red channel alone, which suits white or red text on black. It takes one sample
    // per design point, at the middle of each one-point cell, and cuts fractional box edges down
    // to whole numbers.
    int brightPixelsIn(const Rect& box) const {
        int count = 0;
        for (int x = int(box.minX()); x < int(box.maxX()); ++x)
            for (int y = int(box.minY()); y < int(box.maxY()); ++y)
                if (at(x + 0.5f, y + 0.5f).r > 128) ++count;
        return count;
    }

    HeadlessBackend m_backend;
    // Members are built in the order they are declared, so the backend already exists when the
    // director is asked for the frame size here.
    OffscreenRenderer m_frame{Director::instance().frameSize()};
    std::string m_dir;
};

TEST_F(RenderTest, OffscreenFramesNeedNoDisplay) {
    // Checked before anything is drawn: neither the backend nor the offscreen frame may have
    // started SDL's video part.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_TRUE(m_frame.isValid());
    Director::instance().setClearColor(Color4B(10, 20, 30, 255));
    m_frame.drawDirectorFrame();
    EXPECT_EQ(m_frame.pixelAt(0, 0), Color4B(10, 20, 30, 255));
    EXPECT_TRUE(m_frame.savePng(m_dir + "frame.png"));
    EXPECT_TRUE(fs::file_size(m_dir + "frame.png") > 0);
    // The clear colour is set on the shared director, and the other tests count on black.
    Director::instance().setClearColor(kBlack);
}

TEST_F(RenderTest, LayerColorPaintsOnlyItsRectangle) {
    // With the position at its lower left corner the layer covers x 10 to 110 and y 20 to 70. The
    // probes below take its middle, then one point to the left, one above and one to the right.
    LayerColor* layer = LayerColor::create(kBlue, 100, 50);
    layer->setPosition(10, 20);
    show(layer);
    EXPECT_EQ(at(60, 45), kBlue);
    EXPECT_EQ(at(5, 45), kBlack);
    EXPECT_EQ(at(60, 75), kBlack);
    EXPECT_EQ(at(115, 45), kBlack);
}

TEST_F(RenderTest, SpriteHasThePicturesSizeAndPixels) {
    const std::string path = writePng("two.png", 8, 6, {{{0, 0, 4, 6}, kRed}, {{4, 0, 4, 6}, kGreen}});
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->contentSize(), Size(8, 6));
    sprite->setScale(10);
    sprite->setPosition(200, 200);  // centred: covers x 160..240
    show(sprite);
    // The two halves meet at x 200. The probes sit 20 points to either side, well away from the
    // seam, where scaling may mix the colours.
    EXPECT_EQ(at(180, 200), kRed);
    EXPECT_EQ(at(220, 200), kGreen);
    EXPECT_EQ(at(250, 200), kBlack);
}

TEST_F(RenderTest, MissingOrBrokenPictureGivesNoSprite) {
    EXPECT_EQ(Sprite::create(m_dir + "nothing.png"), nullptr);
    EXPECT_EQ(Scale9Sprite::create(m_dir + "nothing.png"), nullptr);
    // The unnamed stream is destroyed at the end of this statement, which writes the file out
    // before the sprite tries to read it.
    std::ofstream(m_dir + "broken.png") << "not a picture";
    EXPECT_EQ(Sprite::create(m_dir + "broken.png"), nullptr);
    // A failed load must leave no entry behind. The count can be compared with zero because
    // TearDown empties the cache after each test.
    EXPECT_EQ(TextureCache::instance().size(), 0u);
}

TEST_F(RenderTest, RotatedAndScaledSpriteCoversTheTurnedArea) {
    const std::string path = writePng("bar.png", 20, 10, {{{0, 0, 20, 10}, kGreen}});
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(2);      // 40 x 20
    sprite->setRotation(90);  // stands up: 20 wide, 40 high
    sprite->setPosition(300, 300);
    show(sprite);
    // Turned, the bar covers x 290 to 310 and y 280 to 320. Unturned it would cover x 280 to 320
    // and y 290 to 310, so each of these four probes but the last would give the other colour if
    // the rotation were lost.
    EXPECT_EQ(at(300, 315), kGreen);
    EXPECT_EQ(at(305, 285), kGreen);
    EXPECT_EQ(at(315, 300), kBlack);
    EXPECT_EQ(at(300, 325), kBlack);
}

TEST_F(RenderTest, OpacityCascadesToChildren) {
    Node* parent = Node::create();
    parent->setOpacity(128);
    parent->addChild(LayerColor::create(kRed, 100, 100));
    show(parent);
    const Color4B blended = at(50, 50);
    // Red 255 at opacity 128 over black gives 255 * 128 / 255 = 128; the tolerance leaves room for
    // rounding in the blend.
    EXPECT_NEAR(blended.r, 128, 8);
    EXPECT_EQ(blended.g, 0);
}

TEST_F(RenderTest, NineSliceKeepsCornersAndFillsPreferredSize) {
    // 30 x 30: red 10-pixel corners, green edges, blue centre.
    const std::string path = writePng("panel.png", 30, 30,
                                      {{{0, 0, 30, 30}, kGreen}, {{10, 10, 10, 10}, kBlue},
                                       {{0, 0, 10, 10}, kRed}, {{20, 0, 10, 10}, kRed},
                                       {{0, 20, 10, 10}, kRed}, {{20, 20, 10, 10}, kRed}});
    Scale9Sprite* panel = Scale9Sprite::create(path);
    ASSERT_NE(panel, nullptr);
    // No insets were set, so this is the default: the middle third of the 30 x 30 picture.
    EXPECT_EQ(panel->capInsets(), Rect(10, 10, 10, 10));
    panel->setPreferredSize(Size(200, 100));
    EXPECT_EQ(panel->contentSize(), Size(200, 100));
    panel->setAnchorPoint(Vec2(0, 0));
    panel->setPosition(100, 100);
    show(panel);
    // The panel covers x 100 to 300 and y 100 to 200. Points 5 in from both sides fall in corners,
    // points 15 along and 5 in fall on the edges, which only stretch lengthwise.
    EXPECT_EQ(at(105, 105), kRed);  // corners stay 10 x 10
    EXPECT_EQ(at(295, 195), kRed);
    EXPECT_EQ(at(115, 105), kGreen);
    EXPECT_EQ(at(105, 115), kGreen);
    EXPECT_EQ(at(200, 150), kBlue);
    EXPECT_EQ(at(295, 150), kGreen);
    EXPECT_EQ(at(305, 150), kBlack);
    EXPECT_EQ(at(200, 205), kBlack);
}

TEST_F(RenderTest, NineSliceSmallerThanCornersShrinksThem) {
    const std::string path = writePng("corners.png", 30, 30, {{{0, 0, 30, 30}, kBlue}, {{0, 0, 10, 10}, kRed},
                                                              {{20, 20, 10, 10}, kGreen}});
    Scale9Sprite* panel = Scale9Sprite::create(path);
    ASSERT_NE(panel, nullptr);
    // Two 10-pixel corners need 20 points but only 10 are there, so each shrinks to half and no
    // middle is left between them.
    panel->setPreferredSize(Size(10, 10));
    panel->setAnchorPoint(Vec2(0, 0));
    panel->setPosition(100, 100);
    show(panel);
    EXPECT_EQ(at(102, 108), kRed);    // top left, now 5 x 5
    EXPECT_EQ(at(108, 102), kGreen);  // bottom right
    EXPECT_EQ(at(111, 105), kBlack);
}

TEST_F(RenderTest, LabelGrowsWithTextAndWrapsAtTheGivenWidth) {
    Label* shortText = Label::createWithSystemFont("Roll", "", 24);
    Label* longText = Label::createWithSystemFont("Roll call for everyone", "", 24);
    EXPECT_GT(shortText->contentSize().width, 0);
    EXPECT_GT(longText->contentSize().width, shortText->contentSize().width);
    // Neither text wraps without a given width, so both are one line high.
    EXPECT_EQ(longText->contentSize().height, shortText->contentSize().height);

    // A height of 0 fixes the width only and lets the height follow the number of lines.
    Label* wrapped = Label::createWithSystemFont("Roll call for everyone", "", 24, Size(100, 0));
    EXPECT_EQ(wrapped->contentSize().width, 100);
    // One and a half lines lies between one line and two, so this fails if the text did not wrap,
    // without depending on exact line spacing.
    EXPECT_GT(wrapped->contentSize().height, 1.5f * shortText->contentSize().height);

    // With both sides given, the size is the box itself, whatever room the text would take.
    Label* boxed = Label::createWithSystemFont("Roll call for everyone", "", 24, Size(100, 30));
    EXPECT_EQ(boxed->contentSize(), Size(100, 30));
}

// A line that is full before a "，" takes the character before it along to
// the next line, so no line starts with closing punctuation; an opening one
// goes down with what it opens.
TEST_F(RenderTest, WrappedChineseKeepsPunctuationWithTheCharacterItBelongsTo) {
    // Widths are measured, not written down, so the test holds for whichever font is in use. The
    // difference between w3 and w2 is the place of the third character.
    const float w2 = Label::createWithSystemFont("一二", "", 24)->contentSize().width;
    const float w3 = Label::createWithSystemFont("一二三", "", 24)->contentSize().width;
    const float fLine = Label::createWithSystemFont("一", "", 24)->contentSize().height;
    struct Case {
        const char* pszText;
        bool bThirdOnFirstLine;
    };
    // Each line has room for three characters. In the second text the comma would come fourth and
    // may not start a line, so 三 goes down with it. In the third text the opening bracket comes
    // third and goes down with 三. Both times the third place stays empty.
    const Case kCases[] = {{"一二三四五", true}, {"一二三，四五", false}, {"一二「三四」", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszText);
        // Each case starts from a reset director, as a test of its own would.
        Director::instance().reset();
        Label* label = Label::createWithSystemFont(c.pszText, "", 24, Size(w3 + 1, 0));
        label->setAnchorPoint(Vec2(0, 1));
        label->setPosition(10, 500);
        show(label);
        // The third character's place on the first line, whose top is at y 500. It is drawn in by
        // 2 points on each side so that the soft edges of neighbouring glyphs do not count.
        const Rect third(10 + w2 + 2, 500 - fLine + 2, w3 - w2 - 4, fLine - 4);
        EXPECT_EQ(brightPixelsIn(third) > 0, c.bThirdOnFirstLine);
    }
}

TEST_F(RenderTest, EmptyLabelIsOneLineHigh) {
    const float lineHeight = Label::createWithSystemFont("Ag", "Arial", 30)->contentSize().height;
    Label* empty = Label::createWithSystemFont("", "Arial", 30);
    EXPECT_EQ(empty->contentSize().width, 0);
    EXPECT_GT(empty->contentSize().height, 0);
    EXPECT_LT(empty->contentSize().height, 50);
    // An empty text still takes the height of a line in its font, so a layout does not jump when
    // text arrives.
    EXPECT_NEAR(empty->contentSize().height, lineHeight, 2);
    EXPECT_EQ(Label::createWithSystemFont("", "Arial", 30, Size(200, 0))->contentSize().width, 200);
}

TEST_F(RenderTest, LabelWithoutAFontIsEmpty) {
    const std::string systemFont = Label::systemFontFile();
    Label::setSystemFontFile(m_dir + "missing.ttf");
    Label* label = Label::createWithSystemFont("Roll call", "", 24);
    // The system font is a static setting, so it is put back before the ASSERT below can leave the
    // test early.
    Label::setSystemFontFile(systemFont);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->contentSize(), Size(0, 0));
    label->setPosition(100, 100);
    show(label);
    EXPECT_EQ(at(100, 100), kBlack);
}

TEST_F(RenderTest, NamedFontFileIsUsed) {
    // With the system font pointing at a file that is not there, any width can only come from the
    // font named in the call.
    Label::setSystemFontFile(m_dir + "missing.ttf");
    Label* label = Label::createWithSystemFont("Roll call", TEST_FONT, 24);
    Label::setSystemFontFile(TEST_FONT);
    EXPECT_GT(label->contentSize().width, 0);
}

TEST_F(RenderTest, LatinTextFallsBackToAFontThatHasIt) {
    // The default font has no Latin letters; with only its missing-glyph box
    // every letter would be equally wide.
    const float narrow = Label::createWithSystemFont("iiii", "", 24)->contentSize().width;
    const float wide = Label::createWithSystemFont("WWWW", "", 24)->contentSize().width;
    // In a proportional font four W's are far more than twice as wide as four i's, while four
    // identical boxes would give equal widths.
    EXPECT_LT(narrow * 2, wide);
}

TEST_F(RenderTest, ChineseTextRendersInTheNodeColour) {
    Label* label = Label::createWithSystemFont("點名", "", 40);
    ASSERT_GT(label->contentSize().width, 40);
    label->setColor(Color3B::red());
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(100, 100);
    show(label);
    const Size size = label->contentSize();
    EXPECT_GT(brightPixelsIn(Rect(100, 100, size.width, size.height)), 100);
    // A strip 40 points wide to the right of the label must stay dark, so the glyphs do not run
    // past the size it reports.
    EXPECT_EQ(brightPixelsIn(Rect(100 + size.width + 1, 100, 40, size.height)), 0);
    // Bright pixels alone would also fit white text, since only red is counted there. Scanning the
    // middle row for green shows that the node colour really tinted the glyphs.
    int greenish = 0;
    for (int x = 100; x < 100 + int(size.width); ++x)
        if (at(x + 0.5f, 100 + size.height / 2).g > 64) ++greenish;
    EXPECT_EQ(greenish, 0);
}

TEST_F(RenderTest, ClipStopsPaintingOutsideIt) {
    // Clears the frame first, because the calls below paint straight onto it without a scene.
    m_frame.drawDirectorFrame();
    Renderer& renderer = m_frame.renderer();
    // Corners go lower left, lower right, upper left, upper right.
    const Quad square{{0, 0}, {200, 0}, {0, 200}, {200, 200}};
    renderer.pushClip(Rect(0, 0, 100, 100));
    renderer.pushClip(Rect(50, 50, 100, 100));  // nested: only 50..100 remains
    renderer.drawSolid(square, kRed);
    renderer.popClip();
    renderer.popClip();
    EXPECT_EQ(at(75, 75), kRed);
    // Inside the second clip's height but left of it; the two probes after this lie in the second
    // clip but outside the first. Only the intersection may be painted.
    EXPECT_EQ(at(25, 75), kBlack);
    EXPECT_EQ(at(125, 75), kBlack);
    EXPECT_EQ(at(75, 125), kBlack);
    renderer.drawSolid(Quad{{150, 150}, {160, 150}, {150, 160}, {160, 160}}, kGreen);
    EXPECT_EQ(at(155, 155), kGreen);  // popped: no clip any more
}

// A long text in a scroll view: a picture far taller than the window, cut by
// a clip, draws its visible part only (and must not bring SDL down).
TEST_F(RenderTest, AQuadReachingFarPastTheClipDrawsOnlyItsVisiblePart) {
    m_frame.drawDirectorFrame();
    const std::string path =
        writePng("tall.png", 400, 1600, {{{0, 0, 400, 800}, kRed}, {{0, 800, 400, 800}, kGreen}});
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    Renderer& renderer = m_frame.renderer();
    const Texture& texture = *sprite->texture();
    // One texture pixel a point, from y 1400 down to -200: red above y 600.
    const Quad tall{{50, -200}, {450, -200}, {50, 1400}, {450, 1400}};
    renderer.pushClip(Rect(50, 100, 400, 900));
    renderer.drawTexture(texture, Rect(0, 0, 400, 1600), tall, Color4B(255, 255, 255, 255));
    renderer.popClip();
    EXPECT_EQ(at(200, 990), kRed);
    // The colours meet at y 1400 - 800 = 600. Probing 10 points above and below shows that cutting
    // the quad also cut the picture by the same share; otherwise the clipped part would show the
    // whole picture squeezed and the seam would move.
    EXPECT_EQ(at(200, 610), kRed);
    EXPECT_EQ(at(200, 590), kGreen);
    EXPECT_EQ(at(200, 110), kGreen);
    EXPECT_EQ(at(200, 1050), kBlack) << "outside the clip";
    EXPECT_EQ(at(200, 50), kBlack);
    EXPECT_EQ(at(40, 500), kBlack);
    // Drawn again over the same frame with the clip gone, so the strips beyond the old clip, black
    // a moment ago, now get painted.
    renderer.drawTexture(texture, Rect(0, 0, 400, 1600), tall, Color4B(255, 255, 255, 255));
    EXPECT_EQ(at(200, 1130), kRed) << "without a clip, cut to the window";
    EXPECT_EQ(at(200, 10), kGreen);
}

// The slices of a nine-slice picture meet at edges that fall between pixels
// once the view scales; no column of the background may show through.
TEST_F(RenderTest, PicturesSharingAnEdgeBetweenPixelsLeaveNoGap) {
    m_frame.drawDirectorFrame();
    const std::string path = writePng("red.png", 4, 4, {{{0, 0, 4, 4}, kRed}});
    Sprite* sprite = Sprite::create(path);
    ASSERT_NE(sprite, nullptr);
    Renderer& renderer = m_frame.renderer();
    const Color4B white(255, 255, 255, 255);
    const Rect whole(0, 0, 4, 4);
    // The shared edge at x 50.4 lies inside pixel column 50, which both quads cover only in part.
    renderer.drawTexture(*sprite->texture(), whole, Quad{{10.6f, 100}, {50.4f, 100}, {10.6f, 140}, {50.4f, 140}},
                         white);
    renderer.drawTexture(*sprite->texture(), whole, Quad{{50.4f, 100}, {90, 100}, {50.4f, 140}, {90, 140}}, white);
    // Column 10 is left out because the first quad starts within it, at 10.6. The row is design y
    // 120, halfway up the quads, counted from the top of the 1136-pixel frame.
    for (int x = 11; x < 90; ++x) EXPECT_EQ(m_frame.pixelAt(x, 1136 - 120), kRed) << "column " << x;
}

// ---- the window backend, on SDL's invisible dummy devices

class EndingApplication : public Application {
public:
    bool applicationDidFinishLaunching() override {
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(kBlue));
        // The short delay lets several frames pass before the end, which the tests need to tell a
        // running loop from one that stops at once.
        scene->scheduleOnce([](float) { Director::instance().end(); }, 0.05f, "end");
        Director::instance().runWithScene(scene);
        return true;
    }
};

// Sets an SDL hint for its own lifetime. Only the pointer to the name is kept, so the name must
// outlive the object, as SDL's literal hint names do.
struct ScopedHint {
    ScopedHint(const char* name, const char* value) : name(name) { SDL_SetHint(name, value); }
    ~ScopedHint() { SDL_ResetHint(name); }
    const char* name;
};

// Each test opens the window for its own application and closes it before
// it looks at what the backend leaves behind.
class RenderSdlBackend : public ::testing::Test {
protected:
    // False when there is no dummy video driver.
    bool launch(Application& application) {
        m_backend.emplace("test", Size(320, 568));
        return m_backend->launch(application);
    }
    SdlBackend& backend() { return *m_backend; }
    // Destroys the backend and then leaves the director without a view. It may run twice, once in
    // a test and again from TearDown, since resetting an empty optional does nothing.
    void close() {
        m_backend.reset();
        Director::instance().setView(nullptr);
    }
    void TearDown() override { close(); }

private:
    // Both hints are declared before the backend, so they are set before it opens anything and
    // reset only after it is gone.
    ScopedHint m_video{SDL_HINT_VIDEODRIVER, "dummy"};
    ScopedHint m_audio{SDL_HINT_AUDIODRIVER, "dummy"};
    std::optional<SdlBackend> m_backend;
};

TEST_F(RenderSdlBackend, RunsFramesUntilTheDirectorEnds) {
    EndingApplication application;
    if (!launch(application)) GTEST_SKIP() << "no dummy video driver";
    EXPECT_EQ(Director::instance().frameSize(), Size(320, 568));
    EXPECT_NE(dynamic_cast<MixerAudioPlayer*>(&AudioPlayer::instance()), nullptr);
    // The count belongs to the shared director and may not start at zero, so only the difference
    // is compared.
    const unsigned long framesBefore = Director::instance().frameCount();
    EXPECT_EQ(backend().run(), 0);
    EXPECT_TRUE(Director::instance().hasEnded());
    EXPECT_GT(Director::instance().frameCount(), framesBefore + 1);
    // The checks below are about what is left after the window closes, so the backend has to be
    // gone first.
    close();
    EXPECT_EQ(dynamic_cast<MixerAudioPlayer*>(&AudioPlayer::instance()), nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0u);
}

// Whoever drives the frames itself: one frame a call, the background and
// back heard by the application, and no frame after the end.
class CountingApplication : public EndingApplication {
public:
    void applicationDidEnterBackground() override { ++backgrounds; }
    void applicationWillEnterForeground() override { ++foregrounds; }
    int backgrounds = 0;
    int foregrounds = 0;
};

TEST_F(RenderSdlBackend, RunsOneFrameACallUntilTheDirectorEnds) {
    CountingApplication application;
    if (!launch(application)) GTEST_SKIP() << "no dummy video driver";
    const unsigned long framesBefore = Director::instance().frameCount();
    EXPECT_TRUE(backend().runFrame());
    EXPECT_EQ(Director::instance().frameCount(), framesBefore + 1);
    // The window's own events at its opening may have come and gone already.
    const int backgrounds = application.backgrounds, foregrounds = application.foregrounds;
    backend().enterBackground();
    backend().enterBackground();  // already there
    // The second call changed nothing: the application hears of the change, not of each call.
    EXPECT_EQ(application.backgrounds, backgrounds + 1);
    backend().enterForeground();
    EXPECT_EQ(application.foregrounds, foregrounds + 1);
    // Starts at 1 for the frame already run above. The scheduled end should stop the loop early;
    // the limit of 600 keeps a backend that never ends from hanging the test.
    int frames = 1;
    while (backend().runFrame() && frames < 600) ++frames;
    EXPECT_TRUE(Director::instance().hasEnded());
    EXPECT_LT(frames, 600);
    EXPECT_FALSE(backend().runFrame());
}

// The idle work comes after every frame, drawn or not (in the background
// none is drawn), and a task that takes every slice it is given still lets
// the next frame come: its deadline ends before that frame is due.
TEST_F(RenderSdlBackend, RunsTheIdleWorkAfterEveryFrameDrawnOrNot) {
    CountingApplication application;
    if (!launch(application)) GTEST_SKIP() << "no dummy video driver";
    int runs = 0;
    // Takes slices until the deadline refuses one, the greediest a task can be. Returning true
    // keeps it for the next frame, which is why the count can reach 2.
    IdleTaskHandle handle = Director::instance().idleWork().add([&](IdleDeadline& deadline) {
        ++runs;
        while (deadline.takeSlice()) {
        }
        return true;
    });
    EXPECT_TRUE(backend().runFrame());
    EXPECT_EQ(runs, 1);
    // From here a frame is still run but not drawn: the frame count must stand still while the
    // idle work runs once more.
    Director::instance().stopAnimation();
    const unsigned long framesDrawn = Director::instance().frameCount();
    EXPECT_TRUE(backend().runFrame());
    EXPECT_EQ(Director::instance().frameCount(), framesDrawn);
    EXPECT_EQ(runs, 2);
    // The director is shared, so the animation is switched on again for the tests that follow.
    Director::instance().startAnimation();
}

// The window's keyboard and wheel as SDL hands them over: Tab and Shift+Tab
// move the editing, the wheel scrolls the view under the pointer, and the
// window losing the focus ends the editing.
class FormApplication : public Application {
public:
    bool applicationDidFinishLaunching() override {
        // The same size as the window, so one window pixel is one design point and event positions
        // convert by flipping y alone.
        Director::instance().view()->setDesignResolution(Size(320, 568), ResolutionPolicy::ShowAll);
        Scene* scene = Scene::create();
        upper = addBox(scene, 500);
        middle = addBox(scene, 440);
        addBox(scene, 380);
        list = ScrollView::create(Size(320, 300));
        list->setContentSize(Size(320, 1000));
        // Starts at the lowest offset, which leaves room for scrolling down, as that raises the
        // offset.
        list->setContentOffset(list->minContainerOffset());
        scene->addChild(list);
        Director::instance().runWithScene(scene);
        return true;
    }
    static EditBox* addBox(Scene* scene, float y) {
        EditBox* box = EditBox::create(Size(200, 40));
        box->setPosition(160, y);
        scene->addChild(box);
        return box;
    }
    // Filled in during launch and null before it; the nodes belong to the scene, so use them only
    // while it is running.
    EditBox* upper = nullptr;
    EditBox* middle = nullptr;
    ScrollView* list = nullptr;
};

// SDL copies the event into its queue, so the local one may go out of scope. Nothing happens until
// the next runFrame() reads the queue.
void pushKey(SDL_EventType type, SDL_Keycode key, Uint16 modifiers) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

TEST_F(RenderSdlBackend, TabTheWheelAndTheLossOfFocusReachTheEngine) {
    FormApplication application;
    if (!launch(application)) GTEST_SKIP() << "no dummy video driver";
    ASSERT_TRUE(backend().runFrame());
    ASSERT_EQ(Director::instance().frameSize(), Size(320, 568)) << "window pixels are design points";
    // Tab moves the editing from one box to the next, so one box has to be edited already.
    application.upper->beginEditing();
    pushKey(SDL_KEYDOWN, SDLK_TAB, KMOD_NONE);
    pushKey(SDL_KEYUP, SDLK_TAB, KMOD_NONE);
    ASSERT_TRUE(backend().runFrame());
    EXPECT_TRUE(application.middle->isEditing()) << "Tab";
    pushKey(SDL_KEYDOWN, SDLK_TAB, KMOD_LSHIFT);
    pushKey(SDL_KEYUP, SDLK_TAB, KMOD_LSHIFT);
    ASSERT_TRUE(backend().runFrame());
    EXPECT_TRUE(application.upper->isEditing()) << "Shift+Tab";

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&focus);
    ASSERT_TRUE(backend().runFrame());
    EXPECT_FALSE(application.upper->isEditing()) << "the window lost the focus";

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Negative means scrolling down. SDL reports the amount both as a whole number and as a float,
    // so both are filled in alike.
    wheel.wheel.y = -2;
    wheel.wheel.preciseY = -2;
    wheel.wheel.mouseX = 100;
    // Row 418 from the top is design y 150, inside the list, which reaches from 0 to 300; the
    // boxes lie above it.
    wheel.wheel.mouseY = 568 - 150;  // window pixels count from the top
    SDL_PushEvent(&wheel);
    // Read after the push but before the frame, while the event is still waiting in the queue, so
    // this is the offset before scrolling.
    const float top = application.list->contentOffset().y;
    ASSERT_TRUE(backend().runFrame());
    EXPECT_EQ(application.list->contentOffset().y, top + 2 * ScrollView::kWheelNotch);
}


// The right button as SDL hands it over: a right click for the listeners
// that ask for it, and no touch; the left button still touches.
TEST_F(RenderSdlBackend, TheRightButtonReachesTheEngineAsARightClickAndNotAsATouch) {
    FormApplication application;
    if (!launch(application)) GTEST_SKIP() << "no dummy video driver";
    ASSERT_TRUE(backend().runFrame());
    // Both callbacks write to this one list, so its content shows what arrived, how often and in
    // which order.
    std::vector<std::string> heard;
    TouchListener* listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch& touch) {
        heard.push_back("touch at " + std::to_string(int(touch.location.y)));
        return true;
    };
    listener->onContextClick = [&](const ContextClick& click) {
        heard.push_back("right click at " + std::to_string(int(click.location.y)));
        return true;
    };
    application.list->addTouchListener(listener);
    const auto pushButton = [](Uint32 type, Uint8 button) {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.x = 100;
        event.button.y = 568 - 150;  // window pixels count from the top
        SDL_PushEvent(&event);
    };
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(backend().runFrame());
    // A press and release of the right button give exactly one entry, and no touch beside it.
    EXPECT_EQ(heard, (std::vector<std::string>{"right click at 150"}));
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    ASSERT_TRUE(backend().runFrame());
    // The list is not cleared in between, so the earlier entry stays first and the left button
    // adds just one touch.
    EXPECT_EQ(heard, (std::vector<std::string>{"right click at 150", "touch at 150"}));
}

}  // namespace
