// Start-up as the engine runs it: the launch, the logo scene, the one-frame
// initialisation of every service, the cross-fade to the login screen, and
// the return from the background.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "InitWorld.h"
#include "ZipWriter.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Music.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/base/Clock.h"
#include "engine/fs/FileUtils.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "net/Network.h"
#include "screens/login/LoginScene.h"
#include "support/TestFiles.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Run before and after each test of the fixture, because these services are process-wide and would
// carry strings, search paths or archives from one test into the next.
void ResetServices() {
    LocalizedString::Destroy();
    GameData::Destroy();
    sqliteDB::Destroy();
    LogUtil::Destroy();
    ResetMusicState();
    Network::Destroy();
    Configuration::Destroy();
    NotificationCenter::instance().reset();
    TextureCache::instance().removeAll();
    FileUtils::instance().reset();
}

// A launch into a fresh writable directory, with the built resources (or an
// empty folder) as the resource root and the shipped settings file.
class StartupTest : public ::testing::Test {
protected:
    // The default window has the design size itself, so positions in the tests need no scaling.
    explicit StartupTest(Size window = Size(640, 1136)) : m_backend(window) {}

    // mkdtemp() writes the directory's real name over the X's, hence the writable string. The
    // services are reset before the paths are set, because FileUtils is among them and the paths
    // have to outlast the reset.
    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-startup-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        ResetServices();
        setenv("QORTRAVEL_SETTINGS", QT_PROJECT_DIR "/config/settings.json", 1);
        FileUtils::instance().setWritablePath(m_strDir + "data/");
        FileUtils::instance().setResourceRoot(QT_RESOURCE_DIR);
    }
    // The scenes go first, while the services they may use still exist. The error code keeps a
    // failed removal of the directory from throwing out of the tear-down.
    void TearDown() override {
        Director::instance().reset();
        ResetServices();
        unsetenv("QORTRAVEL_SETTINGS");
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    // The single frame after the launch is what the tests count their times from; it leaves the
    // logo scene running.
    void Launch() {
        ASSERT_TRUE(m_backend.launch(m_app));
        m_backend.step(1);
    }
    Scene* Running() const { return Director::instance().runningScene(); }
    const std::vector<std::string>& SearchPaths() const { return FileUtils::instance().searchPaths(); }
    // Exactly one entry counts, so a path added twice fails the check just as a missing one does.
    bool Searches(const std::string& strPath) const {
        return std::count(SearchPaths().begin(), SearchPaths().end(), strPath) == 1;
    }
    // Has to run before Launch(). Destroying the store afterwards makes start-up open it anew and
    // read the language from disk, as after a real restart.
    void StoreLanguage(int nLanguage) {
        sqliteDB::Share()->setIntegerForKey("language", nLanguage);
        sqliteDB::Destroy();
    }

    HeadlessBackend m_backend;
    AppDelegate m_app;
    std::string m_strDir;
};

// The times add up from the first frame: 0.3 s for the logo to fade in, 1.25 s with still no
// service, 1.35 s with all of them up and the cross-fade running, 1.8 s with the login screen
// alone. Changing one advance() shifts every later check.
TEST_F(StartupTest, LogoThenEveryServiceInOneFrameThenACrossFadeToTheLoginScreen) {
    Launch();
    auto* pInit = dynamic_cast<InitWorld*>(Running());
    ASSERT_NE(pInit, nullptr);
    Node* pLogo = pInit->getChildByTag(1);
    ASSERT_NE(pLogo, nullptr) << "the logo ships beside the archive";
    // The middle of the 640 by 1136 design area.
    EXPECT_EQ(pLogo->position(), Vec2(320, 568));
    // One frame into the fade-in, the logo is still almost transparent.
    EXPECT_LT(pLogo->opacity(), 20);
    EXPECT_FALSE(LogUtil::getInstance()->getEnable());
    EXPECT_TRUE(Searches("Data/"));
    EXPECT_EQ(LocalizedString::Share(), nullptr);

    m_backend.advance(0.3);
    EXPECT_EQ(pLogo->opacity(), 255);
    m_backend.advance(0.95);
    EXPECT_EQ(LocalizedString::Share(), nullptr) << "1.25 s: still the logo";
    EXPECT_EQ(FileUtils::instance().archiveCount(), 0u);

    // The step from 1.25 s to 1.35 s crosses the moment of initialisation but ends before the
    // cross-fade does, so both can be seen here.
    m_backend.advance(0.1);
    // Initialised: the archive (no update.zip here), the table found in it,
    // the language directory, the media path.
    EXPECT_EQ(FileUtils::instance().archiveCount(), 1u);
    ASSERT_NE(LocalizedString::Share(), nullptr);
    EXPECT_TRUE(LocalizedString::Share()->HasTable());
    EXPECT_STREQ(LocalizedString::Share()->GetResourcesPath(), "TC");
    EXPECT_STRNE(LocalText("btn_confirm"), "btn_confirm");
    EXPECT_TRUE(Searches("fonts/"));
    EXPECT_TRUE(Searches("Data/TC/"));
    EXPECT_FALSE(Searches("Data/EN/"));
    EXPECT_NE(ObjCalls::getInstance(), nullptr);
    EXPECT_TRUE(Director::instance().isInTransition());

    // By now the cross-fade is over and the login screen is the running scene, the same object
    // that getInstance() hands out.
    m_backend.advance(0.45);
    EXPECT_FALSE(Director::instance().isInTransition());
    EXPECT_NE(dynamic_cast<LoginScene*>(Running()), nullptr);
    EXPECT_EQ(LoginScene::getInstance(), Running());
}

