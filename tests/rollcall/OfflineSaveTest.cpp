// A save hands the store the record texts kept since each roll call was taken
// or loaded, and the store rewrites only the records that hold something
// else. After any sequence of operations the whole store is what rewriting
// every record in every save leaves, and every operation answers the same.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

const int64_t kNow = static_cast<int64_t>(kStartTime);

// Every row of the store file, key to value, and each key's row id (which
// tells a row left alone from one written again).
struct StoreRows {
    std::map<std::string, std::string> mapValues;
    std::map<std::string, long long> mapRowIds;
};

StoreRows ReadRows(const std::string& strDb) {
    StoreRows rows;
    sqlite3* pDB = nullptr;
    if (sqlite3_open_v2(strDb.c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDB, "select val_name, val, rowid from valDB", -1, &pStmt, nullptr);
        while (pStmt && sqlite3_step(pStmt) == SQLITE_ROW) {
            const std::string strKey(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)),
                                     static_cast<size_t>(sqlite3_column_bytes(pStmt, 0)));
            rows.mapValues[strKey] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 1)),
                                                 static_cast<size_t>(sqlite3_column_bytes(pStmt, 1)));
            rows.mapRowIds[strKey] = sqlite3_column_int64(pStmt, 2);
        }
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDB);
    return rows;
}

std::string KeyAt(int nUser, int nClass, int64_t nTime) {
    return "rollcallkey_" + std::to_string(nUser) + "_" + std::to_string(nClass) + "_" + std::to_string(nTime);
}

class OfflineSave : public RollCallTest {
protected:
    void TearDown() override {
        OfflineManager::SetRewriteEveryRecord(false);
        sqliteDB::SetWriteHook(nullptr);
        RollCallTest::TearDown();
    }

    OfflineManager* Store() { return OfflineManager::Share(); }
    // The oldest goes up (queued, never sent): only then can it be finished.
    bool Upload() {
        Network::Create();
        return Store()->RomoteSaveNext();
    }
    bool AddOne(int nClass, const std::string& strAddr, int nMembers = 3) {
        std::vector<Member> vecMembers;
        for (int i = 0; i < nMembers; ++i) vecMembers.push_back({100 + i, i % 2 ? A : P, "m\xc3\xa9mber " + std::to_string(i)});
        return Store()->AddData(nClass, Members(vecMembers), strAddr);
    }

    // What one step of the sequence left: its answer, the list, every row.
    struct Step {
        bool bAnswer;
        std::vector<std::string> vecKeys;
        std::map<std::string, std::string> mapRows;
        bool operator==(const Step& o) const {
            return bAnswer == o.bAnswer && vecKeys == o.vecKeys && mapRows == o.mapRows;
        }
    };

    // A teacher's days with the offline store: roll calls saved within one
    // second and across classes, a restart with a record that cannot be read
    // and one in an older form, an upload finished, a write that fails, a
    // record changed behind the store's back, and a second teacher.
    std::vector<Step> Play() {
        const std::vector<std::function<bool()>> vecOps = {
            [&] { return AddOne(12, "gate"); },
            [&] { return AddOne(12, "same second"); },
            [&] { return AddOne(13, "other class"); },
            [&] {
                sqliteDB* pDB = sqliteDB::Share();
                // An older form of the second record: members without "sex",
                // keys in another order; it loads, and saves in our form.
                pDB->setStringForKey(KeyAt(7, 12, kNow + 1).c_str(),
                                     R"({"time":"06:13","date":"2023-11-15","classid":12,"addr":"same second",)"
                                     R"("on":[{"name":"old","id":100}]})");
                pDB->setStringForKey("rollcallkey_7_12_5", "not json");
                pDB->setStringForKey("7_offline_data",
                                     "[\"" + KeyAt(7, 12, kNow) + "\",\"rollcallkey_7_12_5\",\"" +
                                         KeyAt(7, 12, kNow + 1) + "\",\"" + KeyAt(7, 13, kNow) + "\"]");
                OfflineManager::Create()->Load();
                return true;
            },
            [&] { return Store()->Save(); },
            [&] {
                engine::Clock::advance(60);
                return AddOne(12, "after the restart", 40);
            },
            [&] { return Upload() && Store()->FinishSaveFirst(); },
            [&] {
                // The first waiting record changed behind the store's back.
                sqliteDB::Share()->setStringForKey(KeyAt(7, 12, kNow + 1).c_str(), "{\"date\":\"tampered\"}");
                return Store()->Save();
            },
            [&] {
                const std::string strUnchanged = KeyAt(7, 13, kNow);
                sqliteDB::SetWriteHook([strUnchanged](const char* pszKey) { return strUnchanged != pszKey; });
                engine::Clock::advance(1);
                const bool bAnswer = AddOne(13, "not stored");
                sqliteDB::SetWriteHook(nullptr);
                return bAnswer;
            },
            [&] { return Store()->Save(); },
            [&] {
                GameData::Share()->m_nAccountUin = 8;
                return AddOne(12, "his");
            },
            [&] {
                GameData::Share()->m_nAccountUin = 7;
                return Upload() && Store()->FinishSaveFirst();
            },
            [&] {
                OfflineManager::Create();
                return Store()->Save();  // before any load: loads first
            },
        };
        std::vector<Step> vecSteps;
        for (const auto& fnOp : vecOps) {
            Step step{fnOp(), {}, ReadRows(DbPath()).mapValues};
            for (const auto& pRollCall : Store()->GetList()) step.vecKeys.push_back(pRollCall->m_strKey);
            vecSteps.push_back(step);
        }
        return vecSteps;
    }

