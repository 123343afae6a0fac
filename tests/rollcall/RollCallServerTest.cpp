// The roll call against the real stand-in server on loopback: a class loaded
// online, and waiting roll calls uploaded one after another by the main
// menu's rule (after a true "success", FinishSaveFirst and then the next).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "net_support/StandInServer.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;

// Used for two things, picking the recorded submissions and aiming the faults, so both concern the
// same requests.
constexpr const char* kSubmitPath = "/api/api2/submitTouristCheckIn";

// The main menu's side of an upload (its screen comes later): on every
// "PostSubmitTouristChekInOffline" a true "success" drops the uploaded roll
// call and starts the next; anything else ends the run and is kept.
class MainMenuUploads : public engine::Ref {
public:
    MainMenuUploads() {
        // The callback holds this object's address, so the observer may not outlast it; the
        // destructor takes it away.
        engine::NotificationCenter::instance().addObserver(this, "PostSubmitTouristChekInOffline",
                                                           [this](const auto& payload) { OnReply(payload.text()); });
    }
    ~MainMenuUploads() override { engine::NotificationCenter::instance().removeAllObservers(this); }

    // menuCallbackSave: false when nothing waited.
    bool Start() {
        m_bRunning = OfflineManager::Share()->RomoteSaveNext();
        return m_bRunning;
    }

    // RunUploads waits for this to become false, so each way in which a run can end has to clear
    // it.
    bool m_bRunning = false;
    int m_nReplies = 0;
    bool m_bFailed = false;      // a reply ended the run before the store was empty
    std::string m_strStoppedBy;  // that reply

private:
    // Called once for each reply. It either ends the run or starts the next upload itself, so one
    // Start carries the whole store.
    void OnReply(const char* pszReply) {
        ++m_nReplies;
        Json::Value reply;
        // Three things are needed: text that parses, no "error" member, and "success" as a true.
        // An "error" beside a true "success" still counts as a failure, and a missing "success"
        // reads as false.
        const bool bSuccess = JsonUtil::ParseText(pszReply, reply) && !JsonUtil::Member(reply, "error") &&
                              JsonUtil::GetBool(reply, "success", false);
        if (!bSuccess) {
            m_bFailed = true;
            m_strStoppedBy = pszReply ? pszReply : "(none)";
            m_bRunning = false;
            return;
        }
        // The order matters: RomoteSaveNext sends the first waiting roll call, so without dropping
        // the uploaded one first it would go up again. When the store is empty it returns false,
        // and that ends the run.
        OfflineManager::Share()->FinishSaveFirst();
        m_bRunning = OfflineManager::Share()->RomoteSaveNext();
    }
};


// One recorded submission: its form fields in order.
std::vector<std::string> FormOf(const Json::Value& request) {
    std::vector<std::string> vecFields;
    // Each field is recorded as a pair of name and value. They are kept as a list, because the
    // tests also check the order in which they were sent.
    for (const Json::Value& field : request["form"]) vecFields.push_back(field[0].asString() + "=" + field[1].asString());
    return vecFields;
}

