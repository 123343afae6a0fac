// What the roll-call screen tells about the beacons beyond present and
// absent, without a screen: when the scanner counts as silent, how long ago a
// member was last heard near and how that reads, who was never heard, and
// that the model keeps what it heard across a reload of the class.
#include <gtest/gtest.h>

#include <string>

#include "RollCallTestSupport.h"
#include "bridge/ObjCalls.h"
#include "core/LocalizedString.h"
#include "net/CacheKeys.h"
#include "rollcall/HearingRules.h"
#include "screens/rollcall/ScannerWatch.h"

namespace rolltest {
namespace {

// ---------------------------------------------------------------- the scanner

struct SilenceCase {
    const char* pszWhat;
    bool bScanning;
    uint64_t nReports;  // counted so far; 10 when the screen opened
    int64_t nLastReport;
    int64_t nNow;
    float fLevel;
    bool bSilent;
};

// One watch serves all the rows, so each verdict has to follow from the baseline given to Start
// and the row's own arguments.
TEST(ScannerWatchTest, SilentWhileScanningOnlyAfterAReportOnThisScreenAndMoreThanTheLevelWithoutOne) {
    // The gap is nNow minus nLastReport and must exceed fLevel: 116 - 100 = 16 is past 15, while
    // 115 - 100 = 15 is not. With a level of 30, a gap of 25 stays quiet and 31 counts as silence.
    const SilenceCase kCases[] = {
        {"quiet past the level", true, 11, 100, 116, 15, true},
        {"exactly the level is not past it", true, 11, 100, 115, 15, false},
        {"a report this second", true, 11, 116, 116, 15, false},
        {"the level chosen in the picker", true, 11, 100, 125, 30, false},
        {"past the longer level", true, 11, 100, 131, 30, true},
        {"nothing since the screen opened", true, 10, 100, 500, 15, false},
        {"not scanning", false, 11, 100, 500, 15, false},
    };
    ScannerWatch watch;
    // The baseline of 10 reports is what the "nothing since the screen opened" row repeats: its
    // count has not grown, so even a gap of 400 seconds is not silence.
    watch.Start(10);
    for (const SilenceCase& c : kCases)
        EXPECT_EQ(watch.IsSilent(c.bScanning, c.nReports, c.nLastReport, c.nNow, c.fLevel), c.bSilent) << c.pszWhat;
}

TEST(ScannerWatchTest, TheBridgeCountsEveryReportAtItsEntryPointEvenOneItDrops) {
    // The report count, the last report time and the clock are static state shared with other
    // tests, hence the reset at both ends and the return to system time at the close.
    ObjCalls::ResetAll();
    engine::Clock::setManual(kStartTime);
    const uint64_t nBefore = ObjCalls::GetReportCount();
    ObjCalls::BeaconReport("{\"uuid\":\"not-registered\",\"rssi\":-60,\"dist\":1}");
    engine::Clock::advance(3);
    ObjCalls::BeaconReport("not even JSON");
    // This call comes at the same clock time as the one before it, so only the count below can
    // show that a null report is ignored.
    ObjCalls::BeaconReport(nullptr);  // nothing arrived
    // The two are the unregistered beacon and the text that is not JSON. Measuring from nBefore
    // keeps the check independent of where the count starts.
    EXPECT_EQ(ObjCalls::GetReportCount(), nBefore + 2);
    EXPECT_EQ(ObjCalls::GetLastReportTime(), static_cast<int64_t>(kStartTime) + 3);
    ObjCalls::ResetAll();
    engine::Clock::useSystemTime();
}

// ---------------------------------------------------------------- the members' texts

using HearingTextTest = EnglishTextTest;

TEST_F(HearingTextTest, LastHeardReadsInSecondsThenMinutesThenHoursRoundedDown) {
    // A negative age, from a clock set back, reads as zero seconds. Larger units drop the
    // remainder: 119 seconds is 1 min, 3599 is 59 min, and seven hours and 59 seconds is 7 h.
    const std::pair<int64_t, const char*> kCases[] = {
        {-5, "0 s"},   {0, "0 s"},       {45, "45 s"},     {59, "59 s"},       {60, "1 min"},
        {119, "1 min"}, {120, "2 min"},  {3599, "59 min"}, {3600, "1 h"},      {7 * 3600 + 59, "7 h"},
    };
    for (const auto& [nAgo, pszText] : kCases) EXPECT_EQ(HearingRules::LastHeardText(nAgo), pszText) << nAgo;
}

TEST_F(HearingTextTest, TheTextChangesNextAtTheNextSecondMinuteOrHourItShows) {
    // Heard near at 1000; the clock at nNow; the text next reads differently at.
    const std::pair<int64_t, int64_t> kCases[] = {
        {990, 1001},  {1000, 1001}, {1059, 1060}, {1060, 1120}, {1119, 1120},
        {4599, 4600}, {4600, 8200}, {8199, 8200},
    };
    for (const auto& [nNow, nChange] : kCases) {
        EXPECT_EQ(HearingRules::LastHeardChangesAt(1000, nNow), nChange) << nNow;
        // Together with the check below, this pins the change to the exact second: the text
        // differs at nChange and is still the old one a second earlier.
        EXPECT_NE(HearingRules::LastHeardText(nChange - 1000), HearingRules::LastHeardText(nNow - 1000)) << nNow;
        // When the change is due in the very next second, the second before it is nNow itself and
        // there is nothing to compare.
        if (nChange - 1 > nNow) {
            EXPECT_EQ(HearingRules::LastHeardText(nChange - 1 - 1000), HearingRules::LastHeardText(nNow - 1000))
                << nNow;
        }
    }
}

TEST_F(HearingTextTest, TheNotHeardCountNamesTheTagsOneOrMore) {
    EXPECT_EQ(HearingRules::NotHeardText(1), "1 tag not heard");
    EXPECT_EQ(HearingRules::NotHeardText(3), "3 tags not heard");
}

struct MemberCase {
    const char* pszWhat;
    int nState;
    bool bHeard;
    // Zero stands for never heard near, even if bHeard is true because the beacon was heard from
    // afar.
    int64_t nLastNear;
    bool bShowsLastHeard;
    bool bNotHeard;
};

TEST(HearingRulesTest, OnlyAbsentMembersHeardNearShowWhenAndOnlyDrawnMembersNeverHeardAreMarked) {
    // The two answers depend on different things: last heard needs an absent member with a near
    // time, while the not-heard mark ignores present or absent and needs only a placed member
    // whose beacon was never heard.
    const MemberCase kCases[] = {
        {"absent, heard near", ROLLCALL_STATE_ABSENT, true, 1000, true, false},
        {"absent, heard only far", ROLLCALL_STATE_ABSENT, true, 0, false, false},
        {"absent, never heard", ROLLCALL_STATE_ABSENT, false, 0, false, true},
        {"present, heard near", ROLLCALL_STATE_PRESENT, true, 1000, false, false},
        {"present by hand, never heard", ROLLCALL_STATE_PRESENT, false, 0, false, true},
        {"not placed", ROLLCALL_STATE_NONE, false, 0, false, false},
    };
    RollCallClientList vecClients;
    int nNotHeard = 0;
    for (const MemberCase& c : kCases) {
        auto pClient = std::make_unique<RollCallClientData>(1);
        pClient->m_nState = c.nState;
        pClient->m_hearing = {c.bHeard, c.nLastNear};
        EXPECT_EQ(HearingRules::ShowsLastHeard(*pClient), c.bShowsLastHeard) << c.pszWhat;
        EXPECT_EQ(HearingRules::IsNotHeard(*pClient), c.bNotHeard) << c.pszWhat;
        nNotHeard += c.bNotHeard ? 1 : 0;
        // The move comes after the checks because it leaves pClient null.
        vecClients.push_back(std::move(pClient));
    }
    // The expected count is summed from the table's own bNotHeard column, two rows here, so a new
    // row needs no change to this line.
    EXPECT_EQ(HearingRules::CountNotHeard(vecClients), nNotHeard);
}

// ---------------------------------------------------------------- what the model hears

class HearingModelTest : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        Network::Create();
        g_bOnlineMode = false;  // the class loads from the store inside LoadData
        RollCallModel::SetBleCheckHook([] {});
        m_pModel = std::make_unique<RollCallModel>(&m_owner, true);
        // Both replies must be stored before SetGroupID, which loads the class; the tests look
        // members up as soon as SetUp is done.
        sqliteDB::Share()->setStringForKey(GetTouristByClassKey("12").c_str(),
                                           TouristReply({{"101", Json::Value(0), "Ann"},
                                                         {"102", Json::Value(0), "Ben"},
                                                         {"103", Json::Value(0), "Cat"}}));
        sqliteDB::Share()->setStringForKey(GetStuByClassKey("12").c_str(),
                                           StudentReply({{"101", kUuid, "10001", "1"},
                                                         {"102", kUuid, "10001", "2"},
                                                         {"103", kUuid, "10001", "3"}}));
        m_pModel->SetGroupID(12, "6A");
    }
    void TearDown() override {
        m_pModel.reset();
        RollCallTest::TearDown();
    }
    // The member must be loaded, as the lookup is dereferenced unchecked. Tests call this anew for
    // each check instead of holding the reference across a LoadData.
    const stBeaconHearing& Hearing(int nId) { return m_pModel->GetClientById(nId)->m_hearing; }
    void Detect(const std::vector<Detection>& vecDetections) {
        m_pModel->onIBeaconDetect(DetectionList(vecDetections).c_str());
    }
    // The text must match the UUID, major and minor of the student reply: Beacon(2) ends in
    // ":10001:2" and so belongs to member 102.
    static std::string Beacon(int nMinor) { return std::string(kUuid) + ":10001:" + std::to_string(nMinor); }

