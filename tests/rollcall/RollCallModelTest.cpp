// The member model: loading a class through the API client's cache, beacon
// matching and the refresh on a clock the test moves, the teacher's changes,
// counting, the BLE codes and scanning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/Music.h"
#include "core/Utils.h"
#include "engine/audio/AudioPlayer.h"
#include "net/CacheKeys.h"
#include "rollcall/RollCallTestSupport.h"
#include "support/TestWav.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr int kClass = 12;
constexpr const char* kUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";
// Member 101's beacon as the student list names it (capitals) and as the
// bridge reports it (small letters).
const std::string kBeaconA = std::string(kUuid) + ":10001:1";
// Written out by hand and not derived from the capitals, so the tests do not lean on a conversion
// like the one they check.
const std::string kBeaconALower = "fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1";
// Differs from the first beacon in its last part alone, so a match on the UUID or the middle
// number would find the wrong member.
const std::string kBeaconB = std::string(kUuid) + ":10001:2";

// These use the application's own key functions. One test below spells the keys out as literals,
// so a changed key format is noticed there.
std::string TouristKey(int nClass) { return GetTouristByClassKey(int2str(nClass).c_str()); }
std::string StudentKey(int nClass) { return GetStuByClassKey(int2str(nClass).c_str()); }

class RollCallModelTest : public RollCallTest {
protected:
    // The order counts: the base class prepares the surroundings, then come the client, the
    // offline mode and the hook, and the model last, because it uses them as soon as a class is
    // loaded.
    void SetUp() override {
        RollCallTest::SetUp();
        // Offline, the client answers every read at once from its cache, so
        // a load runs to its end inside LoadData.
        Network::Create();
        g_bOnlineMode = false;
        // Counts how often a load asks for the Bluetooth state. The state codes themselves come
        // from the tests, by a notification or by CheckBLE.
        RollCallModel::SetBleCheckHook([this] { ++m_nBleChecks; });
        MakeModel(true);
    }
    void TearDown() override {
        // The model goes before the base class cleans up, because its destructor still stops the
        // scan and removes its observers from shared objects.
        m_pModel.reset();
        RollCallTest::TearDown();
    }

    // True makes a model for the roll call, which never warns; false makes one for the team
    // assistant, which warns of lost members.
    void MakeModel(bool bMode) {
        // Destroys the old model first. In a plain assignment the new one would be built while the
        // old one still observed, and the old destructor would then stop scanning on the shared
        // pump after the new model had started.
        m_pModel.reset();
        m_pModel = std::make_unique<RollCallModel>(&m_owner, bMode);
    }

    // Replies the client will answer with.
    void Cache(const std::string& strTourists, const std::string& strStudents) {
        sqliteDB::Share()->setStringForKey(TouristKey(kClass).c_str(), strTourists);
        sqliteDB::Share()->setStringForKey(StudentKey(kClass).c_str(), strStudents);
    }

    // 101 and 102 with beacons, 103 on the tourist list only; loaded at the
    // start time, so their last near time is 0 seconds into the test.
    void LoadThree() {
        // The second value of each entry says whether it is disabled. A number 0, a text "0" and
        // null all leave the member in use.
        Cache(TouristReply({{"101", Json::Value(0), "Ann", "cap", "2"},
                            {"102", Json::Value("0"), "Ben", "", "1"},
                            {"103", Json::Value(), "Cat", "", "2"}}),
              StudentReply({{"101", kUuid, "10001", "1"}, {"102", kUuid, "10001", "2"}}));
        m_pModel->SetGroupID(kClass, "6A zoo");
        // Forgets the calls made by loading, so that a test counts its own redraws and alerts from
        // zero.
        m_owner.Clear();
    }

    // The first load of the class; later LoadData calls reload it.
    void Load() { m_pModel->SetGroupID(kClass, "6A"); }

    std::vector<int> Ids() const {
        std::vector<int> vecIds;
        for (const auto& pClient : m_pModel->GetClients()) vecIds.push_back(pClient->m_nId);
        return vecIds;
    }
    // A missing member fails the test but does not crash it: the caller gets a stand-by object to
    // go on with. Looking the member up anew on each call also avoids references from before a
    // reload.
    RollCallClientData& Client(int nId) {
        RollCallClientData* pClient = m_pModel->GetClientById(nId);
        EXPECT_NE(pClient, nullptr) << nId;
        static RollCallClientData s_missing;
        return pClient ? *pClient : s_missing;
    }
    // Hands the list straight to the model, past the notification and the scanning state. Tests
    // that need those post the list instead.
    void Detect(const std::vector<Detection>& vecDetections) {
        m_pModel->onIBeaconDetect(DetectionList(vecDetections).c_str());
    }
    // Observers are called before post returns, so a test can check the outcome on the next line.
    void Post(const char* pszName, const std::string& strText) {
        engine::NotificationCenter::instance().post(pszName, engine::NotificationPayload::text(strText.c_str()));
    }
    // Seconds after the start time.
    void After(double dSeconds) { At(kStartTime + dSeconds); }
    // The settings file's switch of confirmed warnings and its time; a new
    // team-assistant model reads them.
    void ConfirmWarnings(bool bOn, const char* pszSeconds = nullptr) {
        // With true and "20" this builds
        // {"features":{"confirmed_warning":true},"warning_confirm_seconds":20}. The seconds go in
        // as bare JSON text, which also allows "-5"; null leaves the entry out.
        std::string strSettings = std::string(R"({"features":{"confirmed_warning":)") + (bOn ? "true" : "false") + "}";
        if (pszSeconds) strSettings += std::string(R"(,"warning_confirm_seconds":)") + pszSeconds;
        ASSERT_TRUE(Configuration::Share()->LoadText(strSettings + "}"));
        MakeModel(false);
    }

    // Declared before the model, so it is destroyed after it: the model keeps a pointer to its
    // owner.
    RecordingOwner m_owner;
    std::unique_ptr<RollCallModel> m_pModel;
    int m_nBleChecks = 0;
};

// ---------------------------------------------------------------- loading a class

TEST_F(RollCallModelTest, LoadingReadsTouristsThenStudentsAndAsksForTheBluetoothState) {
    LoadThree();
    EXPECT_EQ(m_pModel->GetClassId(), kClass);
    EXPECT_EQ(m_pModel->GetGroupName(), "6A zoo");
    EXPECT_THAT(Ids(), ElementsAre(101, 102, 103));
    const RollCallClientData& ann = Client(101);
    EXPECT_EQ(ann.m_strName, "Ann");
    EXPECT_EQ(ann.m_strDesc, "cap");
    EXPECT_EQ(ann.m_nGender, 2);
    EXPECT_EQ(ann.m_nState, ROLLCALL_STATE_ABSENT);
    // Loading counts as a first near time. This is why a weak detection shortly after the load can
    // still make a member present.
    EXPECT_EQ(ann.m_nLastNearTime, static_cast<int64_t>(kStartTime));
    EXPECT_EQ(ann.m_strBeaconId, kBeaconA);
    EXPECT_EQ(Client(102).m_nGender, 1);
    // Named by the tourist list only: not placed, no beacon.
    EXPECT_EQ(Client(103).m_nState, ROLLCALL_STATE_NONE);
    EXPECT_EQ(Client(103).m_strBeaconId, "");
    EXPECT_EQ(m_nBleChecks, 1);
}

