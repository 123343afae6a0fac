#include "ui/MainScene.h"

MainScene* MainScene::m_pMainScene = nullptr;

MainScene* MainScene::create() { return engine::Factory::make<MainScene>(); }

MainScene::~MainScene() {
    if (m_pMainScene == this) m_pMainScene = nullptr;
}

bool MainScene::init() {
    if (!ErrorHandleScene::init()) return false;
    m_pMainScene = this;
    return true;
}
