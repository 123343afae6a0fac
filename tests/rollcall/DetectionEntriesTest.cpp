// The model reads the pump's own detection list from the entries the pump
// wrote it from, and parses every other text: either way the members end in
// the same states, frame by frame, as when every list is parsed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge/BeaconTable.h"
#include "core/Utils.h"
#include "net/CacheKeys.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

constexpr int kClass = 12;
constexpr int kMembers = 15;  // more than ten: the list's members come in text order
constexpr const char* kUuid = "FDA50693-A4E2-4FB1-AFCF-C6EB07647825";

const int64_t kStart = static_cast<int64_t>(kStartTime);

std::string BeaconOf(int i) { return std::string(kUuid) + ":10001:" + std::to_string(i + 1); }

std::string ReportOf(int i, int nRssi, int nDist) {
    return "{\"uuid\":\"" + BeaconOf(i) + "\",\"rssi\":" + std::to_string(nRssi) + ",\"dist\":" +
           std::to_string(nDist) + "}";
}

class DetectionEntries : public RollCallTest {
protected:
    void SetUp() override {
        RollCallTest::SetUp();
        Network::Create();
        g_bOnlineMode = false;  // the client answers from its cache
        RollCallModel::SetBleCheckHook([] {});
        ObjCalls_Init();
    }
    void TearDown() override {
        m_pModel.reset();
        SetBeaconFormsEnabled(true);
        RollCallTest::TearDown();
    }

    void LoadClassAndScan(bool bMode) {
        std::vector<Tourist> vecTourists;
        std::vector<Student> vecStudents;
        for (int i = 0; i < kMembers; ++i) {
            const std::string strId = std::to_string(101 + i);
            vecTourists.push_back({strId, Json::Value(0), "member " + strId});
            vecStudents.push_back({strId, kUuid, "10001", std::to_string(i + 1)});
        }
        sqliteDB::Share()->setStringForKey(GetTouristByClassKey(int2str(kClass).c_str()).c_str(),
                                           TouristReply(vecTourists));
        sqliteDB::Share()->setStringForKey(GetStuByClassKey(int2str(kClass).c_str()).c_str(),
                                           StudentReply(vecStudents));
        m_pModel = std::make_unique<RollCallModel>(&m_owner, bMode);
        m_pModel->SetGroupID(kClass, "6A");
        m_pModel->CheckBLE(5);  // Bluetooth ready: scanning opens on every member's beacon
    }

    // "state id last-near blink warning" of every member.
    std::vector<std::string> States() const {
        std::vector<std::string> vecStates;
        for (const auto& pClient : m_pModel->GetClients())
            vecStates.push_back(std::to_string(pClient->m_nState) + " " + std::to_string(pClient->m_nId) + " " +
                                std::to_string(pClient->m_nLastNearTime - kStart) + " " +
                                std::to_string(pClient->blin) + " " + std::to_string(pClient->playWarning));
        return vecStates;
    }
    static int CountIn(const std::vector<std::string>& vecStates, int nState) {
        int nCount = 0;
        for (const std::string& strMember : vecStates) nCount += strMember.rfind(std::to_string(nState) + " ", 0) == 0;
        return nCount;
    }

    // Forty seconds of a tour at four frames a second: members near and far,
    // some going quiet long enough to turn absent, one taken off by hand, and
    // the class loaded again halfway (the same list then finds new members).
    std::vector<std::vector<std::string>> Play(bool bMode) {
        LoadClassAndScan(bMode);
        std::vector<std::vector<std::string>> vecFrames;
        for (int nQuarter = 0; nQuarter < 160; ++nQuarter) {
            const int nSecond = nQuarter / 4;
            At(kStartTime + nQuarter * 0.25);
            if (nQuarter % 4 == 0) {
                for (int i = 0; i < kMembers; ++i) {
                    if (i % 5 == 2 && nSecond > 4 && nSecond < 30) continue;  // quiet for a while
                    const int nDist = (i + nSecond / 3) % 4 == 0 ? 2 : (i + nSecond) % 2;
                    ObjCalls::BeaconReport(ReportOf(i, -45 - (i * 5 + nSecond * 7) % 40, nDist).c_str());
                }
            }
            if (nQuarter == 50) m_pModel->menuCallbackViewClient(104);
            if (nQuarter == 90) m_pModel->LoadData();
            CCObjCalls::EventUpdate(0.25f);
            if (nQuarter % 2 == 1) m_pModel->ReflashUpdate(0.5f);
            vecFrames.push_back(States());
        }
        return vecFrames;
    }

