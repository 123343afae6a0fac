// The showcase drawn offscreen, checked at a few pixels: what must be painted
// is, and a clipped scroll view paints nothing outside its view.

#include <gtest/gtest.h>

#include "ShowcaseScene.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"

using namespace engine;
using showcase::Layout;

namespace {

constexpr Color4B kBackground{236, 242, 250, 255};

class ShowcaseRender : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils::instance().reset();
        FileUtils::instance().setResourceRoot(SHOWCASE_RESOURCES);
        Director::instance().runWithScene(showcase::ShowcaseScene::create());
        backend.step(2);
        renderer.drawDirectorFrame();
    }
    void TearDown() override { FileUtils::instance().reset(); }

    // Design points with y up; the view is 1:1 with the 640 x 1136 frame.
    Color4B at(float x, float y) const { return renderer.pixelAt(int(x), int(1136 - y)); }

    HeadlessBackend backend{Size(640, 1136)};
    OffscreenRenderer renderer{Size(640, 1136)};
};

}  // namespace

TEST_F(ShowcaseRender, TheColourLayerIsPaintedWhereItIsAndNowhereElse) {
    const Rect& square = Layout::kColourSquare;
    EXPECT_EQ(at(square.midX(), square.midY()), Color4B(200, 40, 40, 255));
    EXPECT_EQ(at(square.minX() + 2, square.minY() + 2), Color4B(200, 40, 40, 255));
    EXPECT_EQ(at(square.minX() - 3, square.midY()), kBackground);
    EXPECT_EQ(at(square.midX(), square.maxY() + 3), kBackground);
}

TEST_F(ShowcaseRender, TheScrollViewPaintsItsRowsOnlyInsideTheView) {
    const Rect& view = Layout::kScrollView;
    // The rows reach far beyond the view in both directions.
    ASSERT_GT(Layout::kScrollRows * Layout::kScrollRowHeight, view.size.height * 2);
    Color4B insideTop = at(view.minX() + 4, view.maxY() - 8);
    EXPECT_EQ(insideTop, Color4B(60, 130, 200, 255));
    EXPECT_EQ(at(view.minX() + 4, view.maxY() + 3), kBackground);
    EXPECT_EQ(at(view.minX() + 4, view.minY() - 3), kBackground);
}

TEST_F(ShowcaseRender, TheTableViewFillsItsViewFromTheTop) {
    const Rect& view = Layout::kTableView;
    EXPECT_EQ(at(view.minX() + 4, view.maxY() - 8), Color4B(50, 140, 90, 255));
    EXPECT_EQ(at(view.minX() + 4, view.maxY() - Layout::kTableCellHeight - 8), Color4B(70, 160, 110, 255));
    EXPECT_EQ(at(view.minX() + 4, view.minY() - 3), kBackground);
}