class RollCallServerTest : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        m_pServer = &nettest::StandInServer::Http();
        // A fatal failure in SetUp keeps the test body from running, so a server that did not
        // start is reported once with its own error text.
        ASSERT_TRUE(m_pServer->IsRunning()) << m_pServer->GetError();
        ASSERT_TRUE(m_pServer->Reset(true));
        ASSERT_TRUE(m_pServer->ApplyClientSettings());
        m_pBackend = std::make_unique<engine::HeadlessBackend>();
        g_bOnlineMode = true;
        // The client takes the device to be connected whatever the machine's real network is, so
        // only the loopback server matters.
        SetInternetProbe([] { return true; });
        Network::Create()->start(0);
    }
    void TearDown() override {
        // The uploads object goes first, so that no reply can start another upload while the
        // client is taken down.
        m_pUploads.reset();
        Network::Destroy();
        m_pBackend.reset();
        RollCallTest::TearDown();
    }

    // Replies are handled while frames are stepped, so a test has to wait here and not in a plain
    // loop. The limit keeps a lost reply from hanging the run.
    bool StepUntil(const std::function<bool()>& done, double dSeconds = 15.0) {
        return nettest::StepFramesUntil(*m_pBackend, done, dSeconds);
    }

    // Three waiting roll calls of class 12, a minute apart.
    std::vector<int64_t> SaveThree() {
        std::vector<int64_t> vecTimes;
        const int64_t nBase = LocalTime(2016, 5, 4, 9, 5, 0);
        const std::vector<Member> vecStates[] = {
            {{101, P}, {102, P}, {103, A}, {104, N}},
            {{101, A}, {102, P}, {103, P}, {104, P}},
            {{101, P}, {102, A}, {103, A}, {104, A}},
        };
        for (int i = 0; i < 3; ++i) {
            // Saved 30 seconds into the minute, while the expected time is the full minute: the
            // first is saved at 09:05:30 and must go up as 09:05:00.
            At(static_cast<double>(nBase + 60 * i + 30));
            EXPECT_TRUE(OfflineManager::Share()->AddData(12, Members(vecStates[i]), "stop " + std::to_string(i)));
            vecTimes.push_back(nBase + 60 * i);
        }
        return vecTimes;
    }

    // false means either that nothing waited or that the run did not end in time. The new uploads
    // object starts with its counters at zero, so each run is judged by itself.
    bool RunUploads() {
        m_pUploads = std::make_unique<MainMenuUploads>();
        if (!m_pUploads->Start()) return false;
        return StepUntil([this] { return !m_pUploads->m_bRunning; });
    }

    std::vector<std::string> WaitingAddresses() {
        std::vector<std::string> vecAddrs;
        for (const auto& p : OfflineManager::Share()->GetList()) vecAddrs.push_back(p->m_strAddr);
        return vecAddrs;
    }

    nettest::StandInServer* m_pServer = nullptr;
    std::unique_ptr<engine::HeadlessBackend> m_pBackend;
    std::unique_ptr<MainMenuUploads> m_pUploads;
};

TEST_F(RollCallServerTest, ThreeWaitingRollCallsGoUpOldestFirstAndLeaveAnEmptyStore) {
    const std::vector<int64_t> vecTimes = SaveThree();
    // Taken before the run, since the uploads remove the entries from the list that these keys are
    // read from.
    const std::vector<std::string> vecKeys = {OfflineManager::Share()->GetList()[0]->m_strKey,
                                              OfflineManager::Share()->GetList()[1]->m_strKey,
                                              OfflineManager::Share()->GetList()[2]->m_strKey};
    ASSERT_TRUE(RunUploads());
    EXPECT_FALSE(m_pUploads->m_bFailed) << m_pUploads->m_strStoppedBy;
    EXPECT_EQ(m_pUploads->m_nReplies, 3);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    // An emptied list of keys is stored as a JSON null and not as an empty array.
    EXPECT_EQ(Raw("7_offline_data"), "null\n");
    for (const std::string& strKey : vecKeys) EXPECT_EQ(Raw(strKey), std::nullopt) << strKey;

    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 3u);
    const std::string t0 = std::to_string(vecTimes[0]), t1 = std::to_string(vecTimes[1]),
                      t2 = std::to_string(vecTimes[2]);
    // Present members come first with 1, then the others with 0. 104 was never placed and is sent
    // as absent.
    EXPECT_THAT(FormOf(requests[0]),
                ElementsAre("teacher_id=7", "class_id=12", "time=" + t0, "location=stop 0", "student_status[101]=1",
                            "student_status[102]=1", "student_status[103]=0", "student_status[104]=0"));
    // Here 101 is the only absent member, so it moves behind 102, 103 and 104 although it stands
    // first in the class.
    EXPECT_THAT(FormOf(requests[1]),
                ElementsAre("teacher_id=7", "class_id=12", "time=" + t1, "location=stop 1", "student_status[102]=1",
                            "student_status[103]=1", "student_status[104]=1", "student_status[101]=0"));
    EXPECT_THAT(FormOf(requests[2]),
                ElementsAre("teacher_id=7", "class_id=12", "time=" + t2, "location=stop 2", "student_status[101]=1",
                            "student_status[102]=0", "student_status[103]=0", "student_status[104]=0"));
}