    static constexpr const char* kUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";
    RecordingOwner m_owner;
    // Declared after m_owner, whose address the model was given, so the model is also destroyed
    // first.
    std::unique_ptr<RollCallModel> m_pModel;
};

TEST_F(HearingModelTest, EveryDetectionMarksTheBeaconHeardAndOnlyNearOnesSetTheTimeNotTheStudentList) {
    EXPECT_EQ(Hearing(101).m_nLastNear, 0) << "the student list's arrival is no hearing";
    At(kStartTime + 5);
    // Distance 1 counts as near and sets the time; -1 marks the beacon heard but leaves the time
    // at 0. Member 103 is in neither list and stays unheard.
    Detect({{Beacon(1), 1}, {Beacon(2), -1}});
    At(kStartTime + 40);
    Detect({{Beacon(1), 2}});  // far, long after: it changes no state, but it was heard
    EXPECT_TRUE(Hearing(101).m_bHeard);
    EXPECT_EQ(Hearing(101).m_nLastNear, static_cast<int64_t>(kStartTime) + 5);
    EXPECT_TRUE(Hearing(102).m_bHeard);
    EXPECT_EQ(Hearing(102).m_nLastNear, 0);
    EXPECT_FALSE(Hearing(103).m_bHeard);
}

TEST_F(HearingModelTest, AReloadOfTheClassKeepsWhatWasHeardOfEachBeacon) {
    At(kStartTime + 5);
    // Distance 0 is near as well, so the reload has both kinds of hearing to keep: 101 with a
    // time, 102 without one.
    Detect({{Beacon(1), 0}, {Beacon(2), -1}});
    m_pModel->LoadData();  // the tourist settings were saved
    EXPECT_TRUE(Hearing(101).m_bHeard);
    EXPECT_EQ(Hearing(101).m_nLastNear, static_cast<int64_t>(kStartTime) + 5);
    EXPECT_TRUE(Hearing(102).m_bHeard);
    EXPECT_FALSE(Hearing(103).m_bHeard);
}

TEST_F(HearingModelTest, AMemberGivenANewBeaconIsNotHeardUntilThatBeaconIs) {
    At(kStartTime + 5);
    Detect({{Beacon(1), 0}});
    // Same member, new minor: 101 moves from beacon 1 to beacon 9. The reply overwrites the one
    // stored in SetUp, and takes effect only with the LoadData that follows.
    sqliteDB::Share()->setStringForKey(GetStuByClassKey("12").c_str(),
                                       StudentReply({{"101", kUuid, "10001", "9"},
                                                     {"102", kUuid, "10001", "2"},
                                                     {"103", kUuid, "10001", "3"}}));
    m_pModel->LoadData();
    // What was heard belongs to the beacon, not to the member's id, so both the flag and the near
    // time start afresh.
    EXPECT_FALSE(Hearing(101).m_bHeard);
    EXPECT_EQ(Hearing(101).m_nLastNear, 0);
}

}  // namespace
}  // namespace rolltest
