// A process killed with SIGKILL at random instants while it saves: a child
// runs an endless random mix of AddData, Save, FinishSaveFirst and SaveSetting
// on a real store file and reports every call that returned; the parent kills
// it at a random moment, opens the file as the next start would and checks
// that every confirmed roll call and setting is there, whole, with at most the
// call in flight besides, and that SQLite finds the file sound. The next round
// goes on from the file the kill left.
//
// QORTRAVEL_KILLS sets the number of kills (default 300); scripts/killtest N
// runs thousands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

constexpr int kUser = 7;
constexpr int kMembers = 12;
constexpr int kSecondsPerRound = 100000;  // every roll call of every round has a second of its own
constexpr int kLongestKillDelayMicros = 40000;

enum Op { ADD_DATA, SAVE, FINISH_SAVE_FIRST, SAVE_SETTING, OP_KINDS };
const char* const kOpNames[] = {"AddData", "Save", "FinishSaveFirst", "SaveSetting"};

int KillsWanted() {
    const char* pszKills = std::getenv("QORTRAVEL_KILLS");
    const int nKills = pszKills ? std::atoi(pszKills) : 300;
    return nKills > 0 ? nKills : 300;
}

// The calls of one round, the same in the child and the parent.
Op OpAt(int nRound, int i) {
    std::mt19937 random(static_cast<unsigned>(nRound) * 7919u + static_cast<unsigned>(i));
    // As many additions as removals: the list wanders but does not grow without end.
    static const Op kMix[] = {ADD_DATA, ADD_DATA, SAVE, FINISH_SAVE_FIRST, FINISH_SAVE_FIRST, SAVE_SETTING};
    return kMix[std::uniform_int_distribution<size_t>(0, std::size(kMix) - 1)(random)];
}

// What roll call (round, i) holds: its address names it, its members follow from it.
std::string AddressOf(int nRound, int i) { return "round " + std::to_string(nRound) + " call " + std::to_string(i); }
int PresentEvery(int nRound, int i) { return (nRound + i) % 4 + 2; }

RollCallClientList MembersOf(int nRound, int i) {
    RollCallClientList list;
    for (int nId = 1; nId <= kMembers; ++nId) {
        auto pClient = std::make_unique<RollCallClientData>(nId);
        pClient->m_strName = "member " + std::to_string(nId);
        pClient->m_nGender = nId % 2 + 1;
        pClient->m_nState = nId % PresentEvery(nRound, i) == 0 ? P : A;
        list.push_back(std::move(pClient));
    }
    return list;
}

// Settings version v: every saved setting follows from it.
void FillSettings(GameData& data, int nVersion) {
    data.m_nAccountUin = kUser;  // the roll calls' owner stays the same
    data.m_strAccountName = "teacher " + std::to_string(nVersion);
    data.m_strAccountEmail = std::to_string(nVersion) + "@school.example";
    data.m_nDeltaTime = nVersion;
    data.m_nAccountType = nVersion % 8;
    data.m_nLanguage = nVersion % 3;
    data.m_bMusOn = nVersion % 2 == 0;
}

bool HoldsSettings(const GameData& data, int nVersion) {
    return data.m_nAccountUin == kUser && data.m_strAccountName == "teacher " + std::to_string(nVersion) &&
           data.m_strAccountEmail == std::to_string(nVersion) + "@school.example" &&
           data.m_nDeltaTime == nVersion && data.m_nAccountType == nVersion % 8 &&
           data.m_nLanguage == nVersion % 3 && data.m_bMusOn == (nVersion % 2 == 0);
}

int SettingsVersion(int nRound, int i) { return nRound * kSecondsPerRound + i + 1; }

// What the store should hold: the waiting roll calls by address, oldest
// first, and the settings' version (0: none saved).
struct Expected {
    std::deque<std::string> listAddresses;
    int nSettings = 0;