TEST_F(RollCallModelTest, TheLoadingPageStaysUpUntilTheStudentListIsIn) {
    Cache(TouristReply({{"101", Json::Value(0), "Ann"}}), StudentReply({{"101", kUuid, "10001", "1"}}));
    m_pModel->SetGroupID(kClass, "6A");
    // The first redraw belongs to the accepted student list, since a load whose student list fails
    // shows only the last one. The single hide after it proves that the page did not go down with
    // the tourist reply.
    EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("show", "redraw", "hide", "redraw"));
    EXPECT_TRUE(m_owner.m_vecAlerts.empty());
}

TEST_F(RollCallModelTest, AcceptedRepliesAreKeptUnderTheClassesCacheKeys) {
    const std::string strTourists = TouristReply({{"101", Json::Value(0), "Ann"}});
    const std::string strStudents = StudentReply({{"101", kUuid, "10001", "1"}});
    // Nothing is cached, so this load fails. It is needed to give the model the class under whose
    // keys the posted replies are kept.
    m_pModel->SetGroupID(kClass, "6A");
    Post("PostGetTouristInfoByClassId", strTourists);
    EXPECT_EQ(Raw("tourist_byclass_12"), strTourists);
    Post("PostGetStudentListByClassId", strStudents);
    EXPECT_EQ(Raw("stulist_byclass_12"), strStudents);
}

TEST_F(RollCallModelTest, OneMemberPerUserIdAndDisabledEntriesLeaveNone) {
    Cache(TouristReply({{"101", Json::Value(0), "Ann"},
                        {"102", Json::Value(0), "Ben"},
                        {"101", Json::Value("0"), "Ann again"},  // the same user id: the same member
                        {"104", Json::Value("1"), "Disabled as text"},
                        {"105", Json::Value(1), "Disabled as number"},
                        {"106", Json::Value("0"), "Kept"},
                        {"107", Json::Value(0), "Kept at first"},
                        {"107", Json::Value(1), "then disabled"},
                        {"108", Json::Value(1), "Disabled at first"},
                        {"108", Json::Value(0), "then listed again"}}),
          StudentReply({}));
    Load();
    // 108 was dropped where it stood and made afresh at the end.
    EXPECT_THAT(Ids(), ElementsAre(101, 102, 106, 108));
    // The second entry for 101 updates the member in its old place, so the name is new while the
    // order stays.
    EXPECT_EQ(Client(101).m_strName, "Ann again");
    EXPECT_EQ(Client(108).m_strName, "then listed again");
    // The later entry wins: 107 was first in use and then disabled, so no member is left of it.
    EXPECT_EQ(m_pModel->GetClientById(107), nullptr);
    EXPECT_EQ(m_pModel->GetClientById(-1), nullptr);
}

TEST_F(RollCallModelTest, StudentEntriesForOtherIdsAreSkipped) {
    // 999 stands first on purpose: an unknown id must neither create a member nor end the reading
    // before 101.
    Cache(TouristReply({{"101", Json::Value(0), "Ann"}}),
          StudentReply({{"999", kUuid, "10001", "9"}, {"101", kUuid, "10001", "1"}}));
    Load();
    EXPECT_THAT(Ids(), ElementsAre(101));
    EXPECT_EQ(Client(101).m_strBeaconId, kBeaconA);
    // The beacon of the skipped entry must not get into the index either.
    EXPECT_EQ(m_pModel->GetClientByBLE_id((std::string(kUuid) + ":10001:9").c_str()), nullptr);
}

// Each text as the tourist reply: the load alert, the page hidden, the
// student list not asked for, the list as it was and nothing stored over the
// last good reply.
TEST_F(RollCallModelTest, AFailingTouristReplyAlertsKeepsTheListAndTheCacheAsTheyWere) {
    const std::string strGood = TouristReply({{"101", Json::Value(0), "Ann"}});
    // The "success" field has to be the boolean true. False, a missing field, null, the text
    // "true" and the number 1 all fail, as do an array around the object and a text cut off before
    // its last brace.
    const std::string kFailing[] = {
        "",
        "not json",
        TouristReply({{"102", Json::Value(0), "Ben"}}, false),
        R"({"tourists":[{"user_id":"102"}]})",
        R"({"success":null,"tourists":[{"user_id":"102"}]})",
        R"({"success":"true","tourists":[{"user_id":"102"}]})",
        R"({"success":1,"tourists":[{"user_id":"102"}]})",
        R"([{"success":true}])",
        R"({"success":true)",
    };
    // A good load comes first, so that there is a list and a cached reply which the failing ones
    // could damage.
    Cache(strGood, StudentReply({{"101", kUuid, "10001", "1"}}));
    Load();
    ASSERT_THAT(Ids(), ElementsAre(101));
    for (const std::string& strReply : kFailing) {
        SCOPED_TRACE(strReply);
        m_owner.Clear();
        m_nBleChecks = 0;
        Post("PostGetTouristInfoByClassId", strReply);
        EXPECT_THAT(m_owner.m_vecAlerts, ElementsAre(RecordingOwner::Alert{"error_title", "rollcall_load_fail", 0}));
        // No "show", because the reply is posted and no load was started, and no "redraw", because
        // the list did not change.
        EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("alert", "hide"));
        EXPECT_EQ(m_nBleChecks, 0);
        EXPECT_THAT(Ids(), ElementsAre(101));
        EXPECT_EQ(Client(101).m_nState, ROLLCALL_STATE_ABSENT);
        EXPECT_EQ(Raw(TouristKey(kClass)), strGood);
    }
}

TEST_F(RollCallModelTest, AMemberListLongerThanTheLimitIsRefusedWithTheLoadFailure) {
    ASSERT_TRUE(Configuration::Share()->LoadText(R"({"max_list_reply_bytes":300})"));
    LoadThree();
    // Shows that the ordinary replies fit into 300 bytes, so the refusals below come from the
    // padding.
    ASSERT_EQ(m_pModel->GetClientCount(), 3);
    std::string strTourists = TouristReply({{"101", Json::Value(0), "Ann"}, {"104", Json::Value(0), "Dan"}});
    // Fills up to 301 bytes: a text of 120 would get 300 - 120 + 1 = 181 blanks. Blanks after the
    // JSON keep it valid, so the length is the one reason left to refuse it.
    strTourists.append(300 - strTourists.size() + 1, ' ');  // one byte over, still valid JSON
    Post("PostGetTouristInfoByClassId", strTourists);
    EXPECT_EQ(m_owner.m_vecAlerts.back(), (RecordingOwner::Alert{"error_title", "rollcall_load_fail", 0}));
    EXPECT_EQ(Ids(), (std::vector<int>{101, 102, 103})) << "the list stays as it was";
    EXPECT_NE(Raw(TouristKey(kClass)), strTourists) << "and is not kept";

    m_owner.Clear();
    std::string strStudents = StudentReply({{"101", kUuid, "10001", "1"}});
    // The student list has the same limit and is padded in the same way.
    strStudents.append(300 - strStudents.size() + 1, ' ');
    Post("PostGetStudentListByClassId", strStudents);
    ASSERT_EQ(m_owner.m_vecAlerts.size(), 1u);
    EXPECT_EQ(m_owner.m_vecAlerts[0].strMessage, "rollcall_load_fail");
    EXPECT_NE(Raw(StudentKey(kClass)), strStudents);
}

TEST_F(RollCallModelTest, OfflineWithNothingCachedTheLoadFails) {
    m_pModel->SetGroupID(kClass, "6A");
    EXPECT_THAT(m_owner.m_vecAlerts, ElementsAre(RecordingOwner::Alert{"error_title", "rollcall_load_fail", 0}));
    // The failing load has to take the loading page down as well, or the screen would stay
    // covered.
    EXPECT_FALSE(m_owner.m_bLoading);
    EXPECT_EQ(m_nBleChecks, 0);
}