// Language 1 puts Data/EN/ on the search path in place of Data/TC/, while the string table still
// reports TC.
TEST_F(StartupTest, TheSavedLanguagePicksTheDataDirectoryButNotTheTable) {
    StoreLanguage(1);
    Launch();
    m_backend.advance(1.4);
    EXPECT_TRUE(Searches("Data/EN/"));
    EXPECT_FALSE(Searches("Data/TC/"));
    EXPECT_STREQ(LocalizedString::Share()->GetResourcesPath(), "TC");
}

// The old entry is written and the store closed before the launch, so start-up has to find and
// remove it in the stored data.
TEST_F(StartupTest, AnEarlierInstallationsLoginCachesAreGoneOnceTheServicesAreUp) {
    const std::string strOld = GetLegacyLoginKey("teacher02", "spring-2023");
    sqliteDB::Share()->setStringForKey(strOld.c_str(), "{\"success\":true}");
    sqliteDB::Destroy();
    Launch();
    m_backend.advance(1.4);
    EXPECT_EQ(sqliteDB::Share()->getStringForKey(strOld.c_str()), "");
}

TEST_F(StartupTest, AnUpdateArchiveInTheWritableDirectoryWins) {
    // Loaded ahead of the launch because the test needs the archive password to write an
    // update.zip that start-up can open.
    Configuration::Share()->LoadFile(QT_PROJECT_DIR "/config/settings.json");
    const std::string strTable = "btn_confirm=\"Updated OK\"\n";
    ASSERT_EQ(tools::writeZipArchive(FileUtils::instance().writablePath() + "update.zip",
                                     {{"StringTC.txt", tools::Bytes(strTable.begin(), strTable.end())}},
                                     Configuration::Share()->GetString("archive_password")),
              "");
    Launch();
    m_backend.advance(1.4);
    // Both archives are open. The update's table holds a text of its own for this key, so reading
    // it proves which archive was asked first.
    EXPECT_EQ(FileUtils::instance().archiveCount(), 2u);
    EXPECT_STREQ(LocalText("btn_confirm"), "Updated OK");
}

// Without a logo there is no fade to wait for, so a few frames reach the initialisation that
// otherwise comes after more than 1.25 s. With no table, each text falls back to its key.
TEST_F(StartupTest, WithoutLogoOrArchiveTheLoginScreenStillComesUpShowingKeys) {
    FileUtils::instance().setResourceRoot(m_strDir);  // nothing there
    Launch();
    m_backend.step(2);
    EXPECT_NE(LocalizedString::Share(), nullptr) << "initialised at once";
    EXPECT_EQ(FileUtils::instance().archiveCount(), 0u);
    EXPECT_STREQ(LocalText("btn_confirm"), "btn_confirm");
    m_backend.advance(0.45);
    EXPECT_NE(dynamic_cast<LoginScene*>(Running()), nullptr);
}

struct BreakCase {
    int nStage;
    int64_t nSeconds;
    bool bLoginAgain;
};