    void Apply(int nRound, int i) {
        switch (OpAt(nRound, i)) {
            case ADD_DATA: listAddresses.push_back(AddressOf(nRound, i)); break;
            case FINISH_SAVE_FIRST:
                if (!listAddresses.empty()) listAddresses.pop_front();
                break;
            case SAVE_SETTING: nSettings = SettingsVersion(nRound, i); break;
            default: break;
        }
    }
    bool operator==(const Expected& other) const {
        return listAddresses == other.listAddresses && nSettings == other.nSettings;
    }
};

std::string Describe(const Expected& state) {
    std::string strText = "settings " + std::to_string(state.nSettings) + ", roll calls:";
    for (const std::string& strAddr : state.listAddresses) strText += " [" + strAddr + "]";
    return strText;
}

class KillLoop : public RollCallTest {
protected:
    [[noreturn]] void RunChild(int nRound, int nWriteFd) {
        engine::Clock::setManual(kStartTime + nRound * kSecondsPerRound);
        GameData::Share()->m_nAccountUin = kUser;
        OfflineManager::Create()->Load();
        Network::Create();  // what the uploads go out in
        int nReady = -1;
        if (write(nWriteFd, &nReady, sizeof(nReady)) != static_cast<ssize_t>(sizeof(nReady))) _exit(4);
        for (int i = 0;; ++i) {
            engine::Clock::setManual(kStartTime + nRound * kSecondsPerRound + i);
            switch (OpAt(nRound, i)) {
                case ADD_DATA:
                    if (!OfflineManager::Share()->AddData(12, MembersOf(nRound, i), AddressOf(nRound, i))) _exit(3);
                    break;
                case SAVE:
                    if (!OfflineManager::Share()->Save()) _exit(3);
                    break;
                case FINISH_SAVE_FIRST:
                    // Only an upload that went out is finished: it is queued
                    // first (nothing steps the queue; nothing waiting, nothing goes).
                    OfflineManager::Share()->RomoteSaveNext();
                    if (!OfflineManager::Share()->FinishSaveFirst()) _exit(3);
                    break;
                case SAVE_SETTING:
                    FillSettings(*GameData::Share(), SettingsVersion(nRound, i));
                    GameData::Share()->SaveSetting();
                    break;
                default: _exit(5);
            }
            if (write(nWriteFd, &i, sizeof(i)) != static_cast<ssize_t>(sizeof(i))) _exit(4);
        }
    }

    // Forks the child, kills it a random moment after it is ready, and
    // returns how many calls it confirmed.
    int RunAndKill(int nRound, int nDelayMicros) {
        ResetRollCallSingletons();  // no connection may cross the fork
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        const pid_t nPid = fork();
        if (nPid == 0) {
            close(fds[0]);
            RunChild(nRound, fds[1]);
        }
        close(fds[1]);
        int nReport = 0;
        int nConfirmed = 0;
        bool bKilled = false;
        while (read(fds[0], &nReport, sizeof(nReport)) == static_cast<ssize_t>(sizeof(nReport))) {
            if (nReport >= 0) nConfirmed = nReport + 1;
            if (bKilled) continue;  // reports already in the pipe still count
            usleep(static_cast<useconds_t>(nDelayMicros));
            kill(nPid, SIGKILL);
            bKilled = true;
        }
        close(fds[0]);
        int nStatus = 0;
        waitpid(nPid, &nStatus, 0);
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL)
            << "the child ended on its own with " << (WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1);
        return nConfirmed;
    }

    // The store as the next start reads it.
    Expected Found() {
        ResetRollCallSingletons();
        GameData::Share()->m_nAccountUin = kUser;
        GameData::Share()->LoadSetting();
        Expected found;
        found.nSettings = SettingsFound(*GameData::Share());
        OfflineManager::Create()->Load();
        for (const auto& pRollCall : OfflineManager::Share()->GetList()) {
            found.listAddresses.push_back(pRollCall->m_strAddr);
            ExpectWhole(*pRollCall);
        }
        // The index names exactly the records that load: nothing half written.
        Json::Value index;
        const std::optional<std::string> text = Raw(std::to_string(kUser) + "_offline_data");
        if (text && JsonUtil::Parse(*text, index) && index.isArray()) {
            EXPECT_EQ(index.size(), OfflineManager::Share()->GetCount());
        }
        return found;
    }

    // The version the loaded settings were saved from; -1 when they mix versions.
    static int SettingsFound(const GameData& data) {
        if (data.m_strAccountName.empty()) return 0;
        const int nVersion = str2int(data.m_strAccountName.substr(8).c_str());
        const bool bWhole = HoldsSettings(data, nVersion);
        return bWhole ? nVersion : -1;
    }

    // A loaded roll call holds exactly the members its address stands for.
    static void ExpectWhole(const stOfflineRollCallDataList& rollCall) {
        int nRound = -1, i = -1;
        ASSERT_EQ(std::sscanf(rollCall.m_strAddr.c_str(), "round %d call %d", &nRound, &i), 2) << rollCall.m_strAddr;
        ASSERT_EQ(rollCall.m_vecMembers.size(), static_cast<size_t>(kMembers)) << rollCall.m_strAddr;
        std::set<int> present;
        for (const auto& pMember : rollCall.m_vecMembers)
            if (pMember->m_bPresent) present.insert(pMember->m_nId);
        for (int nId = 1; nId <= kMembers; ++nId)
            EXPECT_EQ(present.count(nId), nId % PresentEvery(nRound, i) == 0 ? 1u : 0u) << rollCall.m_strAddr;
    }

    std::string IntegrityCheck() const {
        sqlite3* pDB = nullptr;
        std::string strResult = "cannot open";
        if (sqlite3_open_v2(DbPath().c_str(), &pDB, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            sqlite3_stmt* pStmt = nullptr;
            sqlite3_prepare_v2(pDB, "pragma integrity_check", -1, &pStmt, nullptr);
            if (sqlite3_step(pStmt) == SQLITE_ROW)
                strResult = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
            sqlite3_finalize(pStmt);
        }
        sqlite3_close_v2(pDB);
        return strResult;
    }
};

