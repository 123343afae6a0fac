// The key-value store on a real SQLite file.

#include <string>
#include <vector>

#include "core/CoreTestSupport.h"

namespace coretest {
namespace {

using StoreTest = CoreTest;

// Runs the shared sqliteDB store against a real database file. Typed setters keep their values as
// text in the table valDB, and the tests check them through the getters as well as through
// RawQuery and RawValue, which look at the file from outside the store. Destroy closes the store
// and the next Share opens it again, which shows what really reached the disk. The later tests
// group writes in a Batch, whose scope end commits or rolls back, with the commit count and a
// write hook making success and failure visible.
TEST_F(StoreTest, FreshInstallCreatesTheFileAndTableAndGivesDefaults) {
    ASSERT_FALSE(fs::exists(DbPath()));
    sqliteDB* pDB = sqliteDB::Share();
    ASSERT_TRUE(pDB->IsOpen());
    EXPECT_TRUE(fs::exists(DbPath()));
    // SQLite keeps the column list as it was typed, so even a change of spacing or case in the
    // create statement fails here.
    EXPECT_EQ(RawQuery(DbPath(), "select sql from sqlite_master where name='valDB'"),
              "CREATE TABLE valDB (val_name text primary key not null, val text not null)");
    EXPECT_EQ(pDB->getStringForKey("missing", "fallback"), "fallback");
    EXPECT_EQ(pDB->getIntegerForKey("missing", 42), 42);
    EXPECT_TRUE(pDB->getBoolForKey("missing", true));
    EXPECT_DOUBLE_EQ(pDB->getDoubleForKey("missing", 2.5), 2.5);
}

TEST_F(StoreTest, ValuesSurviveClosingAndOpeningAgain) {
    sqliteDB::Share()->setStringForKey("name", "first");
    sqliteDB::Share()->setIntegerForKey("count", 7);
    // Closing makes the reads below come from the file and not from the connection that wrote the
    // rows.
    sqliteDB::Destroy();
    // The second open finds the table: recreating it would fail or lose the rows.
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("name", "gone"), "first");
    EXPECT_EQ(sqliteDB::Share()->getIntegerForKey("count", 0), 7);
}

TEST_F(StoreTest, CreateKeepsTheFirstPath) {
    ASSERT_EQ(sqliteDB::Create((m_strDir + "first.db").c_str()), 1);
    // Also returns 1, although the second path is ignored, so the result does not tell whether the
    // path was taken.
    ASSERT_EQ(sqliteDB::Create((m_strDir + "second.db").c_str()), 1);
    sqliteDB::Share()->setStringForKey("k", "v");
    EXPECT_EQ(RawValue(m_strDir + "first.db", "k"), std::optional<std::string>("v"));
    EXPECT_FALSE(fs::exists(m_strDir + "second.db"));
}

TEST_F(StoreTest, AnotherValueUnderTheSameKeyReplacesTheRow) {
    sqliteDB::Share()->setStringForKey("key", "a");
    sqliteDB::Share()->setStringForKey("key", "b");
    EXPECT_EQ(RawQuery(DbPath(), "select count(*) from valDB"), "1");
    // The default equals the overwritten value here and differs in the next line: a stored row
    // wins either way.
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("key", "a"), "b");
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("key", "zzz"), "b");
}

TEST_F(StoreTest, AnEmptyTextIsATextButNoNumber) {
    sqliteDB::Share()->setStringForKey("empty", "");
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("empty", "default"), "");
    // Empty text counts as missing for numbers and flags and gives the default. Text that is not
    // empty but holds no number, such as "abc", reads as 0 instead.
    EXPECT_EQ(sqliteDB::Share()->getIntegerForKey("empty", 5), 5);
    EXPECT_TRUE(sqliteDB::Share()->getBoolForKey("empty", true));
    EXPECT_DOUBLE_EQ(sqliteDB::Share()->getDoubleForKey("empty", 1.5), 1.5);
}

TEST_F(StoreTest, ARemovedKeyHasNoRowLeft) {
    sqliteDB::Share()->setStringForKey("gone", "value");
    sqliteDB::Share()->setStringForKey("kept", "value");
    sqliteDB::Share()->removeKey("gone");
    // Removing an unknown or null key must leave the other rows alone; the count below still finds
    // "kept".
    sqliteDB::Share()->removeKey("never stored");
    sqliteDB::Share()->removeKey(nullptr);
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("gone", "default"), "default");
    EXPECT_EQ(RawQuery(DbPath(), "select count(*) from valDB"), "1");
}