// The second upload fails in each of these ways: the run stops, the second
// and third stay waiting in their order, and the next run sends them.
TEST_F(RollCallServerTest, AFailedSecondUploadKeepsTheSecondAndThirdInOrderForTheNextRun) {
    // An error status with a JSON body, two refusals with and without an "error", a page that is
    // no JSON, an empty reply and one that is cut off. For OnReply they are all the same: no true
    // "success".
    const char* const kFaults[] = {
        R"({"mode":"json500"})",
        R"({"mode":"body","body":{"success":false,"error":"class is closed"}})",
        R"({"mode":"body","body":{"success":false}})",
        R"({"mode":"html"})",
        R"({"mode":"empty404"})",
        R"({"mode":"truncate"})",
    };
    for (const char* pszFault : kFaults) {
        SCOPED_TRACE(pszFault);
        // Also forgets the requests recorded so far, so the counts below belong to this round
        // alone.
        ASSERT_TRUE(m_pServer->Reset(true));
        OfflineManager::Create();
        // The database is closed before its file is removed, and the fresh manager above no longer
        // holds roll calls of the round before. The error code is ignored, as the file need not
        // exist.
        sqliteDB::Destroy();
        std::error_code ignored;
        fs::remove(DbPath(), ignored);
        SaveThree();
        const std::string strFirst = OfflineManager::Share()->GetList()[0]->m_strKey;
        const std::string strSecond = OfflineManager::Share()->GetList()[1]->m_strKey;
        const std::string strThird = OfflineManager::Share()->GetList()[2]->m_strKey;
        const std::optional<std::string> secondRecord = Raw(strSecond);

        Json::Value faults(Json::arrayValue);
        // Faults are used up one for each request, in order. After these two the server answers
        // normally again, which lets the second run succeed without another setting.
        Json::Value pass(Json::objectValue);  // the first request is answered as usual
        pass["path"] = kSubmitPath;
        pass["mode"] = "delay";
        pass["seconds"] = 0;
        faults.append(pass);
        Json::Value fault;
        ASSERT_TRUE(JsonUtil::Parse(std::string(pszFault), fault));
        fault["path"] = kSubmitPath;
        faults.append(fault);
        ASSERT_TRUE(m_pServer->SetFault(faults));

        ASSERT_TRUE(RunUploads());
        EXPECT_TRUE(m_pUploads->m_bFailed);
        EXPECT_EQ(m_pUploads->m_nReplies, 2);
        EXPECT_THAT(WaitingAddresses(), ElementsAre("stop 1", "stop 2"));
        EXPECT_EQ(Raw("7_offline_data"), "[\"" + strSecond + "\",\"" + strThird + "\"]\n");
        EXPECT_EQ(Raw(strFirst), std::nullopt);
        // A failed upload may not touch the record, so the stored text must be exactly what it was
        // before the run.
        EXPECT_EQ(Raw(strSecond), secondRecord);
        // A new start finds the same.
        OfflineManager::Create()->Load();
        EXPECT_THAT(WaitingAddresses(), ElementsAre("stop 1", "stop 2"));

        ASSERT_TRUE(RunUploads());
        EXPECT_FALSE(m_pUploads->m_bFailed) << m_pUploads->m_strStoppedBy;
        EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
        EXPECT_EQ(Raw("7_offline_data"), "null\n");
        const Json::Value requests = m_pServer->Requests(kSubmitPath);
        // The requests are first, second, second again, third. The two in the middle must have
        // equal forms, so a repeat keeps the time of saving and not that of sending.
        ASSERT_EQ(requests.size(), 4u);  // the second went twice
        EXPECT_EQ(FormOf(requests[1]), FormOf(requests[2]));
    }
}

TEST_F(RollCallServerTest, RollCallsOfOnlyPresentOrOnlyAbsentMembersGoUpWithOneKindOfStatus) {
    ASSERT_TRUE(OfflineManager::Share()->AddData(12, Members({{101, P}, {102, P}}), "all here"));
    // Moves the clock into another minute, so the two roll calls have different times.
    engine::Clock::advance(60);
    ASSERT_TRUE(OfflineManager::Share()->AddData(12, Members({{101, A}, {102, N}}), "nobody"));
    // Reads the roll calls back from the store, so the upload works with what was saved and not
    // with what is still in memory.
    OfflineManager::Create()->Load();
    ASSERT_TRUE(RunUploads());
    EXPECT_FALSE(m_pUploads->m_bFailed) << m_pUploads->m_strStoppedBy;
    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 2u);
    const std::vector<std::string> vecAll = FormOf(requests[0]), vecNone = FormOf(requests[1]);
    // The first four fields are teacher, class, time and location. The rest must be the status
    // fields alone, without an empty entry for the kind that has no members.
    EXPECT_THAT(std::vector<std::string>(vecAll.begin() + 4, vecAll.end()),
                ElementsAre("student_status[101]=1", "student_status[102]=1"));
    EXPECT_THAT(std::vector<std::string>(vecNone.begin() + 4, vecNone.end()),
                ElementsAre("student_status[101]=0", "student_status[102]=0"));
}

