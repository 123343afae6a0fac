#include "rollcall/RollCallScene.h"

namespace {

RollCallScene* s_pCurrent = nullptr;

}  // namespace

RollCallScene* RollCallScene::create() { return engine::Factory::make<RollCallScene>(); }

RollCallScene* RollCallScene::getInstance() { return s_pCurrent; }

RollCallScene::~RollCallScene() {
    if (s_pCurrent == this) s_pCurrent = nullptr;
}

bool RollCallScene::init() {
    if (!ErrorHandleScene::init()) return false;
    s_pCurrent = this;
    return true;
}

void RollCallScene::SetGroupID(int /*nClassId*/, std::string /*strName*/) {}
