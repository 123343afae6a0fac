// Who the team-assistant screen names as gone, without a screen: exactly the
// members that show the warning, in the banner's order, with how long each
// has been gone; what one line holds and the "+N" of the rest; whom the
// teacher has acknowledged and when that ends; and that the model's warning
// sound goes quiet for acknowledged members only.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RollCallTestSupport.h"
#include "core/LocalizedString.h"
#include "core/Music.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "net/Network.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/fs/FileUtils.h"
#include "rollcall/MissingMembers.h"
#include "rollcall/RollCallModel.h"
#include "support/TestFiles.h"
#include "support/TestWav.h"

namespace rolltest {
namespace {

constexpr int64_t kNow = 1700000000;
constexpr int kClass = 12;
constexpr const char* kUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";

std::string BeaconId(int nMinor) { return std::string(kUuid) + ":10001:" + std::to_string(nMinor); }

class MissingMembersTest : public EnglishTextTest {
protected:
    // A member in list order; absent and warning when nLostAgo >= 0, lost
    // that many seconds before kNow.
    RollCallClientData& Add(int nId, const std::string& strName, int64_t nLostAgo) {
        m_vecClients.push_back(std::make_unique<RollCallClientData>(nId));
        RollCallClientData& client = *m_vecClients.back();
        client.m_strName = strName;
        client.m_nState = ROLLCALL_STATE_PRESENT;
        if (nLostAgo >= 0) Lose(client, kNow - nLostAgo);
        return client;
    }
    static void Lose(RollCallClientData& client, int64_t nAt) {
        client.m_nState = ROLLCALL_STATE_ABSENT;
        client.m_nAbsentSince = nAt;
        client.blin = 1;
    }
    static void HearAgain(RollCallClientData& client) {
        client.m_nState = ROLLCALL_STATE_PRESENT;
        client.blin = 0;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> vecTexts;
        for (const auto& missing : m_missing.GetMissing()) vecTexts.push_back(MissingMembers::EntryText(missing));
        return vecTexts;
    }

    RollCallClientList m_vecClients;
    MissingMembers m_missing;
};

TEST_F(MissingMembersTest, NamesExactlyTheWarningMembersGoneLongestFirstWithTheirTime) {
    Add(101, "王小明", -1);                          // present
    Add(102, "李佳穎", 40);
    RollCallClientData& byHand = Add(103, "張家豪", -1);
    byHand.m_nState = ROLLCALL_STATE_ABSENT;         // absent without a warning: set by hand
    Add(104, "黃柏翰", 125);
    Add(105, "Emily Chen", 40);                      // as long as 李佳穎: the list's order holds
    Add(106, "劉怡君", 3 * 3600 + 5);
    m_missing.Update(m_vecClients, kNow);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"劉怡君 · 3 h", "黃柏翰 · 2 min", "李佳穎 · 40 s",
                                                 "Emily Chen · 40 s"}));
    EXPECT_TRUE(m_missing.HasUnacknowledged());

    m_missing.Update(m_vecClients, kNow + 1);
    EXPECT_EQ(Texts()[2], "李佳穎 · 41 s") << "the time follows the clock";
    for (auto& pClient : m_vecClients) HearAgain(*pClient);
    m_missing.Update(m_vecClients, kNow + 2);
    EXPECT_TRUE(m_missing.IsEmpty());
}

TEST_F(MissingMembersTest, ALongNameIsCutToEightChineseOrSixteenLatinCharactersWithAnEllipsis) {
    Add(101, "歐陽司馬慕容上官淑芬", 5);
    Add(102, "Maximilian Alexander", 5);
    Add(103, "司馬慕容上官淑芬", 5);  // exactly the most shown
    m_missing.Update(m_vecClients, kNow);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"歐陽司馬慕容上官… · 5 s", "Maximilian Alexa… · 5 s",
                                                 "司馬慕容上官淑芬 · 5 s"}));
}

struct FitCase {
    const char* pszWhat;
    std::vector<float> vecWidths;
    size_t nAll;
    size_t nShown;
};

TEST_F(MissingMembersTest, OneLineHoldsWhatFitsWithRoomForThePlusNOfTheRest) {
    // 300 of room, 20 between neighbours, "+N" 40 wide.
    const FitCase kCases[] = {
        {"one", {100}, 1, 1},
        {"all fit without a +N", {100, 100, 60}, 3, 3},
        {"the third fits alone but not with the +N of the fourth", {100, 100, 60, 90}, 4, 2},
        {"only the first ones were measured", {100, 100, 120}, 9, 2},
        {"the first always shows", {400, 100}, 2, 1},
        {"nothing lost", {}, 0, 0},
    };
    for (const FitCase& c : kCases)
        EXPECT_EQ(MissingMembers::CountShown(c.vecWidths, c.nAll, 300, 20, [](size_t) { return 40.0f; }), c.nShown)
            << c.pszWhat;
    EXPECT_EQ(MissingMembers::MoreText(12), "+12");
}