// Each text as the student list after a good tourist reply: the alert, the
// tourist members kept unplaced, the BLE check all the same.
TEST_F(RollCallModelTest, AFailingStudentListAlertsKeepsTheTouristsAndStillChecksBluetooth) {
    // The object, the bare text and null are valid JSON but no array, so parsing alone does not
    // make a student list acceptable.
    const std::string kFailing[] = {"", "not json", R"({"id":"101"})", R"("101")", "null", "[{\"id\":\"101\"}"};
    for (const std::string& strReply : kFailing) {
        SCOPED_TRACE(strReply);
        Cache(TouristReply({{"101", Json::Value(0), "Ann"}, {"102", Json::Value(0), "Ben"}}), strReply);
        m_owner.Clear();
        m_nBleChecks = 0;
        Load();
        EXPECT_THAT(m_owner.m_vecAlerts, ElementsAre(RecordingOwner::Alert{"error_title", "rollcall_load_fail", 0}));
        EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("show", "alert", "hide", "redraw"));  // the last from SetGroupID
        // Unlike a failing tourist reply, this failure comes when the members are already known,
        // so the Bluetooth check still takes place.
        EXPECT_EQ(m_nBleChecks, 1);
        EXPECT_THAT(Ids(), ElementsAre(101, 102));
        // Members are placed by the student list. Without one they stay in the state they got when
        // they were created.
        EXPECT_EQ(Client(101).m_nState, ROLLCALL_STATE_NONE);
    }
}

TEST_F(RollCallModelTest, AFailingStudentListIsNotStoredOverTheLastGoodOne) {
    LoadThree();
    const std::optional<std::string> good = Raw(StudentKey(kClass));
    ASSERT_TRUE(good.has_value());
    Post("PostGetStudentListByClassId", R"({"id":"101"})");
    EXPECT_EQ(Raw(StudentKey(kClass)), good);
}

// Replies that are JSON but hold the wrong things: read with the defaults of
// the type-checked readers, up to the first null element; no crash, and the
// stored text loads again into the very same list. Numbers where texts belong
// read as their decimal text, as the server's other clients read them.
TEST_F(RollCallModelTest, MalformedMembersAreReadWithDefaultsAndTheStoredReplyLoadsAgain) {
    // Wrong types are mixed in with usable entries: an id too large for an int, numbers as texts,
    // an object for the disable mark, and elements that are no objects. Member 103 stands behind a
    // null and must not appear.
    const std::string strTourists =
        R"({"success":true,"tourists":[)"
        R"({"user_id":"101","name":"Ann","gender":"2","is_disable":0},)"
        R"({"user_id":"99999999999","name":"Huge","gender":2},)"
        R"({"user_id":102,"name":7,"desc":["x"],"is_disable":{"a":1}},)"
        R"({"user_id":"abc","name":"Letters"},)"
        R"({},"a text",7,)"
        R"(null,{"user_id":"103","name":"After the null"}]})";
    const std::string strStudents =
        R"([{"id":101.5},[],{"id":"101","uuid":5,"major":"10001","minor":null},)"
        R"({"id":102,"uuid":"U","major":3,"minor":1},)"
        R"(null,{"id":"99999999999","uuid":"u","major":"1","minor":"2"}])";
    Cache(strTourists, strStudents);
    Load();
    ASSERT_TRUE(m_owner.m_vecAlerts.empty());

    // The id does not fit into an int, so the expected value comes from the same conversion and is
    // not written down here.
    const int nHuge = str2int("99999999999");
    // Ids that are neither a number nor a number's text read as 0: those
    // entries all land on one member.
    EXPECT_THAT(Ids(), ElementsAre(101, nHuge, 102, 0));
    EXPECT_EQ(Client(nHuge).m_strName, "Huge");
    EXPECT_EQ(Client(nHuge).m_nGender, 2);
    EXPECT_EQ(Client(102).m_strName, "7");
    EXPECT_EQ(Client(102).m_strDesc, "");
    EXPECT_EQ(Client(0).m_strName, "");
    // The parts are joined with colons whatever they are: the number 5 becomes "5", and the null
    // at the end leaves an empty part behind the last colon.
    EXPECT_EQ(Client(101).m_strBeaconId, "5:10001:");
    EXPECT_EQ(Client(102).m_strBeaconId, "U:3:1");
    EXPECT_EQ(Client(101).m_nState, ROLLCALL_STATE_ABSENT);
    EXPECT_EQ(Client(nHuge).m_nState, ROLLCALL_STATE_NONE);  // after the null

    EXPECT_EQ(Raw(TouristKey(kClass)), strTourists);
    EXPECT_EQ(Raw(StudentKey(kClass)), strStudents);
    // Each member becomes one text of id, name, beacon and state, so the lists before and after
    // the reload can be compared as a whole.
    std::vector<std::string> vecFirst;
    for (const auto& p : m_pModel->GetClients())
        vecFirst.push_back(std::to_string(p->m_nId) + p->m_strName + p->m_strBeaconId + std::to_string(p->m_nState));
    m_pModel->LoadData();
    std::vector<std::string> vecAgain;
    for (const auto& p : m_pModel->GetClients())
        vecAgain.push_back(std::to_string(p->m_nId) + p->m_strName + p->m_strBeaconId + std::to_string(p->m_nState));
    EXPECT_EQ(vecAgain, vecFirst);
    EXPECT_EQ(m_owner.m_vecAlerts.size(), 0u);
}

// What a member shows after the reloads of a case: its state, whether it was
// set by hand and whether it is locked.
struct Marks {
    int nId;
    int nState;
    bool bManual;
    bool bLocked;
};

