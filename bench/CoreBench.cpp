// The application core's costs: saving the settings as one transaction
// against one commit per key, on a real database file, and the string-table
// lookup every visible text goes through.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"

namespace {

namespace fs = std::filesystem;

// A store of its own in a fresh directory below $TMPDIR (a real file system,
// so every commit pays its sync).
class ScratchStore {
public:
    // The writable path is set before the two singletons are dropped, so that the next Share() of
    // each starts afresh in the scratch directory and not with state left by an earlier benchmark.
    ScratchStore() {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-bench-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, hence the writable data(). If it fails,
        // m_strDir stays empty and IsUsable reports it.
        if (mkdtemp(strPattern.data())) m_strDir = strPattern + "/";
        engine::FileUtils::instance().setWritablePath(m_strDir);
        sqliteDB::Destroy();
        GameData::Destroy();
    }
    ~ScratchStore() {
        // The store goes first, so that its file is no longer in use when the directory is
        // removed.
        sqliteDB::Destroy();
        GameData::Destroy();
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, which would end
        // the program if they left a destructor.
        fs::remove_all(m_strDir, ignored);
    }
    // The directory is tested first, so that without one Share() is not called to open a store.
    bool IsUsable() const { return !m_strDir.empty() && sqliteDB::Share()->IsOpen(); }

private:
    std::string m_strDir;
};

// Gives both save benchmarks the same values, so their times differ by the commits and not by the
// data.
void FillSettings(GameData& data) {
    data.m_strAccountName = "teacher";
    data.m_strAccountEmail = "teacher@example.org";
    data.m_nAccountType = 7;
    data.m_nAccountUin = 123456;
    data.m_bAccountFlag = true;
}

void ReportCommits(benchmark::State& state, long nCommitsBefore) {
    // The commits made since nCommitsBefore, divided by the iterations: 1200 commits in 100
    // iterations give 12. Call it after the timing loop, when both numbers are final.
    state.counters["commits_per_save"] = benchmark::Counter(
        double(sqliteDB::Share()->GetCommitCount() - nCommitsBefore) / double(state.iterations()));
}

void BM_SaveSettingOneCommit(benchmark::State& state) {
    // Has to exist before GameData::Share() is called, and outlives the loop; its destructor drops
    // the GameData that the reference below points to.
    ScratchStore store;
    if (!store.IsUsable()) return state.SkipWithError("no writable scratch store");
    GameData& data = *GameData::Share();
    FillSettings(data);
    // Read after the store is open and the settings are filled, so commits made while opening do
    // not count as saves.
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    for (auto _ : state) data.SaveSetting();
    ReportCommits(state, nCommits);
}
BENCHMARK(BM_SaveSettingOneCommit)->Unit(benchmark::kMicrosecond);

// The same twelve keys as SaveSetting writes, each committed on its own.
void BM_SaveSettingTwelveCommits(benchmark::State& state) {
    ScratchStore store;
    if (!store.IsUsable()) return state.SkipWithError("no writable scratch store");
    GameData& data = *GameData::Share();
    FillSettings(data);
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    for (auto _ : state) {
        sqliteDB* pDB = sqliteDB::Share();
        // No transaction encloses these calls; that is the whole difference from the benchmark
        // above.
        pDB->setBoolForKey("mus_on", data.m_bMusOn);
        pDB->setBoolForKey("sfx_on", data.m_bSfxOn);
        pDB->setBoolForKey("qrl_on", data.m_bQrlOn);
        pDB->setIntegerForKey("deltaTime", data.m_nDeltaTime);
        pDB->setBoolForKey("account_first", data.m_bAccountFirst);
        pDB->setStringForKey("account_name", data.m_strAccountName);
        pDB->setStringForKey("account_login", "");
        pDB->setBoolForKey("account_flag", data.m_bAccountFlag);
        pDB->setStringForKey("account_email", data.m_strAccountEmail);
        pDB->setIntegerForKey("account_type", data.m_nAccountType);
        pDB->setIntegerForKey("account_uin", data.m_nAccountUin);
        pDB->setIntegerForKey("language", data.m_nLanguage);
    }
    ReportCommits(state, nCommits);
}
BENCHMARK(BM_SaveSettingTwelveCommits)->Unit(benchmark::kMicrosecond);

// A table the size of the shipped ones (a few hundred message keys).
std::string MakeTable(int nKeys) {
    std::string strTable = "; generated\n";
    // Entry 3 reads message_key_3="text number 3/nsecond line". The "/n" is a slash and an n
    // inside the value; only the newline after the closing quote ends the entry.
    for (int i = 0; i < nKeys; ++i)
        strTable += "message_key_" + std::to_string(i) + "=\"text number " + std::to_string(i) + "/nsecond line\"\n";
    return strTable;
}

void BM_StringTableLookup(benchmark::State& state) {
    constexpr int kKeys = 600;
    const std::string strTable = MakeTable(kKeys);
    std::unique_ptr<xnExtstrMini> pTable = xnExtstrMini::ImportFromMemory(strTable.data(), strTable.size());
    std::vector<std::string> vecKeys;
    // Every seventh key, from 0 to 595, makes 86 keys spread from the table's start to its end;
    // with the absent one the loop cycles through 87.
    for (int i = 0; i < kKeys; i += 7) vecKeys.push_back("message_key_" + std::to_string(i));
    vecKeys.push_back("absent_key");  // a miss costs the same walk
    size_t nNext = 0;
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a lookup whose result nobody reads.
        benchmark::DoNotOptimize(pTable->GetString(vecKeys[nNext].c_str()));
        // Wraps by comparison, which keeps a division out of the timed work: after index 86 comes
        // 0.
        nNext = nNext + 1 == vecKeys.size() ? 0 : nNext + 1;
    }
}
BENCHMARK(BM_StringTableLookup);

// The text is made once outside the loop. Each pass parses it into a new table and frees that
// table again, so the time covers both.
void BM_StringTableParse(benchmark::State& state) {
    const std::string strTable = MakeTable(600);
    for (auto _ : state)
        benchmark::DoNotOptimize(xnExtstrMini::ImportFromMemory(strTable.data(), strTable.size()));
    // Both factors are widened to 64 bits before multiplying, so long runs do not overflow. The
    // library turns the total into bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(strTable.size()));
}
BENCHMARK(BM_StringTableParse)->Unit(benchmark::kMicrosecond);

}  // namespace