TEST_F(MissingMembersTest, AnAcknowledgementHoldsForThatLossUntilTheMemberIsHeardAgain) {
    RollCallClientData& ann = Add(101, "Ann", 30);
    RollCallClientData& ben = Add(102, "Ben", -1);
    m_missing.Update(m_vecClients, kNow);
    m_missing.AcknowledgeAll();
    EXPECT_TRUE(m_missing.IsAcknowledged(ann));
    EXPECT_FALSE(m_missing.HasUnacknowledged());

    // Ben is lost after the answer: he warns, and comes first.
    Lose(ben, kNow + 5);
    m_missing.Update(m_vecClients, kNow + 10);
    EXPECT_FALSE(m_missing.IsAcknowledged(ben));
    EXPECT_TRUE(m_missing.IsAcknowledged(ann)) << "still lost: the answer holds";
    ASSERT_EQ(m_missing.GetMissing().size(), 2u);
    EXPECT_EQ(m_missing.GetMissing()[0].strName, "Ben");
    EXPECT_TRUE(m_missing.GetMissing()[1].bAcknowledged);

    // Ann heard again and lost again: a new loss warns again.
    HearAgain(ann);
    m_missing.Update(m_vecClients, kNow + 20);
    Lose(ann, kNow + 40);
    m_missing.Update(m_vecClients, kNow + 41);
    EXPECT_FALSE(m_missing.IsAcknowledged(ann));
    EXPECT_TRUE(m_missing.HasUnacknowledged());

    // Heard and lost again between two updates is a new loss too.
    m_missing.AcknowledgeAll();
    Lose(ann, kNow + 60);
    EXPECT_FALSE(m_missing.IsAcknowledged(ann));
}

// ---------------------------------------------------------------- the model's sound

class MissingSoundTest : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        Network::Create();
        g_bOnlineMode = false;
        RollCallModel::SetBleCheckHook([] {});
        fs::create_directories(m_strDir + "media");
        testfiles::WriteText(m_strDir + "media/wraning.wav", testwav::SilentWav(0.5));
        SetMediaPath((m_strDir + "media").c_str());
        engine::AudioPlayer::install(nullptr);
        // Warnings at the timeout, without confirmation.
        ASSERT_TRUE(Configuration::Share()->LoadText(R"({"features":{"confirmed_warning":false}})"));
        m_pModel = std::make_unique<RollCallModel>(&m_owner, false);
        sqliteDB::Share()->setStringForKey(
            GetTouristByClassKey(std::to_string(kClass).c_str()).c_str(),
            TouristReply({{"101", Json::Value(0), "Ann", "", "2"}, {"102", Json::Value(0), "Ben", "", "1"}}));
        sqliteDB::Share()->setStringForKey(
            GetStuByClassKey(std::to_string(kClass).c_str()).c_str(), StudentReply({{"101", kUuid, "10001", "1"}, {"102", kUuid, "10001", "2"}}));
        m_pModel->SetGroupID(kClass, "6A");
    }
    void TearDown() override {
        m_pModel.reset();
        ResetMusicState();
        engine::AudioPlayer::install(nullptr);
        RollCallTest::TearDown();
    }
    void Detect(const std::vector<Detection>& vecDetections) {
        m_pModel->onIBeaconDetect(DetectionList(vecDetections).c_str());
    }
    // The refresh and the redraw it asks for, as the screen runs them.
    void Refresh(double dAfter) {
        At(kStartTime + dAfter);
        m_pModel->ReflashUpdate(0.5f);
        m_pModel->UpdateWarningSound();
        m_pModel->GetMissing().Update(m_pModel->GetClients(), engine::Clock::nowSeconds());
    }

    RecordingOwner m_owner;
    std::unique_ptr<RollCallModel> m_pModel;
};

TEST_F(MissingSoundTest, TheAnswerStopsTheSoundForTheMembersNamedAndANewLossStartsItAgain) {
    At(kStartTime + 1);
    Detect({{BeaconId(1), 1}, {BeaconId(2), 1}});
    At(kStartTime + 10);
    Detect({{BeaconId(2), 1}});
    Refresh(17);  // Ann is lost
    ASSERT_TRUE(IsPlayingMusic());
    EXPECT_EQ(m_pModel->GetClientById(101)->m_nAbsentSince, kStartTime + 17);

    m_pModel->AcknowledgeMissing();
    EXPECT_FALSE(IsPlayingMusic());
    EXPECT_EQ(m_pModel->GetClientById(101)->blin, 1) << "the icon stays";
    Refresh(20);
    EXPECT_FALSE(IsPlayingMusic()) << "a redraw does not bring it back";

    Refresh(26);  // Ben is lost too: his loss sounds
    EXPECT_TRUE(IsPlayingMusic());
    At(kStartTime + 27);
    Detect({{BeaconId(2), 1}});
    Refresh(27.5);
    EXPECT_FALSE(IsPlayingMusic()) << "Ben is back; Ann is still lost, but answered";

    // Ann heard, then lost again: she warns again.
    At(kStartTime + 30);
    Detect({{BeaconId(1), 1}});
    Refresh(30.5);
    EXPECT_EQ(m_pModel->GetClientById(101)->blin, 0);
    At(kStartTime + 40);
    Detect({{BeaconId(2), 1}});
    Refresh(46);
    EXPECT_EQ(m_pModel->GetClientById(101)->blin, 1);
    EXPECT_FALSE(m_pModel->GetMissing().IsAcknowledged(*m_pModel->GetClientById(101)));
    EXPECT_TRUE(IsPlayingMusic());
}

}  // namespace
}  // namespace rolltest
