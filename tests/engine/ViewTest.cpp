// The design resolution under its two policies, and the mapping of window
// pixels (y down) to design points (y up).

#include <gtest/gtest.h>

#include "engine/scene/View.h"

using namespace engine;

TEST(View, ShowAllKeepsTheWholeDesignAreaWithBars) {
    View view("test", Size(1080, 1920));
    view.setDesignResolution(Size(640, 1136), ResolutionPolicy::ShowAll);
    const float scale = 1080.0f / 640;  // the narrower side decides
    EXPECT_FLOAT_EQ(view.scaleX(), scale);
    Rect viewport = view.viewportInPixels();
    EXPECT_FLOAT_EQ(viewport.size.height, 1136 * scale);
    EXPECT_NEAR(viewport.origin.y, (1920 - 1136 * scale) / 2, 1e-3);  // bars above and below
    EXPECT_EQ(view.visibleSize(), Size(640, 1136));

    Vec2 centre = view.pixelToDesign(Vec2(540, 960));
    EXPECT_NEAR(centre.x, 320, 1e-3);
    EXPECT_NEAR(centre.y, 568, 1e-3);
    Vec2 topLeft = view.designToPixel(Vec2(0, 1136));
    EXPECT_NEAR(topLeft.x, 0, 1e-3);
    EXPECT_NEAR(topLeft.y, viewport.origin.y, 1e-3);
}

TEST(View, NoBorderFillsTheWindowAndCutsWhatDoesNotFit) {
    View view("test", Size(1536, 2048));
    view.setDesignResolution(Size(852, 1136), ResolutionPolicy::NoBorder);
    EXPECT_NEAR(view.viewportInPixels().size.width, 1536, 2);
    EXPECT_NEAR(view.viewportInPixels().size.height, 2048, 1e-3);

    // A window wider than the design: the top and bottom are cut.
    view.setFrameSize(Size(2000, 2048));
    EXPECT_FLOAT_EQ(view.scaleX(), 2000.0f / 852);
    EXPECT_LT(view.visibleSize().height, 1136);
    EXPECT_GT(view.visibleOrigin().y, 0);
    Vec2 bottomLeft = view.pixelToDesign(Vec2(0, 2048));
    EXPECT_NEAR(bottomLeft.y, view.visibleOrigin().y, 1e-2);
}