// Before the reloads: 102 heard near, 101 tapped present, both locked, then
// 103 tapped present and 104 tapped present and back to absent.
TEST_F(RollCallModelTest, AReloadKeepsTheHandMarksAndLocksOfTheMembersStillInUse) {
    const std::string strStudents = StudentReply({{"101", kUuid, "10001", "1"},
                                                  {"102", kUuid, "10001", "2"},
                                                  {"103", kUuid, "10001", "3"},
                                                  {"104", kUuid, "10001", "4"}});
    const std::string strFour = TouristReply({{"101", Json::Value(0), "Ann"}, {"102", Json::Value(0), "Ben"},
                                              {"103", Json::Value(0), "Cat"}, {"104", Json::Value(0), "Dan"}});
    const std::string strRenamed = TouristReply({{"101", Json::Value(0), "Ann Lee"}, {"102", Json::Value(0), "Ben"},
                                                 {"103", Json::Value(0), "Cat"}, {"104", Json::Value(0), "Dan"}});
    const std::string strOutOfUse = TouristReply({{"101", Json::Value(1), "Ann"}, {"102", Json::Value(0), "Ben"},
                                                  {"103", Json::Value(0), "Cat"}, {"104", Json::Value(0), "Dan"}});
    const std::string strRemoved = TouristReply({{"101", Json::Value(0), "Ann"}, {"102", Json::Value(0), "Ben"},
                                                 {"104", Json::Value(0), "Dan"}});
    // Only 101 and 102 are locked, because 103 and 104 were tapped after the lock. 104 was tapped
    // twice, which leaves it absent but still marked as set by hand.
    const std::vector<Marks> kAllKept = {{101, P, true, true}, {102, P, false, true}, {103, P, true, false},
                                         {104, A, true, false}};
    struct Reload {
        std::string strTourists;
        std::string strStudents;
    };
    struct Case {
        const char* pszName;
        std::vector<Reload> vecReloads;
        std::vector<Marks> vecAfter;
    };
    // Marks are lost only by the member that was missing in between: 101 after being disabled, 103
    // after being left out. A load that fails must not use the marks up, because the next good one
    // still needs them.
    const Case kCases[] = {
        {"TheSameClass", {{strFour, strStudents}}, kAllKept},
        {"AMemberRenamed", {{strRenamed, strStudents}}, kAllKept},
        {"TwoReloads", {{strFour, strStudents}, {strRenamed, strStudents}}, kAllKept},
        {"TakenOutOfUseAndBackInUse",
         {{strOutOfUse, strStudents}, {strFour, strStudents}},
         {{101, A, false, false}, {102, P, false, true}, {103, P, true, false}, {104, A, true, false}}},
        {"RemovedAndAddedAgain",
         {{strRemoved, strStudents}, {strFour, strStudents}},
         {{101, P, true, true}, {102, P, false, true}, {103, A, false, false}, {104, A, true, false}}},
        {"AFailedStudentListKeepsThemForTheNextLoad", {{strFour, "not json"}, {strFour, strStudents}}, kAllKept},
        {"AFailedTouristListKeepsThemForTheNextLoad", {{"not json", strStudents}, {strFour, strStudents}}, kAllKept},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // A new model for each case, so no marks are carried over from the case before.
        MakeModel(true);
        Cache(strFour, strStudents);
        Load();
        // The detection and the first tap have to come before the lock, since locking takes the
        // members present at that moment. The taps after it give marks without a lock.
        Detect({{kBeaconB, 1}});
        m_pModel->menuCallbackViewClient(101);
        m_pModel->menuCallbackLock();
        m_pModel->menuCallbackViewClient(103);
        m_pModel->menuCallbackViewClient(104);
        m_pModel->menuCallbackViewClient(104);
        for (const Reload& reload : c.vecReloads) {
            Cache(reload.strTourists, reload.strStudents);
            m_pModel->LoadData();
        }
        // The order is that of the tourist reply again, even for a member who was away for one
        // reload.
        EXPECT_THAT(Ids(), ElementsAre(101, 102, 103, 104));
        for (const Marks& marks : c.vecAfter) {
            SCOPED_TRACE(marks.nId);
            EXPECT_EQ(Client(marks.nId).m_nState, marks.nState);
            EXPECT_EQ(Client(marks.nId).m_bManual, marks.bManual);
            EXPECT_EQ(Client(marks.nId).m_bLocked, marks.bLocked);
        }
        EXPECT_EQ(m_pModel->GetSelected(), nullptr) << "the tapped member was released";
    }
    // SetGroupID and LoadData differ here: giving the class again starts afresh even with the same
    // id, while LoadData keeps the marks.
    Load();  // the class given anew: a roll call of its own
    for (int nId : {101, 102, 103, 104}) {
        EXPECT_EQ(Client(nId).m_nState, A) << nId;
        EXPECT_FALSE(Client(nId).m_bManual) << nId;
        EXPECT_FALSE(Client(nId).m_bLocked) << nId;
    }
}

// ---------------------------------------------------------------- the beacon index

TEST_F(RollCallModelTest, TwoMembersWithOneBeaconIdTheFirstInListOrderIsMatched) {
    // The student list names 102 first and the tourist list 101. The expected match is 101, so it
    // is the order of the members that decides, not that of the beacon entries.
    Cache(TouristReply({{"101", Json::Value(0), "Ann"}, {"102", Json::Value(0), "Ben"}}),
          StudentReply({{"102", kUuid, "10001", "1"}, {"101", kUuid, "10001", "1"}}));
    Load();
    EXPECT_EQ(m_pModel->GetClientByBLE_id(kBeaconALower.c_str()), &Client(101));
    Detect({{kBeaconALower, 1}});
    EXPECT_EQ(Client(101).m_nState, ROLLCALL_STATE_PRESENT);
    EXPECT_EQ(Client(102).m_nState, ROLLCALL_STATE_ABSENT);
}

TEST_F(RollCallModelTest, AfterAReloadTheSameDetectionListFindsTheNewHolderOfTheBeacon) {
    LoadThree();
    // The same text is sent before and after the reload. A match remembered from the first time
    // would lead to member 101, who no longer exists.
    const std::string strList = DetectionList({{kBeaconALower, 1}});
    m_pModel->onIBeaconDetect(strList.c_str());
    ASSERT_EQ(Client(101).m_nState, ROLLCALL_STATE_PRESENT);
    // 101 leaves the class and 102 now carries 101's beacon.
    Cache(TouristReply({{"101", Json::Value(1), "Ann"}, {"102", Json::Value(0), "Ben"}}),
          StudentReply({{"102", kUuid, "10001", "1"}}));
    m_pModel->LoadData();
    ASSERT_EQ(m_pModel->GetClientById(101), nullptr);
    m_pModel->onIBeaconDetect(strList.c_str());
    EXPECT_EQ(Client(102).m_nState, ROLLCALL_STATE_PRESENT);
    // Nobody carries the second beacon after the reload, so its id has to be gone from the index.
    EXPECT_EQ(m_pModel->GetClientByBLE_id(kBeaconB.c_str()), nullptr);
}

TEST_F(RollCallModelTest, ASecondStudentListMovesABeaconAndTheOldIdFindsNobody) {
    LoadThree();
    // This list names 101 alone. Its old id must leave the index, while 102, which is not
    // mentioned, keeps its beacon.
    Post("PostGetStudentListByClassId", StudentReply({{"101", kUuid, "10001", "7"}}));
    EXPECT_EQ(m_pModel->GetClientByBLE_id(kBeaconA.c_str()), nullptr);
    EXPECT_EQ(m_pModel->GetClientByBLE_id((std::string(kUuid) + ":10001:7").c_str()), &Client(101));
    EXPECT_EQ(m_pModel->GetClientByBLE_id(kBeaconB.c_str()), &Client(102));
}

// ---------------------------------------------------------------- detection sequences

enum class Op { Detect, Refresh, Tap, Reset, Lock, SetOnline, SetOffline, Level };

// One action and the state expected right after it. Times count from the load and not from the
// step before; steps with the same time run in the order written.
struct Step {
    double dAt;  // seconds after the student list arrived
    Op op;
    int nArg;    // "dis" for Detect, seconds for Level
    int nExpect; // member 101's state afterwards
    const char* pszBeacon = nullptr;  // Detect: the id as reported (default: small letters)
};

// The steps of a sequence build on each other, but every sequence starts from a freshly loaded
// class and the default level.
struct Sequence {
    const char* pszName;
    std::vector<Step> vecSteps;
};

