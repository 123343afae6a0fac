/*
 * Sizes scenes and layers to the design window when they are created, and paints LayerColor as one
 * solid quad; a later change of window size does not resize them.
 */
#include "engine/scene/Scene.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

bool Scene::init() {
    setContentSize(Director::instance().winSize());
    return true;
}

bool Layer::init() {
    setContentSize(Director::instance().winSize());
    return true;
}

bool LayerColor::init(Color4B color) {
    Size size = Director::instance().winSize();
    return init(color, size.width, size.height);
}

bool LayerColor::init(Color4B color, float width, float height) {
    setContentSize(Size(width, height));
    setColor(color.rgb());
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) {
    if (displayedOpacity == 0) return;
    Size s = contentSize();
    Quad quad{world.apply({0, 0}), world.apply({s.width, 0}), world.apply({0, s.height}),
              world.apply({s.width, s.height})};
    // displayedOpacity already contains the colour's alpha, which init stored as the node's
    // opacity, so it takes the place of the alpha here.
    renderer.drawSolid(quad, Color4B(color(), displayedOpacity));
}

}  // namespace engine
