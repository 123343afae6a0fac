#include "widgets/LoadingLayer.h"

#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "widgets/Widgets.h"

using namespace engine;

LoadingLayer* LoadingLayer::create(bool bShowSpinner) { return Factory::make<LoadingLayer>(bShowSpinner); }

bool LoadingLayer::init(bool bShowSpinner) {
    const Size win = Director::instance().winSize();
    if (!Layer::init()) return false;
    m_bShowSpinner = bShowSpinner;
    SwallowEveryTouch(this);

    LayerColor* pDim = LayerColor::create(Color4B(0, 0, 0, 255), win.width, win.height);
    pDim->setOpacity(0);
    pDim->runAction(FadeTo::create(0.2, 180));
    addChild(pDim);
    if (bShowSpinner) {
        if (Sprite* pSpinner = CreateSpinner()) {
            pSpinner->setPosition(win.width / 2, win.height / 2);
            addChild(pSpinner);
        }
    }
    return true;
}

void LoadingLayer::AddDescLbl(const char* pszText) {
    const Size win = Director::instance().winSize();
    Label* pLabel = Label::createWithSystemFont(pszText ? pszText : "", kSystemFont, 40, Size(win.width - 80, 0),
                                                TextHAlignment::Center);
    pLabel->setColor(Color3B::white());
    pLabel->setAnchorPoint(Vec2(0.5f, 1));
    pLabel->setPosition(win.width / 2, win.height / 2 - 110);
    addChild(pLabel);
}