// Times are compared in whole seconds, and a member is lost when more than the level has passed
// since it was last near. With level 15 and near at 100, a refresh at 115.9 counts 15 and keeps
// it, one at 116 counts 16 and does not. A far detection makes a member present within that same
// span but does not move its start; near at load counts as 0, so far at 10 works and far at 20
// does not.
const Sequence kSequences[] = {
    {"near at 100 stays present at the refresh at 115 and turns absent at 116 though heard far",
     {{100, Op::Detect, 1, P}, {101, Op::Detect, -1, P}, {115, Op::Refresh, 0, P}, {115.9, Op::Detect, -1, P},
      {115.9, Op::Refresh, 0, P}, {116, Op::Refresh, 0, A}, {116.5, Op::Detect, -1, A}, {130, Op::Detect, 2, A}}},
    {"far 10 s after the last near makes present without restarting the timeout",
     {{10, Op::Detect, -1, P}, {15, Op::Refresh, 0, P}, {16, Op::Refresh, 0, A}, {16, Op::Detect, -1, A}}},
    {"dis 2 counts as far like -1",
     {{10, Op::Detect, 2, P}, {16, Op::Refresh, 0, A}}},
    {"far 20 s after the last near is ignored, near is not",
     {{20, Op::Detect, -1, A}, {20, Op::Detect, 2, A}, {20, Op::Detect, 1, P}}},
    {"every near detection restarts the timeout, dis 0 too",
     {{5, Op::Detect, 0, P}, {18, Op::Detect, 0, P}, {33, Op::Refresh, 0, P}, {34, Op::Refresh, 0, A}}},
    {"a detection in capitals or mixed case finds the member",
     {{1, Op::Detect, 1, P, "FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10001:1"}, {17, Op::Refresh, 0, A},
      {18, Op::Detect, 1, P, "fDa50693-A4e2-4fB1-AfCf-c6EB07647825:10001:1"}}},
    {"another beacon changes nothing", {{1, Op::Detect, 1, A, "other:1:1"}}},
    {"set absent by hand, detections leave it absent",
     {{1, Op::Detect, 1, P}, {2, Op::Tap, 0, A}, {3, Op::Detect, 1, A}, {4, Op::Detect, -1, A}, {100, Op::Refresh, 0, A}}},
    {"set present by hand, timeouts leave it present",
     {{0, Op::Tap, 0, P}, {100, Op::Refresh, 0, P}, {100, Op::Detect, -1, P}, {200, Op::Refresh, 0, P}}},
    {"locked present stays present through timeout and reset, a tap still makes it absent",
     {{1, Op::Detect, 1, P}, {1, Op::Lock, 0, P}, {50, Op::Refresh, 0, P}, {50, Op::Reset, 0, P},
      {51, Op::Tap, 0, A}, {52, Op::Detect, 1, A}}},
    {"reset makes a member present by detection absent, and it is heard again",
     {{1, Op::Detect, 1, P}, {2, Op::Reset, 0, A}, {3, Op::Detect, 1, P}}},
    {"reset keeps a member set present by hand", {{1, Op::Tap, 0, P}, {2, Op::Reset, 0, P}}},
    {"reset leaves a member set absent by hand absent and manual",
     {{1, Op::Detect, 1, P}, {2, Op::Tap, 0, A}, {3, Op::Reset, 0, A}, {4, Op::Detect, 1, A}}},
    {"lock does not hold an absent member", {{1, Op::Lock, 0, A}, {2, Op::Detect, 1, P}, {18, Op::Refresh, 0, A}}},
    {"level 20 chosen after the near detection: 18 s later still present",
     {{100, Op::Detect, 1, P}, {101, Op::Level, 20, P}, {118, Op::Refresh, 0, P}, {120, Op::Refresh, 0, P},
      {121, Op::Refresh, 0, A}}},
    {"level 30 lets a far detection 25 s after the list count",
     {{1, Op::Level, 30, A}, {25, Op::Detect, -1, P}, {30, Op::Refresh, 0, P}, {31, Op::Refresh, 0, A}}},
    {"set online and offline need a selected member",
     {{1, Op::SetOnline, 0, A}, {2, Op::Tap, 0, P}, {3, Op::SetOffline, 0, A}, {4, Op::SetOnline, 0, P},
      {200, Op::Refresh, 0, P}}},
};

TEST_F(RollCallModelTest, DetectionSequences) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.pszName);
        // The level is shared by all models, so one chosen in an earlier sequence would otherwise
        // still hold in the next.
        TimeoutLevel::Reset();
        // Must come before the load, which stamps the members with the present time as their last
        // near time.
        After(0);
        // One model serves all sequences. Giving the class again also clears the selection, which
        // the last sequence relies on: its first step expects SetOnline to find nobody selected.
        LoadThree();
        for (size_t i = 0; i < sequence.vecSteps.size(); ++i) {
            const Step& step = sequence.vecSteps[i];
            After(step.dAt);
            switch (step.op) {
                case Op::Detect: Detect({{step.pszBeacon ? step.pszBeacon : kBeaconALower, step.nArg}}); break;
                // The argument does not drive the timeout, the clock does: a single refresh after
                // a jump of many seconds finds the member lost.
                case Op::Refresh: m_pModel->ReflashUpdate(0.5f); break;
                case Op::Tap: m_pModel->menuCallbackViewClient(101); break;
                case Op::Reset: m_pModel->menuCallbackReset(); break;
                case Op::Lock: m_pModel->menuCallbackLock(); break;
                case Op::SetOnline: m_pModel->menuCallbackSetOnline(); break;
                case Op::SetOffline: m_pModel->menuCallbackSetOffline(); break;
                case Op::Level: ASSERT_TRUE(TimeoutLevel::Set(step.nArg)); break;
            }
            EXPECT_EQ(Client(101).m_nState, step.nExpect) << "step " << i << " at " << step.dAt;
        }
    }
}

TEST_F(RollCallModelTest, AFarDetectionDoesNotMoveTheLastNearTimeANearOneDoes) {
    LoadThree();
    // At 10.7 s the near detection is stored as second 10, because the fraction is cut off and not
    // rounded.
    After(10.7);
    Detect({{kBeaconALower, -1}});
    EXPECT_EQ(Client(101).m_nLastNearTime, static_cast<int64_t>(kStartTime));
    Detect({{kBeaconALower, 1}});
    EXPECT_EQ(Client(101).m_nLastNearTime, static_cast<int64_t>(kStartTime) + 10);
}

TEST_F(RollCallModelTest, OneListMatchesEveryMemberItNames) {
    LoadThree();
    After(1);
    // An unknown beacon at the front must not end the reading, and the far one still counts, since
    // it comes 1 s after the load.
    Detect({{"unknown:0:0", 1}, {kBeaconB, 1}, {kBeaconALower, -1}});
    EXPECT_EQ(Client(101).m_nState, P);
    EXPECT_EQ(Client(102).m_nState, P);
    EXPECT_EQ(Client(103).m_nState, ROLLCALL_STATE_NONE);
}

TEST_F(RollCallModelTest, DetectionListsThatCannotBeReadChangeNothing) {
    LoadThree();
    After(20);  // beyond the level: only a near detection could change anything
    // The opening of an entry that would be a near detection of 101 once it is closed with
    // "dis":1. Most lists below are therefore good apart from one fault.
    const std::string strA = "\"0\":{\"beacon_id\":\"" + kBeaconALower + "\",";
    // The last entries differ from the ones about the count: there the list is read, but a
    // distance that is a text or missing counts as far, and far is ignored 20 s after the load.
    const std::string kLists[] = {
        "", "garbage", "{\"count\":1}", "{" + strA + "\"dis\":1}}",  // no count
        "{" + strA + "\"dis\":1},\"count\":\"1\"}",                  // count as a text
        "{" + strA + "\"dis\":1},\"count\":0}",
        "{" + strA + "\"dis\":1},\"count\":-3}",
        "{\"0\":[1],\"1\":null,\"count\":2}",
        "{" + strA + "\"dis\":\"1\"},\"count\":1}",  // the distance class as a text is no near
        "{" + strA + "\"rssi\":-50},\"count\":1}",   // nor is a missing one
        "[1,2,3]",
    };
    for (const std::string& strList : kLists) {
        SCOPED_TRACE(strList);
        m_pModel->onIBeaconDetect(strList.c_str());
        EXPECT_EQ(Client(101).m_nState, A);
        EXPECT_FALSE(m_pModel->IsDirty());
    }
    // A null pointer is accepted like an unreadable list.
    m_pModel->onIBeaconDetect(nullptr);
    EXPECT_EQ(Client(101).m_nState, A);
}