TEST_F(RollCallServerTest, ARollCallSavedAt2359AndSentTheNextDayCarriesItsSavingMinute) {
    At(static_cast<double>(LocalTime(2016, 5, 4, 23, 59, 41)));
    ASSERT_TRUE(OfflineManager::Share()->AddData(12, Members({{101, P}, {102, A}}), "late"));
    At(static_cast<double>(LocalTime(2016, 5, 5, 8, 0, 0)));
    OfflineManager::Create()->Load();
    ASSERT_TRUE(RunUploads());
    const Json::Value requests = m_pServer->Requests(kSubmitPath);
    ASSERT_EQ(requests.size(), 1u);
    // Field 2 is the time: 23:59:41 is cut to 23:59:00 on the day of saving, although the clock
    // stood at the next morning when it was sent.
    EXPECT_EQ(FormOf(requests[0])[2], "time=" + std::to_string(LocalTime(2016, 5, 4, 23, 59, 0)));
}

TEST_F(RollCallServerTest, NothingWaitingStartsNoUpload) {
    m_pUploads = std::make_unique<MainMenuUploads>();
    EXPECT_FALSE(m_pUploads->Start());
    EXPECT_EQ(m_pServer->Requests(kSubmitPath).size(), 0u);
}

// ---------------------------------------------------------------- a class loaded online

class NullOwner : public RollCallModelOwner {
public:
    void ShowLoading() override { m_bLoading = true; }
    void HideLoading() override { m_bLoading = false; }
    void ShowAlert(const std::string& strTitle, const std::string& strMessage, int) override {
        m_vecAlerts.push_back(strTitle + "/" + strMessage);
    }
    void RedrawList() override {}
    bool m_bLoading = false;
    std::vector<std::string> m_vecAlerts;
};

TEST_F(RollCallServerTest, AClassLoadsFromTheServerWithoutTheMemberNotInUse) {
    int nBleChecks = 0;
    RollCallModel::SetBleCheckHook([&] { ++nBleChecks; });
    NullOwner owner;
    RollCallModel model(&owner, true);
    model.SetGroupID(14, "四乙 陽明山 Yangmingshan");
    // Unlike an offline load, this one is still open when SetGroupID returns, because the replies
    // come in later frames.
    ASSERT_TRUE(owner.m_bLoading);
    // The check is the last step of a load, so its count tells that both replies have been
    // handled.
    ASSERT_TRUE(StepUntil([&] { return nBleChecks > 0; }));
    EXPECT_FALSE(owner.m_bLoading);
    EXPECT_TRUE(owner.m_vecAlerts.empty());
    ASSERT_EQ(model.GetClientCount(), 39);
    EXPECT_EQ(model.GetClients().front()->m_nId, 301);
    EXPECT_EQ(model.GetClientById(340), nullptr);
    // GetOfflineCount leaves out members who were never placed, so 39 also proves that the student
    // list reached every one of them.
    EXPECT_EQ(model.GetOfflineCount(), 39);
    const RollCallClientData* pFirst = model.GetClientByBLE_id("FDA50693-A4E2-4FB1-AFCF-C6EB07647825:10003:1");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_nId, 301);
    EXPECT_FALSE(pFirst->m_strName.empty());
    // A missing value and an empty one both fail here.
    EXPECT_NE(Raw("tourist_byclass_14").value_or(""), "");
    EXPECT_NE(Raw("stulist_byclass_14").value_or(""), "");

    // Offline, the same class comes back from what was stored.
    g_bOnlineMode = false;
    // Offline the load ends inside the call, so no frames are stepped before the checks.
    model.LoadData();
    EXPECT_EQ(model.GetClientCount(), 39);
    EXPECT_EQ(nBleChecks, 2);
}

}  // namespace
}  // namespace rolltest