    void Restart() {
        TearDown();
        SetUp();
    }
};

TEST_F(OfflineSave, TheStoreEndsAsIfEverySaveRewroteEveryRecord) {
    OfflineManager::SetRewriteEveryRecord(true);
    const std::vector<Step> vecRewritten = Play();
    Restart();
    const std::vector<Step> vecKept = Play();
    ASSERT_EQ(vecKept.size(), vecRewritten.size());
    for (size_t i = 0; i < vecKept.size(); ++i) {
        EXPECT_EQ(vecKept[i].bAnswer, vecRewritten[i].bAnswer) << "step " << i;
        EXPECT_EQ(vecKept[i].vecKeys, vecRewritten[i].vecKeys) << "step " << i;
        EXPECT_EQ(vecKept[i].mapRows, vecRewritten[i].mapRows) << "step " << i;
    }
    // The sequence is worth comparing: the older form and the tampered record
    // were rewritten, the failing write failed its save, two users wait.
    const std::string strSecond = KeyAt(7, 12, kNow + 1);
    EXPECT_EQ(vecKept[4].mapRows.at(strSecond).rfind(R"({"addr":"same second","classid":12,)", 0), 0u);
    EXPECT_EQ(vecKept[7].mapRows.at(strSecond).rfind(R"({"addr":"same second","classid":12,)", 0), 0u);
    EXPECT_FALSE(vecKept[8].bAnswer);
    EXPECT_TRUE(vecKept[9].bAnswer);
    EXPECT_EQ(vecKept.back().mapRows.count("8_offline_data"), 1u);
    EXPECT_EQ(vecKept.back().vecKeys.size(), 2u) << "the roll call the store refused is not kept";
}

TEST_F(OfflineSave, ASaveRewritesOnlyTheRecordsTheStoreDoesNotHoldAsTheyAre) {
    for (bool bRewriteAll : {false, true}) {
        SCOPED_TRACE(bRewriteAll ? "rewriting every record" : "keeping records");
        Restart();
        OfflineManager::SetRewriteEveryRecord(bRewriteAll);
        ASSERT_TRUE(AddOne(12, "first"));
        engine::Clock::advance(1);
        ASSERT_TRUE(AddOne(12, "second"));
        const StoreRows before = ReadRows(DbPath());
        engine::Clock::advance(1);
        ASSERT_TRUE(AddOne(12, "third"));
        const StoreRows after = ReadRows(DbPath());
        for (int64_t nSecond : {kNow, kNow + 1}) {
            const std::string strKey = KeyAt(7, 12, nSecond);
            EXPECT_EQ(after.mapValues.at(strKey), before.mapValues.at(strKey));
            EXPECT_EQ(after.mapRowIds.at(strKey) == before.mapRowIds.at(strKey), !bRewriteAll) << strKey;
        }
        EXPECT_EQ(after.mapValues.count(KeyAt(7, 12, kNow + 2)), 1u);
        EXPECT_NE(after.mapValues.at("7_offline_data"), before.mapValues.at("7_offline_data"));
    }
}

}  // namespace
}  // namespace rolltest
