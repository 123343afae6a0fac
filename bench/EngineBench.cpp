// The engine's hot paths for screens that rebuild whole member lists:
// building and removing cells, visiting a large tree, drawing it offscreen.

#include <benchmark/benchmark.h>

#include "engine/backend/HeadlessBackend.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

SpriteFrame* solidFrame(int width, int height, uint8_t shade) {
    // Fills all four channels with the shade, then the loop sets every fourth byte, the alpha, to
    // 255: an opaque grey. Starting the product with a size_t keeps the multiplication out of int.
    std::vector<uint8_t> rgba(size_t(width) * height * 4, shade);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return SpriteFrame::create(Texture::createFromPixels(width, height, std::move(rgba)));
}

// One member cell as the roll-call list draws it: frame, avatar and caption.
void addCell(Node* list, int index, SpriteFrame* cellFrame, SpriteFrame* avatarFrame) {
    Sprite* cell = Sprite::createWithSpriteFrame(cellFrame);
    // Four columns 150 apart and rows 210 apart, going down from the list's origin. Index 5 is
    // column 1 of row 1, at (230, -315).
    cell->setPosition(float(80 + (index % 4) * 150), float(-105 - (index / 4) * 210));
    Sprite* avatar = Sprite::createWithSpriteFrame(avatarFrame);
    avatar->setPosition(75, 105);
    cell->addChild(avatar);
    Label* caption = Label::createWithSystemFont("Member " + std::to_string(index), "", 24);
    // Anchored at its top centre, the caption hangs down from y 37.
    caption->setAnchorPoint(Vec2(0.5f, 1));
    caption->setPosition(75, 37);
    cell->addChild(caption);
    list->addChild(cell, 0, index);
}

// The order of the members matters: the backend is built before the textures and nodes, and
// destroyed after them.
struct TreeFixture {
    HeadlessBackend backend;
    RefPtr<SpriteFrame> cellFrame = solidFrame(150, 200, 220);
    RefPtr<SpriteFrame> avatarFrame = solidFrame(128, 128, 120);
    RefPtr<Scene> scene = Scene::create();
    // A plain pointer is enough because the scene keeps the list alive once the constructor has
    // added it.
    Node* list = Node::create();

    // 1000 cells of a frame, an avatar and a caption, plus the list: 4000 nodes.
    TreeFixture() {
        // Cells lie at negative heights, so the origin is raised to 1136; the first row's centres
        // then sit at 1031.
        list->setPosition(0, 1136);
        scene->addChild(list);
        for (int i = 0; i < 1000; ++i) addCell(list, i, cellFrame.get(), avatarFrame.get());
        Director::instance().runWithScene(scene.get());
        // Steps one frame before any timing starts, so the loops do not pay for the scene's entry.
        backend.step();
    }
};

void BM_BuildAndRemove1000Cells(benchmark::State& state) {
    HeadlessBackend backend;
    RefPtr<SpriteFrame> cellFrame = solidFrame(150, 200, 220);
    RefPtr<SpriteFrame> avatarFrame = solidFrame(128, 128, 120);
    // Held by a RefPtr because no scene owns this list, and the drain in each pass would otherwise
    // release it.
    RefPtr<Node> list = Node::create();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) addCell(list.get(), i, cellFrame.get(), avatarFrame.get());
        list->removeAllChildren();
        // Objects waiting in the pool are released here, inside the timed loop. Without the drain
        // they would pile up from pass to pass, and their cost would be missing from the figure.
        AutoreleasePool::instance().drain();
    }
}
BENCHMARK(BM_BuildAndRemove1000Cells)->Unit(benchmark::kMillisecond);

void BM_Visit4000NodeTree(benchmark::State& state) {
    TreeFixture tree;
    // Calls visit on the scene itself, so the rest of a frame step is not timed.
    for (auto _ : state) tree.scene->visit(nullptr, AffineTransform::identity(), 255);
}
BENCHMARK(BM_Visit4000NodeTree)->Unit(benchmark::kMicrosecond);

void BM_DrawOffscreen4000NodeTree(benchmark::State& state) {
    TreeFixture tree;
    // Made after the fixture, whose backend and scene are then in place, and outside the loop, so
    // its setup is not timed.
    OffscreenRenderer renderer(Director::instance().frameSize());
    for (auto _ : state) renderer.drawDirectorFrame();
}
BENCHMARK(BM_DrawOffscreen4000NodeTree)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main(), so a program linked from several benchmark sources can hold this line only
// once.
BENCHMARK_MAIN();
