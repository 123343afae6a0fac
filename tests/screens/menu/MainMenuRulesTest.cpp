// The main menu's rules without a menu: what becomes of the avatar for what
// res/ holds, the mode the switch starts in, which dialogs keep the back key
// from asking to exit, and a logout that tells the real stand-in server
// before the screen gives way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/LogUtil.h"
#include "net/PhpCalls.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"
#include "screens/login/LoginRules.h"
#include "screens/menu/MainMenuRules.h"

using ::testing::ElementsAre;

namespace uitest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAddress = "https://school.example/avatars/teacher07.png";

// A scratch writable directory, the avatar's file in res/ as each case needs it.
class AvatarDecisionTest : public rolltest::RollCallTest {
protected:
    std::string Kept() const { return m_strDir + "res/teacher07.png"; }
};

TEST_F(AvatarDecisionTest, AKeptPictureIsShownAndOnlyAMissingOneIsFetchedWhenAskedTo) {
    struct Case {
        const char* pszWhat;
        std::string strAddress;
        std::function<void(const std::string&)> prepare;  // given the kept file's path
        AvatarStep eFirst;  // with a download asked for
        AvatarStep eAfter;  // after a download
    };
    const auto keepPicture = [](const std::string& strPath) {
        fs::create_directories(fs::path(strPath).parent_path());
        testfiles::WriteText(strPath, "a picture");
    };
    const auto keepFolder = [](const std::string& strPath) { fs::create_directories(strPath); };
    const Case kCases[] = {
        {"no address", "", keepPicture, AVATAR_NOTHING, AVATAR_NOTHING},
        {"kept under res/", kAddress, keepPicture, AVATAR_SHOW, AVATAR_SHOW},
        {"kept, an address without a folder", "teacher07.png", keepPicture, AVATAR_SHOW, AVATAR_SHOW},
        {"not kept yet", kAddress, nullptr, AVATAR_DOWNLOAD, AVATAR_NOTHING},
        {"a folder by its name", kAddress, keepFolder, AVATAR_DOWNLOAD, AVATAR_NOTHING},
        {"no plain name to keep it as", "https://school.example/avatars/", nullptr, AVATAR_DOWNLOAD,
         AVATAR_NOTHING},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        std::error_code ignored;
        fs::remove_all(m_strDir + "res", ignored);
        if (c.prepare) c.prepare(Kept());
        for (bool bDownload : {true, false}) {
            const AvatarStep eExpected = bDownload ? c.eFirst : c.eAfter;
            std::string strPath = "left over";
            EXPECT_EQ(DecideAvatar(c.strAddress, bDownload, strPath), eExpected) << "download " << bDownload;
            EXPECT_EQ(strPath, eExpected == AVATAR_SHOW ? Kept() : "") << "download " << bDownload;
        }
    }
}

TEST(OnlineModeAtStart, FollowsTheDeviceWhateverTheLastMenuChose) {
    for (bool bDevice : {true, false}) {
        for (bool bLastChoice : {true, false}) {
            g_bOnlineMode = bLastChoice;
            SetInternetProbe([bDevice] { return bDevice; });
            EXPECT_EQ(OnlineModeAtStart(), bDevice) << "device " << bDevice << ", last choice " << bLastChoice;
        }
    }
    SetInternetProbe(nullptr);
    g_bOnlineMode = true;
}

TEST(BackKeyRule, OnlyTheExitUploadAndQuestionDialogsAndTagFourKeepTheExitAlertAway) {
    const std::set<int> kBlocking = {4, 7, 8, 9};
    for (int nTag = -1; nTag <= 14; ++nTag) {
        const bool bMay = MayAskToExit([nTag](int nAsked) { return nAsked == nTag; });
        EXPECT_EQ(bMay, kBlocking.count(nTag) == 0) << "a child tagged " << nTag;
    }
    EXPECT_TRUE(MayAskToExit([](int) { return false; })) << "no child at all";
    EXPECT_FALSE(MayAskToExit([](int nTag) { return nTag == 7 || nTag == 9; })) << "two of them";
}

// What the screen was asked to do, with what the server had heard of the
// logout by then.
class RecordingLogout : public LogoutOwner {
public:
    explicit RecordingLogout(std::function<size_t()> logoutsHeard) : m_logoutsHeard(std::move(logoutsHeard)) {}
    void ReturnToLogin(bool bAutoConnect) override {
        m_vecCalls.push_back(std::string("login screen, auto ") + (bAutoConnect ? "on" : "off") + ", " +
                             std::to_string(m_logoutsHeard()) + " logout heard");
    }
    std::vector<std::string> m_vecCalls;

private:
    std::function<size_t()> m_logoutsHeard;
};

class LogoutRuleTest : public rolltest::RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        LogUtil::getInstance()->setEnable(false);  // as start-up leaves it
        ASSERT_TRUE(Server().IsRunning()) << Server().GetError();
        ASSERT_TRUE(Server().Reset());
        ASSERT_TRUE(Server().ApplyClientSettings());
        phpSetBasicParamstr(Server().PhpBase().c_str(), Configuration::Share()->GetString("api_key").c_str());
    }
    void TearDown() override {
        phpSetBasicParamstr("", "");
        LogUtil::Destroy();
        RollCallTest::TearDown();
    }
    nettest::StandInServer& Server() { return nettest::StandInServer::Http(); }
    size_t LogoutsHeard() { return Server().Requests("/qorpublic/velumix/logout.php").size(); }
};

TEST_F(LogoutRuleTest, TheServerHearsFirstThenALoginScreenThatWaitsForTheTeacher) {
    for (bool bNetworkActive : {true, false}) {
        SCOPED_TRACE(bNetworkActive ? "the login found a network" : "the login found none");
        ASSERT_TRUE(Server().Reset());
        GameData::Share()->m_bNetworkActive = bNetworkActive;
        RecordingLogout screen([this] { return LogoutsHeard(); });
        RunLogout(screen);
        const std::string strHeard = bNetworkActive ? "1 logout heard" : "0 logout heard";
        EXPECT_THAT(screen.m_vecCalls, ElementsAre("login screen, auto off, " + strHeard));
        EXPECT_EQ(LogoutsHeard(), bNetworkActive ? 1u : 0u) << "told once, or not at all";
    }
}

// The logout is remembered: the next start shows the login screen with the
// account name and waits for the teacher instead of signing in by itself.
TEST_F(LogoutRuleTest, ALogoutStoresLoginTypeZeroSoTheNextStartWaitsForTheTeacher) {
    GameData* pData = GameData::Share();
    pData->m_nAccountType = LOGIN_TYPE_SCHOOL;
    pData->m_strAccountName = "teacher01";
    pData->m_bAccountFlag = true;
    pData->SaveSetting();
    ASSERT_EQ(Raw("account_type"), "7");
    RecordingLogout screen([this] { return LogoutsHeard(); });
    RunLogout(screen);
    EXPECT_EQ(pData->m_nAccountType, LOGIN_TYPE_NONE);
    EXPECT_EQ(Raw("account_type"), "0");
    EXPECT_EQ(Raw("account_name"), "teacher01") << "the name is offered again";

    GameData::Destroy();
    GameData::Share()->LoadSetting();
    EXPECT_FALSE(StartsAutomaticLogin(GameData::Share()->m_nAccountType, true));
    EXPECT_EQ(GameData::Share()->m_strAccountName, "teacher01");
}

}  // namespace
}  // namespace uitest