TEST_F(RollCallModelTest, AHugeCountWithFewEntriesReadsOnlyTheEntries) {
    LoadThree();
    After(1);
    // The count is the largest 32-bit signed number. A loop up to it would make two billion
    // look-ups, so the entries really there have to limit the reading.
    const std::string strList = "{\"0\":{\"beacon_id\":\"" + kBeaconALower + "\",\"dis\":1},\"count\":2147483647}";
    m_pModel->onIBeaconDetect(strList.c_str());
    EXPECT_EQ(Client(101).m_nState, P);
}

// ---------------------------------------------------------------- redraws and warnings

TEST_F(RollCallModelTest, DetectionsAndTapsRedrawAtTheNextRefreshResetAndLockAtOnce) {
    LoadThree();
    After(1);
    // A detection only marks the list as changed. The next refresh draws once for everything that
    // came in between and clears the mark.
    Detect({{kBeaconALower, 1}});
    EXPECT_TRUE(m_pModel->IsDirty());
    EXPECT_EQ(m_owner.m_nRedraws, 0);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(m_owner.m_nRedraws, 1);
    EXPECT_FALSE(m_pModel->IsDirty());
    // Nothing changed since the last refresh, so there is no second redraw.
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(m_owner.m_nRedraws, 1);
    m_pModel->menuCallbackViewClient(102);
    EXPECT_EQ(m_owner.m_nRedraws, 1);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(m_owner.m_nRedraws, 2);
    // Reset and lock draw by themselves and leave no mark behind, so the next refresh would not
    // draw the same change again.
    m_pModel->menuCallbackReset();
    EXPECT_EQ(m_owner.m_nRedraws, 3);
    m_pModel->menuCallbackLock();
    EXPECT_EQ(m_owner.m_nRedraws, 4);
    EXPECT_FALSE(m_pModel->IsDirty());
}

TEST_F(RollCallModelTest, TeamAssistantWarnsOfALostMemberAndStopsWhenItIsHeardAgain) {
    // Makes a team-assistant model whose warnings come together with the timeout, without a quiet
    // time before them.
    ConfirmWarnings(false);
    LoadThree();
    After(1);
    Detect({{kBeaconALower, 1}});
    // After counts from the start time, so this is 16 s after the near detection at 1, the first
    // whole second beyond the level of 15.
    After(17);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(Client(101).m_nState, A);
    EXPECT_EQ(Client(101).blin, 1);
    EXPECT_TRUE(Client(101).playWarning);
    // Distance 0 counts as near too. Hearing the member again takes back both the blinking and the
    // request for the sound.
    Detect({{kBeaconALower, 0}});
    EXPECT_EQ(Client(101).m_nState, P);
    EXPECT_EQ(Client(101).blin, 0);
    EXPECT_FALSE(Client(101).playWarning);
}

// The sound follows the absent members that warn, in the order the list
// draws them; a member the teacher sets present by hand warns no more.
TEST_F(RollCallModelTest, TheWarningSoundStartsOnceForLostMembersAndStopsWhenNoAbsentMemberWarns) {
    fs::create_directories(m_strDir + "media");
    // The sound needs a real file to play, so the test writes half a second of silence into its
    // own folder.
    testfiles::WriteText(m_strDir + "media/wraning.wav", testwav::SilentWav(0.5));
    SetMediaPath((m_strDir + "media").c_str());
    engine::AudioPlayer::install(nullptr);
    ConfirmWarnings(false);
    LoadThree();
    // The members are absent from the start. That is no loss, and only a member lost after being
    // present warns.
    m_pModel->UpdateWarningSound();
    EXPECT_FALSE(IsPlayingMusic()) << "nobody was lost";
    After(1);
    Detect({{kBeaconALower, 1}, {kBeaconB, 1}});
    // Both members are lost at the same refresh, so there are two requests for the sound at once.
    After(17);
    m_pModel->ReflashUpdate(0.5f);
    m_pModel->UpdateWarningSound();
    ASSERT_TRUE(IsPlayingMusic());
    // The track's id is kept to tell a sound that goes on from one that was stopped and started
    // again.
    const int nTrack = GetMusicId();
    // The request is used up by starting the sound, while blin goes on marking the member as
    // warning. What keeps the sound alive is blin, not the request.
    EXPECT_FALSE(Client(101).playWarning);
    EXPECT_FALSE(Client(102).playWarning) << "every request is used up by the one start";

    Detect({{kBeaconALower, 1}});
    m_pModel->UpdateWarningSound();
    EXPECT_EQ(GetMusicId(), nTrack) << "102 still warns: the same track goes on";
    m_pModel->menuCallbackViewClient(102);  // present by hand
    EXPECT_EQ(Client(102).blin, 0);
    m_pModel->UpdateWarningSound();
    EXPECT_FALSE(IsPlayingMusic());
    // The music state is shared by the whole process and must not be left to the next test.
    ResetMusicState();
    engine::AudioPlayer::install(nullptr);
}

TEST_F(RollCallModelTest, RollCallModeNeverWarns) {
    // The fixture's own model is in roll-call mode. The steps are those of the team-assistant test
    // above, so the mode makes the difference.
    LoadThree();
    After(1);
    Detect({{kBeaconALower, 1}});
    After(17);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(Client(101).m_nState, A);
    EXPECT_EQ(Client(101).blin, 0);
    EXPECT_FALSE(Client(101).playWarning);
}

// ---------------------------------------------------------------- confirmed warnings

// What member 101's cell shows.
enum class Shows { Present, Quiet, Warning, Absent };

// The refreshes up to a step's time run before its action, so a member heard at 30 has already
// been refreshed at 30.
struct ConfirmStep {
    double dAt;        // seconds after the class was loaded; the refresh runs every 0.5 s up to it
    const char* pszDo; // "near", "tap", or "" to only let the time pass
    Shows expect;
};

// The seconds are kept as text because they go into the settings as they stand, including values
// that the settings reader has to turn down.
struct ConfirmCase {
    const char* pszName;
    bool bOn;
    const char* pszSeconds;  // null: the settings file gives none
    std::vector<ConfirmStep> vecSteps;
};