TEST_F(StoreTest, TypedSettersStoreTheirTexts) {
    sqliteDB* pDB = sqliteDB::Share();
    pDB->setIntegerForKey("int.zero", 0);
    pDB->setIntegerForKey("int.negative", -1);
    pDB->setIntegerForKey("int.large", 12345);
    pDB->setIntegerForKey("int.min", INT32_MIN);
    pDB->setBoolForKey("bool.true", true);
    pDB->setBoolForKey("bool.false", false);
    // Doubles are stored with six significant digits and no trailing zeros: 100.0 becomes "100",
    // and 1234567.0 is rounded to "1.23457e+06".
    pDB->setDoubleForKey("double.half", 0.5);
    pDB->setDoubleForKey("double.hundred", 100.0);
    pDB->setDoubleForKey("double.million", 1234567.0);
    pDB->setDoubleForKey("double.small", 0.000012345678);
    const struct {
        const char* pszKey;
        const char* pszStored;
    } kCases[] = {
        {"int.zero", "0"},           {"int.negative", "-1"},         {"int.large", "12345"},
        {"int.min", "-2147483648"},  {"bool.true", "1"},             {"bool.false", "0"},
        {"double.half", "0.5"},      {"double.hundred", "100"},      {"double.million", "1.23457e+06"},
        {"double.small", "1.23457e-05"},
    };
    // Reads the rows directly, so a mistake in a setter cannot be hidden by a matching one in its
    // getter.
    for (const auto& c : kCases)
        EXPECT_EQ(RawValue(DbPath(), c.pszKey), std::optional<std::string>(c.pszStored)) << c.pszKey;
}

TEST_F(StoreTest, IntegersReadTheLeadingNumberWithItsBase) {
    // The prefix picks the base: "0x10" is hexadecimal 16, "010" octal 8. Reading stops at the
    // first character that does not fit, so "12abc" gives 12 and a bare "0x" gives 0. 4294967297
    // is 2^32 + 1, and its low 32 bits are 1; clamping would give 2147483647.
    const struct {
        const char* pszStored;
        int nRead;
    } kCases[] = {
        {"-1", -1},     {"0x10", 16},   {"010", 8},      {"12abc", 12},     {"abc", 0},
        {" 7", 7},      {"+5", 5},      {"0x", 0},       {"2147483647", 2147483647},
        {"4294967297", 1},  // kept to 32 bits
    };
    for (const auto& c : kCases) {
        sqliteDB::Share()->setStringForKey("n", c.pszStored);
        // No case expects 99, so falling back to the default would show.
        EXPECT_EQ(sqliteDB::Share()->getIntegerForKey("n", 99), c.nRead) << c.pszStored;
    }
}

TEST_F(StoreTest, OnlyTheTextOneIsTrue) {
    // The text is compared, not its numeric value: "2" and "01" are false although neither is
    // zero.
    const struct {
        const char* pszStored;
        bool bRead;
    } kCases[] = {{"1", true}, {"0", false}, {"yes", false}, {"true", false}, {"2", false}, {"01", false}};
    for (const auto& c : kCases) {
        sqliteDB::Share()->setStringForKey("b", c.pszStored);
        // The default is the opposite of the expected result, so returning it fails the case.
        EXPECT_EQ(sqliteDB::Share()->getBoolForKey("b", !c.bRead), c.bRead) << c.pszStored;
    }
}

TEST_F(StoreTest, DoublesReadTheLeadingDecimalNumber) {
    // Leading space, sign and exponent are accepted, and trailing text is ignored: "2.5kg" gives
    // 2.5. Text without a number gives 0, not the default.
    const struct {
        const char* pszStored;
        double dRead;
    } kCases[] = {{"1.23457e+06", 1234570.0}, {"0.5", 0.5}, {"2.5kg", 2.5}, {"-3", -3.0},
                  {"+4.25", 4.25},            {"abc", 0.0}, {" 1e2", 100.0}};
    for (const auto& c : kCases) {
        sqliteDB::Share()->setStringForKey("d", c.pszStored);
        EXPECT_DOUBLE_EQ(sqliteDB::Share()->getDoubleForKey("d", 99.0), c.dRead) << c.pszStored;
    }
    // Six significant digits survive the round trip.
    sqliteDB::Share()->setDoubleForKey("d", 1234567.0);
    // The stored text "1.23457e+06" is worth 1234570, so a double need not come back equal to what
    // was set.
    EXPECT_DOUBLE_EQ(sqliteDB::Share()->getDoubleForKey("d", 0), 1234570.0);
}

