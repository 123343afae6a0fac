// The modal loading page: it dims the window, blocks every touch while it is
// on the stage and, unless told otherwise, shows a turning spinner.
#pragma once

#include "engine/scene/Scene.h"

// A plain layer rather than a transparent colour layer: opacity cascades to
// children, and a transparent parent would hide the spinner.
class LoadingLayer : public engine::Layer {
public:
    static LoadingLayer* create() { return create(true); }
    static LoadingLayer* create(bool bShowSpinner);

    // A description under the spinner.
    void AddDescLbl(const char* pszText);
    bool ShowsSpinner() const { return m_bShowSpinner; }

protected:
    friend struct engine::Factory;
    LoadingLayer() = default;
    using engine::Layer::init;
    bool init(bool bShowSpinner);

private:
    bool m_bShowSpinner = true;
};
