#pragma once
#include "engine/scene/Node.h"

namespace engine {

// The root of one screen; it covers the window.
class Scene : public Node {
public:
    static Scene* create() { return Factory::make<Scene>(); }

protected:
    friend struct Factory;
    Scene() = default;
    bool init() override;
};

// A full-window group of nodes.
class Layer : public Node {
public:
    static Layer* create() { return Factory::make<Layer>(); }

protected:
    friend struct Factory;
    Layer() = default;
    bool init() override;
};

// A layer painted in one colour; the alpha of the colour is the node's opacity.
class LayerColor : public Layer {
public:
    static LayerColor* create(Color4B color) { return Factory::make<LayerColor>(color); }
    static LayerColor* create(Color4B color, float width, float height) {
        return Factory::make<LayerColor>(color, width, height);
    }

    void draw(Renderer& renderer, const AffineTransform& world, uint8_t displayedOpacity) override;

protected:
    friend struct Factory;
    LayerColor() = default;
    using Layer::init;
    bool init(Color4B color);
    bool init(Color4B color, float width, float height);
};

}  // namespace engine