TEST_F(KillLoop, EveryConfirmedRollCallAndSettingSurvivesWholeAndTheFileStaysSound) {
    const int nKills = KillsWanted();
    std::mt19937 random(20240607);
    Expected state;  // what the previous rounds left
    int nHotJournals = 0;
    int aInFlight[OP_KINDS] = {};
    for (int nRound = 0; nRound < nKills; ++nRound) {
        SCOPED_TRACE("round " + std::to_string(nRound));
        const int nDelay = std::uniform_int_distribution<int>(0, kLongestKillDelayMicros)(random);
        const int nConfirmed = RunAndKill(nRound, nDelay);
        nHotJournals += fs::exists(DbPath() + "-journal") && fs::file_size(DbPath() + "-journal") > 0 ? 1 : 0;
        ++aInFlight[OpAt(nRound, nConfirmed)];

        Expected confirmed = state;
        for (int i = 0; i < nConfirmed; ++i) confirmed.Apply(nRound, i);
        Expected withOneMore = confirmed;
        withOneMore.Apply(nRound, nConfirmed);

        const Expected found = Found();  // rolls a hot journal back, as a start does
        ASSERT_TRUE(found == confirmed || found == withOneMore)
            << "found " << Describe(found) << "\nconfirmed " << Describe(confirmed) << "\nin flight "
            << kOpNames[OpAt(nRound, nConfirmed)];
        ASSERT_EQ(IntegrityCheck(), "ok");
        state = found;
        ResetRollCallSingletons();
    }
    // The kills must have caught calls halfway (their journal left behind),
    // and in every kind of call, or the rounds proved little.
    RecordProperty("kills", nKills);
    RecordProperty("hot_journals", nHotJournals);
    std::printf("%d kills, %d inside a transaction; in flight:", nKills, nHotJournals);
    for (int k = 0; k < OP_KINDS; ++k) std::printf(" %s %d", kOpNames[k], aInFlight[k]);
    std::printf("\n");
    EXPECT_GE(nHotJournals, nKills / 10) << "few kills landed inside a save";
    if (nKills >= 100) {
        for (int k = 0; k < OP_KINDS; ++k) EXPECT_GT(aInFlight[k], 0) << "no kill during " << kOpNames[k];
    }
}

}  // namespace
}  // namespace rolltest