TEST_F(StoreTest, AnyCharacterBelongsToKeysAndValues) {
    // Texts that would go wrong if they were pasted into a statement or used as a format: a quote
    // would end the literal, a semicolon the statement, and "%s%d" would be expanded.
    const std::vector<std::string> kTexts = {
        "it's",   "say \"hi\"", "a;b;c", "'); drop table valDB; --", "中文鍵值", "emoji 🙂", "line\nbreak", "%s%d",
    };
    for (const std::string& strText : kTexts) {
        // Each text serves once as a key and once as a value.
        sqliteDB::Share()->setStringForKey(strText.c_str(), "value of " + strText);
        sqliteDB::Share()->setStringForKey(("key of " + strText).c_str(), strText);
    }
    sqliteDB::Destroy();
    for (const std::string& strText : kTexts) {
        EXPECT_EQ(sqliteDB::Share()->getStringForKey(strText.c_str(), ""), "value of " + strText);
        EXPECT_EQ(sqliteDB::Share()->getStringForKey(("key of " + strText).c_str(), ""), strText);
    }
    // Eight texts with two rows each make 16; a lost or merged key would lower the count.
    EXPECT_EQ(RawQuery(DbPath(), "select count(*) from valDB"), std::to_string(2 * kTexts.size()));
}

TEST_F(StoreTest, NullKeysAndValuesDoNothing) {
    sqliteDB* pDB = sqliteDB::Share();
    pDB->setStringForKey(nullptr, "v");
    // The cast picks the overload for C strings, as values can also be std::string. A null value
    // stores no row, unlike an empty text.
    pDB->setStringForKey("k", static_cast<const char*>(nullptr));
    pDB->setIntegerForKey(nullptr, 3);
    EXPECT_EQ(RawQuery(DbPath(), "select count(*) from valDB"), "0");
    EXPECT_EQ(pDB->getStringForKey(nullptr, "default"), "default");
    EXPECT_EQ(pDB->getIntegerForKey(nullptr, 4), 4);
}

// Each writes, then reads through a store that could not open.
void ExpectInert(sqliteDB* pDB) {
    EXPECT_FALSE(pDB->IsOpen());
    pDB->setStringForKey("k", "v");
    pDB->setIntegerForKey("n", 5);
    {
        // A batch on a store that is not open must do no harm and report that it is not good.
        sqliteDB::Batch batch(pDB);
        pDB->setBoolForKey("b", true);
        EXPECT_FALSE(batch.IsGood());
    }
    // Getting the default shows that the writes above were dropped, not kept in memory.
    EXPECT_EQ(pDB->getStringForKey("k", "default"), "default");
    EXPECT_EQ(pDB->getIntegerForKey("n", 9), 9);
    EXPECT_FALSE(pDB->getBoolForKey("b", false));
}

TEST_F(StoreTest, AFileThatIsNoDatabaseLeavesTheStoreInertAndUntouched) {
    const std::string strJunk = "this is not an SQLite database, just text\n";
    WriteText(DbPath(), strJunk);
    // SQLite reads the file header only on first use, not when opening, so the store must touch
    // the database before it can report itself as open.
    ExpectInert(sqliteDB::Share());
    // The foreign file keeps its content; it is not replaced by a new database.
    EXPECT_EQ(ReadText(DbPath()), strJunk);
}

TEST_F(StoreTest, ADirectoryThatCannotHoldTheFileLeavesTheStoreInert) {
    // A plain file where the directory should be: no user, root included, can create the database there.
    WriteText(m_strDir + "not-a-directory", "x");
    sqliteDB::Create((m_strDir + "not-a-directory/UserData.db").c_str());
    ExpectInert(sqliteDB::Share());
}

// ---- batches

class BatchTest : public CoreTest {
protected:
    // Commits two rows beforehand, so a rollback has old values to return to.
    void SetUp() override {
        CoreTest::SetUp();
        sqliteDB::Share()->setStringForKey("a", "old a");
        sqliteDB::Share()->setStringForKey("b", "old b");
    }
    std::string Stored(const char* pszKey) { return RawValue(DbPath(), pszKey).value_or("<none>"); }
};

