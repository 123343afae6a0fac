// Rendered text pictures are reused, and the cache stays bounded.

#include <gtest/gtest.h>

#include "engine/backend/HeadlessBackend.h"
#include "engine/render/TextRenderer.h"

using namespace engine;

// Checks that equal text with equal settings gives back the same texture, that size 30 gives a
// different and wider picture than 24, and that the cache stops at its limit. The cache is shared,
// so the test clears it before and after.
TEST(TextRenderer, TheSameTextIsDrawnOnceAndTheCacheIsBounded) {
    HeadlessBackend backend;
    TextRenderer::clearCache();
    TextPicture first = TextRenderer::render("陳小明 Amy", "", 24, 0, TextHAlignment::Left);
    TextPicture again = TextRenderer::render("陳小明 Amy", "", 24, 0, TextHAlignment::Left);
    TextPicture larger = TextRenderer::render("陳小明 Amy", "", 30, 0, TextHAlignment::Left);
    ASSERT_TRUE(first.texture);
    EXPECT_EQ(first.texture.get(), again.texture.get());
    EXPECT_NE(first.texture.get(), larger.texture.get());
    EXPECT_GT(larger.size.width, first.size.width);

    // Ten more distinct texts than the limit, so a cache that dropped nothing would fail the
    // count.
    for (size_t i = 0; i < TextRenderer::kCachedPictures + 10; ++i)
        TextRenderer::render("Member " + std::to_string(i), "", 24, 0, TextHAlignment::Left);
    EXPECT_EQ(TextRenderer::cachedPictureCount(), TextRenderer::kCachedPictures);
    TextRenderer::clearCache();
}