// With level 15 and near at 1, the refresh at 16.5 still counts 15 and the one at 17 counts 16, so
// the member is lost at 17. A confirm time of 20 then brings the warning at 37. Hearing it again
// at 30 starts everything anew: lost at 46, warning at 66. A confirm time of 0 leaves out the
// quiet phase.
const ConfirmCase kConfirmCases[] = {
    {"off: the warning comes with the timeout", false, "20",
     {{1, "near", Shows::Present}, {16.5, "", Shows::Present}, {17, "", Shows::Warning}}},
    {"on: quiet from the timeout, the warning after 20 s more", true, "20",
     {{1, "near", Shows::Present}, {17, "", Shows::Quiet}, {36.5, "", Shows::Quiet}, {37, "", Shows::Warning},
      {60, "", Shows::Warning}}},
    {"without a time in the settings the default holds", true, nullptr,
     {{1, "near", Shows::Present}, {17, "", Shows::Quiet},
      {17 + WarningConfirmation::kDefaultSeconds - 0.5, "", Shows::Quiet},
      {17 + WarningConfirmation::kDefaultSeconds, "", Shows::Warning}}},
    {"a time of 0 warns with the timeout", true, "0",
     {{1, "near", Shows::Present}, {16.5, "", Shows::Present}, {17, "", Shows::Warning}}},
    {"a time the roll call cannot wait for reads as the default", true, "-5",
     {{1, "near", Shows::Present}, {17, "", Shows::Quiet},
      {17 + WarningConfirmation::kDefaultSeconds, "", Shows::Warning}}},
    {"heard near while quiet: present, and no warning follows", true, "20",
     {{1, "near", Shows::Present}, {17, "", Shows::Quiet}, {30, "near", Shows::Present}, {37, "", Shows::Present},
      {46, "", Shows::Quiet}, {65.5, "", Shows::Quiet}, {66, "", Shows::Warning}}},
    {"set by hand while quiet: the teacher has dealt with it", true, "20",
     {{1, "near", Shows::Present}, {17, "", Shows::Quiet}, {20, "tap", Shows::Present}, {21, "tap", Shows::Absent},
      {60, "", Shows::Absent}}},
    {"absent from the start is never quiet", true, "20", {{40, "", Shows::Absent}}},
};

// For an absent member the warning is asked for before the quiet time, so one that already warns
// is not reported as quiet.
Shows ShownBy(const RollCallClientData& client) {
    if (client.m_nState == P) return Shows::Present;
    if (client.blin > 0) return Shows::Warning;
    return WarningConfirmation::IsQuiet(client) ? Shows::Quiet : Shows::Absent;
}

// Comparing words instead of enum values makes a failing step print what was shown and what was
// expected.
const char* NameOf(Shows shows) {
    switch (shows) {
        case Shows::Present: return "present";
        case Shows::Quiet: return "quiet";
        case Shows::Warning: return "warning";
        case Shows::Absent: return "absent";
    }
    return "?";
}

TEST_F(RollCallModelTest, ConfirmedWarningsOnTheSteppedClock) {
    for (const ConfirmCase& c : kConfirmCases) {
        SCOPED_TRACE(c.pszName);
        // The clock still stands at the end of the case before. It has to go back before the load
        // stamps the members with it.
        After(0);
        ConfirmWarnings(c.bOn, c.pszSeconds);
        LoadThree();
        double dNow = 0;
        for (const ConfirmStep& step : c.vecSteps) {
            // Refreshes every half second up to and including the step's time. Halves are exact in
            // a double, so adding them up does not drift past a step.
            for (; dNow + 0.5 <= step.dAt; dNow += 0.5) {
                After(dNow + 0.5);
                m_pModel->ReflashUpdate(0.5f);
            }
            if (std::string(step.pszDo) == "near") Detect({{kBeaconALower, 1}});
            if (std::string(step.pszDo) == "tap") m_pModel->menuCallbackViewClient(101);
            EXPECT_STREQ(NameOf(ShownBy(Client(101))), NameOf(step.expect)) << "at " << step.dAt;
        }
    }
}

// The warning starts as it always did, and is drawn: the sound follows it.
TEST_F(RollCallModelTest, AConfirmedWarningRedrawsAndAsksForTheSoundWhileBeingQuietRedrawsNothing) {
    // Lost at 17 with a confirm time of 10, so the warning is due at 27.
    ConfirmWarnings(true, "10");
    LoadThree();
    After(1);
    Detect({{kBeaconALower, 1}});
    After(17);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_FALSE(Client(101).playWarning);
    EXPECT_EQ(m_owner.m_nRedraws, 1) << "the member moved to the absent section";
    // Half a second before the warning is due. The member is still quiet, and the redraw count
    // must not have moved since 17.
    After(26.5);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(m_owner.m_nRedraws, 1);
    After(27);
    m_pModel->ReflashUpdate(0.5f);
    EXPECT_EQ(Client(101).blin, 1);
    EXPECT_TRUE(Client(101).playWarning);
    EXPECT_EQ(m_owner.m_nRedraws, 2);
}

TEST_F(RollCallModelTest, RollCallModeIsNeverQuietNorWarnsWithConfirmedWarnings) {
    ASSERT_TRUE(Configuration::Share()->LoadText(R"({"warning_confirm_seconds":5})"));
    MakeModel(true);
    LoadThree();
    After(1);
    Detect({{kBeaconALower, 1}});
    // Runs from the timeout at 17 far past 22, where the 5 s from the settings would have ended.
    for (double dAt = 17; dAt <= 40; dAt += 0.5) {
        After(dAt);
        m_pModel->ReflashUpdate(0.5f);
    }
    EXPECT_EQ(ShownBy(Client(101)), Shows::Absent);
    EXPECT_EQ(Client(101).blin, 0);
}

// ---------------------------------------------------------------- taps and counting

TEST_F(RollCallModelTest, TapsSelectAndToggleButAMemberNeverPlacedCannotBeTapped) {
    LoadThree();
    // 103 has no entry in the student list and so was never placed. The tap neither selects it nor
    // marks the list as changed.
    m_pModel->menuCallbackViewClient(103);
    EXPECT_EQ(Client(103).m_nState, ROLLCALL_STATE_NONE);
    EXPECT_EQ(m_pModel->GetSelected(), nullptr);
    EXPECT_FALSE(m_pModel->IsDirty());
    m_pModel->menuCallbackViewClient(999);
    EXPECT_EQ(m_pModel->GetSelected(), nullptr);
    // The first tap does two things at once: it selects the member and turns it present by hand.
    m_pModel->menuCallbackViewClient(102);
    EXPECT_EQ(m_pModel->GetSelected(), &Client(102));
    EXPECT_EQ(Client(102).m_nState, P);
    EXPECT_TRUE(Client(102).m_bManual);
    m_pModel->menuCallbackViewClient(102);
    EXPECT_EQ(Client(102).m_nState, A);
}

TEST_F(RollCallModelTest, ResetAlsoPlacesMembersThatWereNeverPlaced) {
    LoadThree();
    // 103 was never placed, yet after a reset it is absent like the others.
    m_pModel->menuCallbackReset();
    EXPECT_EQ(Client(103).m_nState, A);
}

TEST_F(RollCallModelTest, CountsAndTheSubmissionSplitCountNeverPlacedMembersAsAbsent) {
    Cache(TouristReply({{"101", Json::Value(0), "A"}, {"102", Json::Value(0), "B"}, {"103", Json::Value(0), "C"},
                        {"104", Json::Value(0), "D"}, {"105", Json::Value(0), "E"}}),
          StudentReply({{"101", kUuid, "1", "1"}, {"102", kUuid, "1", "2"}, {"103", kUuid, "1", "3"},
                        {"104", kUuid, "1", "4"}}));
    Load();
    for (int nId : {101, 103, 104}) m_pModel->menuCallbackViewClient(nId);
    EXPECT_EQ(m_pModel->GetOnlineCount(), 3);
    // Only 102 counts as offline, since 105 was never placed. Online and offline give 3 + 1 = 4 of
    // 5 members, so the two counts must not be taken for the whole class.
    EXPECT_EQ(m_pModel->GetOfflineCount(), 1);
    EXPECT_EQ(m_pModel->GetClientCount(), 5);
    std::vector<int> vecPresent, vecOthers;
    // The split for submission does cover all five: 105 goes with the others although the offline
    // count leaves it out.
    m_pModel->GetSubmitIds(vecPresent, vecOthers);
    EXPECT_THAT(vecPresent, ElementsAre(101, 103, 104));
    EXPECT_THAT(vecOthers, ElementsAre(102, 105));
}

