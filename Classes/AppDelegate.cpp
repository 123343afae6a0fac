#include "AppDelegate.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "InitWorld.h"
#include "PlatformWiring.h"
#include "ReturnRule.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LogUtil.h"
#include "core/Music.h"
#include "engine/base/Clock.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "screens/login/LoginScene.h"

using namespace engine;

Size REAL_SCREEN_SIZE;

Size AppDelegate::DesignSizeFor(Size window, bool& bFillsWindow) {
    const int nWidth = window.height > 0 ? static_cast<int>(window.width * 1136 / window.height) : 0;
    bFillsWindow = nWidth > 639;
    return Size(bFillsWindow ? static_cast<float>(nWidth) : 640, 1136);
}

// A drawing surface of 8 bits for each of red, green, blue and alpha, with
// a 16-bit depth and an 8-bit stencil buffer: what the renderer draws into on
// every backend, so there is nothing to ask for.
void AppDelegate::initSurfaceAttributes() {}

bool AppDelegate::applicationDidFinishLaunching() {
    // The one place the services meet: the settings reach the platform's key
    // store, the logger its directory, the bridge the logger.
    WirePlatformIntoCore();
    std::srand(static_cast<unsigned>(Clock::nowSeconds()));
    LogUtil* pLog = LogUtil::getInstance();
    pLog->setEnable(false);
    pLog->setLevelCtrl(LEVEL_NONE);
    LOG_AT(LEVEL_INFO, __func__, "start init app");
    // Hosts, keys and the archive password come from the settings file.
    Configuration::Share()->Load();

    Director& director = Director::instance();
    if (!director.view()) director.setView(std::make_unique<View>("QOR"));
    director.setClearColor(Color4B(0, 0, 0, 0));
    const float fScale = director.view()->contentScaleFactor();
    REAL_SCREEN_SIZE = Size(director.view()->frameSize().width * fScale, director.view()->frameSize().height * fScale);
    ChooseDesignResolution();
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);

    Network::Create();
    director.runWithScene(InitWorld::create());
    LOG_AT(LEVEL_INFO, __func__, "end init app,width=%d,width=%d", static_cast<int>(director.winSize().width),
           1136);
    return true;
}

void AppDelegate::ChooseDesignResolution() {
    bool bFillsWindow = false;
    const Size design = DesignSizeFor(REAL_SCREEN_SIZE, bFillsWindow);
    Director::instance().view()->setDesignResolution(
        design, bFillsWindow ? ResolutionPolicy::NoBorder : ResolutionPolicy::ShowAll);
}

void AppDelegate::applicationDidEnterBackground() {
    Director::instance().stopAnimation();
    m_nBackgroundTime = Clock::nowSeconds();
    PauseMusic();
}

void AppDelegate::applicationWillEnterForeground() {
    Director::instance().startAnimation();
    ResumeMusic();
    LoginAgainAfterALongBreak();
}

void AppDelegate::LoginAgainAfterALongBreak() {
    const GameData* pData = GameData::Share();
    const int32_t nStage = pData ? pData->m_nStage : 0;
    if (!LoginAgainOnReturn(nStage, m_nBackgroundTime, Clock::nowSeconds())) return;
    // Every screen goes, as at a logout: one left under the login screen
    // would still count as open (a group selection refuses a second one).
    Director::instance().popToRootScene();
    Director::instance().replaceScene(LoginScene::create());
}
