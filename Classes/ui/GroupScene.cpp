#include "ui/GroupScene.h"

namespace {

GroupScene* s_pCurrent = nullptr;

}  // namespace

GroupScene* GroupScene::create() { return engine::Factory::make<GroupScene>(); }

GroupScene* GroupScene::getInstance() { return s_pCurrent; }

GroupScene::~GroupScene() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool GroupScene::init() {
    if (!ErrorHandleScene::init()) return false;
    s_pCurrent = this;
    return true;
}

void GroupScene::SetMode(bool bMode) { m_bMode = bMode; }