// ---------------------------------------------------------------- Bluetooth and scanning

TEST_F(RollCallModelTest, BluetoothStateCodesAndTheirAlerts) {
    // Code 5 is missing because it is the ready state, tested below. Unknown numbers still alert,
    // with an empty message, and "abc" reads as 0 and gets the same message as "0".
    const struct {
        const char* pszCode;
        const char* pszMessage;
    } kCodes[] = {{"0", "BLE_state1"}, {"1", "BLE_state3"}, {"2", "BLE_state1"}, {"3", "BLE_state1"},
                  {"4", "BLE_state2"}, {"9", ""},           {"-1", ""},         {"6", ""},
                  {"abc", "BLE_state1"}};
    LoadThree();
    for (const auto& c : kCodes) {
        SCOPED_TRACE(c.pszCode);
        m_owner.Clear();
        Post("OBJCALLS_BLE_STATE", c.pszCode);
        EXPECT_THAT(m_owner.m_vecAlerts, ElementsAre(RecordingOwner::Alert{"BLE_Title", c.pszMessage, 8}));
        EXPECT_FALSE(m_pModel->IsScanning());
        EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
    }
    m_owner.Clear();
    // A notification without a text is ignored, while an unreadable text still alerts as above.
    engine::NotificationCenter::instance().post("OBJCALLS_BLE_STATE");
    EXPECT_TRUE(m_owner.m_vecAlerts.empty());
}

TEST_F(RollCallModelTest, ReadyBluetoothScansTheMembersBeaconsAtMinus100) {
    LoadThree();
    Post("OBJCALLS_BLE_STATE", "5");
    EXPECT_TRUE(m_owner.m_vecAlerts.empty());
    ASSERT_TRUE(m_pModel->IsScanning());
    CCObjCalls* pPump = CCObjCalls::Share();
    EXPECT_TRUE(pPump->IsOpneBle());
    EXPECT_EQ(pPump->GetRssiThreshold(), -100);
    EXPECT_EQ(pPump->GetBeaconCount(), 2u);  // 103 has no beacon
    // Looked up in small letters although the student list gave capitals, so the pump's table does
    // not keep the case of the list.
    EXPECT_NE(pPump->FindBeacon(kBeaconALower), nullptr);

    Post("OBJCALLS_BLE_DETECT", DetectionList({{kBeaconALower, 1}}));
    EXPECT_EQ(Client(101).m_nState, P);
    // A detection without a text must leave the member as it is.
    engine::NotificationCenter::instance().post("OBJCALLS_BLE_DETECT");
    EXPECT_EQ(Client(101).m_nState, P);
}

TEST_F(RollCallModelTest, StoppingClosesTheTablesAndDetectionsAreNoLongerMatched) {
    LoadThree();
    m_pModel->CheckBLE(5);
    struct Listener : engine::Ref {};
    // Listens beside the model to count the close notifications: one stop has to send exactly one.
    auto pListener = std::make_unique<Listener>();
    int nCloses = 0;
    engine::NotificationCenter::instance().addObserver(pListener.get(), "OBJCALLS_BLE_CLOSE",
                                                       [&](const auto&) { ++nCloses; });
    m_pModel->stopBLEScan();
    EXPECT_EQ(nCloses, 1);
    EXPECT_FALSE(m_pModel->IsScanning());
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
    // The list would make 101 present during a scan. After the stop the model still exists but no
    // longer matches what is posted.
    Post("OBJCALLS_BLE_DETECT", DetectionList({{kBeaconALower, 1}}));
    EXPECT_EQ(Client(101).m_nState, A);
}

TEST_F(RollCallModelTest, WithoutAnyBeaconIdNothingIsOpened) {
    Cache(TouristReply({{"101", Json::Value(0), "Ann"}}), StudentReply({}));
    Load();
    m_pModel->CheckBLE(5);
    // IsScanning tells that the model was told to scan, not that the pump is open: without a
    // beacon to look for, the two differ.
    EXPECT_TRUE(m_pModel->IsScanning());
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
}

TEST_F(RollCallModelTest, DestroyingTheModelStopsScanningAndObserving) {
    LoadThree();
    m_pModel->CheckBLE(5);
    ASSERT_TRUE(CCObjCalls::Share()->IsOpneBle());
    m_pModel.reset();
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
    // An observer left behind would have the next notification call into a destroyed model.
    EXPECT_EQ(engine::NotificationCenter::instance().observerCount("OBJCALLS_BLE_DETECT"), 0u);
    EXPECT_EQ(engine::NotificationCenter::instance().observerCount("PostGetTouristInfoByClassId"), 0u);
}

// The whole road: a platform report in capitals through the bridge table,
// the once-per-second summary and the pump's detection list, to the member.
TEST_F(RollCallModelTest, APlatformReportMakesTheMemberPresentThroughTheBridgeAndThePump) {
    // Sets up the bridge that takes platform reports. It is paired with ObjCalls_Uninit at the
    // end, so its table does not last into other tests.
    ObjCalls_Init();
    LoadThree();
    m_pModel->CheckBLE(5);
    After(2);
    // The report carries the whole beacon id in capitals in its "uuid" field, and distance 1 makes
    // it near.
    ObjCalls::BeaconReport(("{\"uuid\":\"" + kBeaconA + "\",\"rssi\":-55,\"dist\":1}").c_str());
    // One short frame is enough for the first summary to reach the model; the test does not have
    // to let a second pass.
    CCObjCalls::EventUpdate(1.0f / 60);
    EXPECT_EQ(Client(101).m_nState, P);
    EXPECT_EQ(Client(101).m_nLastNearTime, static_cast<int64_t>(kStartTime) + 2);
    // No further report: the next second's summary still counts the report
    // as current (near at 3), later ones mark the beacon far, and the refresh
    // turns the member absent once the level has passed since 3.
    for (double t = 2.5; t <= 20.0; t += 0.5) {
        After(t);
        CCObjCalls::EventUpdate(0.5f);
        m_pModel->ReflashUpdate(0.5f);
        // The last near time is 3, so at 18.5 the refresh counts 18 - 3 = 15 and keeps the member,
        // and at 19 it counts 16 and turns it absent.
        EXPECT_EQ(Client(101).m_nState, t < 19.0 ? P : A) << t;
    }
    EXPECT_EQ(Client(101).m_nLastNearTime, static_cast<int64_t>(kStartTime) + 3);
    ObjCalls_Uninit();
}

// ---------------------------------------------------------------- the timeout level

TEST_F(RollCallModelTest, EveryNewModelStartsTheLevelAt15AndThePickerOffersThreeLevels) {
    // Set before the new model is made, so reading 15 afterwards proves that the constructor put
    // the level back.
    ASSERT_TRUE(TimeoutLevel::Set(30));
    MakeModel(true);
    EXPECT_EQ(TimeoutLevel::Get(), 15.0f);
    EXPECT_TRUE(TimeoutLevel::Set(20));
    EXPECT_EQ(TimeoutLevel::Get(), 20.0f);
    // A value that is not offered is refused with false and leaves the chosen 20 in force.
    EXPECT_FALSE(TimeoutLevel::Set(25));
    EXPECT_FALSE(TimeoutLevel::Set(0));
    EXPECT_EQ(TimeoutLevel::Get(), 20.0f);
    EXPECT_TRUE(TimeoutLevel::Set(15));
    EXPECT_EQ(TimeoutLevel::Get(), 15.0f);
}

}  // namespace
}  // namespace rolltest
