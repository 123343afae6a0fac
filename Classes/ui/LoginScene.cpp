#include "ui/LoginScene.h"

namespace {

LoginScene* s_pCurrent = nullptr;

}  // namespace

LoginScene* LoginScene::create() { return engine::Factory::make<LoginScene>(); }

LoginScene* LoginScene::getInstance() { return s_pCurrent; }

LoginScene::~LoginScene() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool LoginScene::init() {
    if (!Scene::init()) return false;
    m_bAutoConnect = true;
    s_pCurrent = this;
    return true;
}