    RecordingOwner m_owner;
    std::unique_ptr<RollCallModel> m_pModel;
};

TEST_F(DetectionEntries, MembersEndTheSameAsWhenEveryListIsParsed) {
    for (bool bMode : {true, false}) {
        SCOPED_TRACE(bMode ? "roll call" : "team assistant");
        SetBeaconFormsEnabled(false);
        const std::vector<std::vector<std::string>> vecParsed = Play(bMode);
        TearDown();
        SetUp();
        const std::vector<std::vector<std::string>> vecTaken = Play(bMode);
        ASSERT_EQ(vecTaken.size(), vecParsed.size());
        for (size_t i = 0; i < vecTaken.size(); ++i) ASSERT_EQ(vecTaken[i], vecParsed[i]) << "frame " << i;
        // The tour is worth comparing: members came and went.
        EXPECT_GT(CountIn(vecTaken[20], ROLLCALL_STATE_PRESENT), 10);
        EXPECT_GT(CountIn(vecTaken[85], ROLLCALL_STATE_ABSENT), 2);
        EXPECT_GT(CountIn(vecTaken[100], ROLLCALL_STATE_PRESENT), 8);
        TearDown();
        SetUp();
    }
}

TEST_F(DetectionEntries, AListFromAnyoneElseIsParsedAndTheSameTextElsewhereReadsAlike) {
    LoadClassAndScan(true);
    for (int i = 0; i < 3; ++i) ObjCalls::BeaconReport(ReportOf(i, -50 - i, 1).c_str());
    CCObjCalls::EventUpdate(0);  // the pump's list: members 101 to 103 near
    EXPECT_EQ(m_pModel->GetOnlineCount(), 3);
    const std::string strPumpList = CCObjCalls::Share()->GetLastResult();

    // Another sender's list names member 110 only, in capitals.
    At(kStartTime + 30);
    m_pModel->ReflashUpdate(0.5f);  // long past the level: everyone absent again
    ASSERT_EQ(m_pModel->GetOnlineCount(), 0);
    m_pModel->onIBeaconDetect(DetectionList({{BeaconOf(9), 1}}).c_str());
    EXPECT_EQ(m_pModel->GetClientById(110)->m_nState, ROLLCALL_STATE_PRESENT);
    EXPECT_EQ(m_pModel->GetOnlineCount(), 1);

    // A copy of the pump's list, in a buffer of the sender's own.
    const std::string strCopy = strPumpList;
    m_pModel->onIBeaconDetect(strCopy.c_str());
    EXPECT_EQ(m_pModel->GetOnlineCount(), 4);
    for (int nId : {101, 102, 103}) EXPECT_EQ(m_pModel->GetClientById(nId)->m_nLastNearTime, kStart + 30) << nId;

    // The pump's own list again, from its buffer: the same members, and none
    // the other list named is taken for near.
    At(kStartTime + 31);
    m_pModel->onIBeaconDetect(CCObjCalls::Share()->GetLastResult().c_str());
    for (int nId : {101, 102, 103}) EXPECT_EQ(m_pModel->GetClientById(nId)->m_nLastNearTime, kStart + 31) << nId;
    EXPECT_EQ(m_pModel->GetClientById(110)->m_nLastNearTime, kStart + 30);
}

}  // namespace
}  // namespace rolltest