TEST_F(BatchTest, WritesAreCommittedTogetherWhenTheScopeEnds) {
    // Counts are compared as differences, because the writes in SetUp have already been committed.
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    {
        // The commit happens when this object is destroyed, so the checks for committed values
        // have to stand after the closing brace.
        sqliteDB::Batch batch;
        sqliteDB::Share()->setStringForKey("a", "new a");
        sqliteDB::Share()->setStringForKey("b", "new b");
        // Another connection sees only what is committed.
        EXPECT_EQ(Stored("a"), "old a");
        // The store sees its own pending write, while the outside reader still gets the old value.
        EXPECT_EQ(sqliteDB::Share()->getStringForKey("a", ""), "new a");
        EXPECT_TRUE(batch.IsGood());
    }
    EXPECT_EQ(Stored("a"), "new a");
    EXPECT_EQ(Stored("b"), "new b");
    EXPECT_EQ(sqliteDB::Share()->GetCommitCount(), nCommits + 1);
}

TEST_F(BatchTest, WritesOutsideABatchCommitOneByOne) {
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    sqliteDB::Share()->setStringForKey("a", "1");
    sqliteDB::Share()->setStringForKey("b", "2");
    // Without a batch each write is a transaction of its own, so two writes add two commits.
    EXPECT_EQ(sqliteDB::Share()->GetCommitCount(), nCommits + 2);
}

TEST_F(BatchTest, AnInnerScopeJoinsTheOuterOne) {
    const long nCommits = sqliteDB::Share()->GetCommitCount();
    {
        sqliteDB::Batch outer;
        {
            // SQLite refuses a BEGIN inside an open transaction, so the inner scope has to share
            // the outer one.
            sqliteDB::Batch inner;
            sqliteDB::Share()->setStringForKey("a", "new a");
        }
        EXPECT_EQ(Stored("a"), "old a");  // the inner end commits nothing
        sqliteDB::Share()->setStringForKey("b", "new b");
    }
    EXPECT_EQ(Stored("a"), "new a");
    EXPECT_EQ(Stored("b"), "new b");
    EXPECT_EQ(sqliteDB::Share()->GetCommitCount(), nCommits + 1);
}

TEST_F(BatchTest, AnAbandonedScopeRollsEverythingBack) {
    {
        sqliteDB::Batch outer;
        sqliteDB::Share()->setStringForKey("a", "new a");
        {
            sqliteDB::Batch inner;
            sqliteDB::Share()->setStringForKey("b", "new b");
            // The transaction is shared, so giving up the inner scope condemns the outer one too,
            // including the write made before it.
            inner.Abandon();
        }
        EXPECT_FALSE(outer.IsGood());
        // A write after the abandonment must be dropped as well and not slip out as a commit of
        // its own.
        sqliteDB::Share()->setStringForKey("c", "dropped");
    }
    EXPECT_EQ(Stored("a"), "old a");
    EXPECT_EQ(Stored("b"), "old b");
    EXPECT_EQ(Stored("c"), "<none>");
    // The store itself must also be back at the old value, not only the file.
    EXPECT_EQ(sqliteDB::Share()->getStringForKey("a", ""), "old a");
}

TEST_F(BatchTest, AFailedWriteRollsTheBatchBackAndTheNextBatchWorks) {
    // The hook is asked with the key, and false makes that write fail. Here only "b" fails.
    sqliteDB::SetWriteHook([](const char* pszKey) { return std::string(pszKey) != "b"; });
    {
        sqliteDB::Batch batch;
        sqliteDB::Share()->setStringForKey("a", "new a");
        sqliteDB::Share()->setStringForKey("b", "new b");
        EXPECT_FALSE(batch.IsGood());
    }
    // The write to "a" had succeeded, but it is undone together with the failed one.
    EXPECT_EQ(Stored("a"), "old a");
    EXPECT_EQ(Stored("b"), "old b");

    sqliteDB::SetWriteHook(nullptr);
    {
        // The failure ends with its batch: a new one starts good and commits again.
        sqliteDB::Batch batch;
        sqliteDB::Share()->setStringForKey("a", "newer a");
    }
    EXPECT_EQ(Stored("a"), "newer a");
}

TEST_F(BatchTest, AFailedWriteOutsideABatchLosesOnlyItself) {
    sqliteDB::SetWriteHook([](const char* pszKey) { return std::string(pszKey) != "b"; });
    sqliteDB::Share()->setStringForKey("a", "new a");
    sqliteDB::Share()->setStringForKey("b", "new b");
    // No batch ties the two writes together, so the failure of "b" leaves "a" committed.
    EXPECT_EQ(Stored("a"), "new a");
    EXPECT_EQ(Stored("b"), "old b");
}

}  // namespace
}  // namespace coretest
