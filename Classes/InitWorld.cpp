/*
 * Builds a white layer with a logo that fades in, and hangs the rest of start-up on the end of
 * that animation. init calls LoadMenu, whose last action calls menuCallbackNext; that runs the
 * helpers in a fixed order and then replaces this scene. The settings loaded into GameData steer
 * the later steps: language directory, update server and volumes. Configuration must already be
 * loaded, as the archive password and the server's base address are read from it.
 */
#include "InitWorld.h"

#include "bridge/MapCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Music.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "engine/fs/FileUtils.h"
#include "engine/scene/Director.h"
#include "net/CacheKeys.h"
#include "net/PhpCalls.h"
#include "screens/login/LoginScene.h"

using namespace engine;

namespace {

constexpr int kLogoTag = 1;
constexpr const char* kInitAllData = "InitAllData";

void RegisterArchives() {
    FileUtils& files = FileUtils::instance();
    const std::string strPassword = Configuration::Share()->GetString("archive_password");
    files.addArchive("setting.zip", strPassword);
    // Registered last, so an update's entries take precedence; usually absent.
    files.addArchive(files.writablePath() + "update.zip", strPassword);
}

// The saved language picks the data directory; the string table itself is
// always the Traditional Chinese one.
void ChooseLanguageDirectory(int nLanguage) {
    FileUtils& files = FileUtils::instance();
    for (const char* pszPath : {"Data/SC/", "Data/EN/", "Data/TC/"}) files.removeSearchPath(pszPath);
    // Every non-zero language value selects Data/EN; only 0 gives Data/TC.
    files.addSearchPath(nLanguage != 0 ? "Data/EN" : "Data/TC");
}

void SetUpdateServer(int nServerType) {
    const Configuration* pConfig = Configuration::Share();
    const std::string strBase =
        pConfig->GetString(nServerType != 0 ? "update_base_uat" : "update_base_production");
    phpSetBasicParamstr(strBase.c_str(), pConfig->GetString("api_key").c_str());
}

}  // namespace

bool InitWorld::init() {
    if (!Scene::init()) return false;
    LoadMenu();
    return true;
}

void InitWorld::LoadMenu() {
    FileUtils::instance().addSearchPath("Data");
    const Size win = Director::instance().winSize();
    LayerColor* pWhite = LayerColor::create(Color4B(255, 255, 255, 255), win.width, win.height);
    addChild(pWhite, 0);
    Sprite* pLogo = CreateSpriteA("vek_Logo.png");
    if (!pLogo) {
        // Queued as an action, not called directly: LoadMenu is still running inside init, too
        // early to replace this scene.
        pWhite->runAction(CallFunc::create([this] { menuCallbackNext(nullptr); }));
        return;
    }
    pLogo->setAnchorPoint(Vec2(0.5f, 0.5f));
    pLogo->setPosition(win.width / 2, win.height / 2);
    const float fLogoWidth = pLogo->contentSize().width;
    // A logo with less than 140 units to spare is shrunk: at width 640, a 600-wide logo scales by
    // 640 / 800 = 0.8 to 480, while a 500-wide one keeps its size.
    if (fLogoWidth + 140 > win.width) pLogo->setScale(win.width / (fLogoWidth + 200));
    pLogo->setOpacity(0);
    addChild(pLogo, 1, kLogoTag);
    pLogo->runAction(Sequence::create({FadeIn::create(0.3), DelayTime::create(1.0),
                                       CallFunc::create([this, pLogo] { menuCallbackNext(pLogo); })}));
}

void InitWorld::menuCallbackNext(Ref* /*pSender*/) {
    LOG_AT(LEVEL_INFO, kInitAllData, "start init game world");
    FileUtils::instance().addSearchPath("fonts");
    RegisterArchives();
    ObjCalls_Init();
    ObjCalls::CheckBLE_Support();
    SetMediaPath("media");
    GameData::Create();
    GameData* pData = GameData::Share();
    // Has to come before the steps below, which read the account, language, server type and sound
    // switches from GameData.
    pData->LoadSetting();
    // Caches an earlier installation named by a password's MD5 go at once.
    DropLegacyLoginCaches(pData->m_strAccountName.c_str(), pData->m_strAccountLogin.c_str());
    LocalizedString::Create(-1);
    ChooseLanguageDirectory(pData->m_nLanguage);
    SetUpdateServer(pData->m_nServerType);
    SetSfxVol(pData->m_bSfxOn ? 1.0f : 0.0f);
    SetMusVol(pData->m_bMusOn ? 1.0f : 0.0f);
    MapCalls::Map_Init();
    LOG_AT(LEVEL_INFO, kInitAllData, "end init game world");
    Director::instance().replaceScene(LoginScene::create(), 0.4f);
}

void InitWorld::cleanup() {
    Scene::cleanup();
    removeAllChildren(true);
}