TEST_F(StartupTest, BackFromMoreThanThreeHoursAwayShowsAFreshLoginScreen) {
    Launch();
    m_backend.advance(1.8);
    const RefPtr<Scene> refLogin(Running());  // kept, so a new screen cannot take its address
    ASSERT_NE(dynamic_cast<LoginScene*>(refLogin.get()), nullptr);
    // The rows run one after another on the same application. Stage 1 at 10800 s is on the limit
    // and stage 0 never logs in again, so the first two keep the screen; the last two, one second
    // over, each bring a new one.
    const BreakCase kCases[] = {{1, 10800, false}, {0, 10801, false}, {2, 10801, true}, {1, 10801, true}};
    for (const BreakCase& c : kCases) {
        // Taken afresh in each round, since the row before may have changed the screen. Holding
        // the reference also keeps the old address from being reused.
        const RefPtr<Scene> refBefore(Running());
        GameData::Share()->m_nStage = c.nStage;
        m_backend.enterBackground();
        EXPECT_FALSE(Director::instance().isAnimating());
        // Moves the time without running frames, as for an application that stands still in the
        // background.
        Clock::advance(static_cast<double>(c.nSeconds));
        m_backend.enterForeground();
        EXPECT_TRUE(Director::instance().isAnimating());
        // The new scene takes over at the next frame, so the running scene is compared only after
        // it.
        m_backend.step(1);
        const bool bNewLogin = Running() != refBefore.get() && dynamic_cast<LoginScene*>(Running());
        EXPECT_EQ(bNewLogin, c.bLoginAgain) << "stage " << c.nStage << " after " << c.nSeconds << " s";
    }
    EXPECT_NE(Running(), refLogin.get());
}

// Screens pushed over the main menu (the group selection, the roll call)
// must go with it: left under the new login screen the group selection would
// still count as open, and the next main menu would refuse to open another.
TEST_F(StartupTest, BackFromMoreThanThreeHoursAwayTheFreshLoginScreenTakesTheWholeStack) {
    Launch();
    m_backend.advance(1.8);
    GameData::Share()->m_nStage = 2;
    // Stand-ins for the main menu, the group selection and the roll call.
    const std::vector<RefPtr<Scene>> vecStack = {RefPtr<Scene>(Scene::create()), RefPtr<Scene>(Scene::create()),
                                                 RefPtr<Scene>(Scene::create())};
    Director::instance().replaceScene(vecStack[0].get());
    Director::instance().pushScene(vecStack[1].get());
    Director::instance().pushScene(vecStack[2].get());
    m_backend.step(1);
    ASSERT_EQ(Director::instance().sceneCount(), 3u);

    m_backend.enterBackground();
    Clock::advance(10801);
    m_backend.enterForeground();
    m_backend.step(1);
    EXPECT_NE(dynamic_cast<LoginScene*>(Running()), nullptr);
    EXPECT_EQ(Director::instance().sceneCount(), 1u) << "nothing left under the login screen";
    // The vector's own reference is the one left. A higher count would mean that the director
    // still keeps a screen it should have released.
    for (size_t i = 0; i < vecStack.size(); ++i)
        EXPECT_EQ(vecStack[i]->referenceCount(), 1u) << "screen " << i << " is held by nothing but this test";
}

// The height stays 1136 and the width follows the window's proportions, cut to a whole number:
// 1536 / 2048 * 1136 = 852, and 1920 / 1080 * 1136 = 2019.6 gives 2019. A 720 by 1280 window comes
// to 639, below the least width of 640, so it gets 640 and is not filled.
TEST(StartupDesign, TheDesignSizeFollowsTheWindowFromWidth640On) {
    struct Case {
        Size window;
        float fWidth;
        bool bFills;
    };
    const Case kCases[] = {{Size(720, 1280), 640, false},  {Size(1080, 1920), 640, false},
                           {Size(1536, 2048), 852, true},  {Size(640, 1136), 640, true},
                           {Size(1920, 1080), 2019, true}, {Size(600, 1136), 640, false}};
    for (const Case& c : kCases) {
        bool bFills = false;
        EXPECT_EQ(AppDelegate::DesignSizeFor(c.window, bFills), Size(c.fWidth, 1136))
            << c.window.width << "x" << c.window.height;
        EXPECT_EQ(bFills, c.bFills) << c.window.width << "x" << c.window.height;
    }
}

// The window size has to reach the backend in the constructor, before SetUp() and the launch, so
// another size needs a fixture of its own.
class WideStartupTest : public StartupTest {
protected:
    WideStartupTest() : StartupTest(Size(1536, 2048)) {}
};

// 852 by 1136 has the same proportions as the window, so the scene fills it. REAL_SCREEN_SIZE
// keeps the window's own size, not the design size.
TEST_F(WideStartupTest, AWideWindowIsFilledWithoutBorders) {
    Launch();
    EXPECT_EQ(Director::instance().winSize(), Size(852, 1136));
    EXPECT_EQ(Director::instance().view()->policy(), ResolutionPolicy::NoBorder);
    EXPECT_EQ(REAL_SCREEN_SIZE, Size(1536, 2048));
}

}  // namespace
