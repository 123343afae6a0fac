// The marks of roll calls whose upload went out without an answer, on a real
// key-value store file: kept across a restart, one key per user, gone from
// the store with the last mark, and the oldest roll call dropped unsent once
// the teacher says the server holds it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "rollcall/RollCallTestSupport.h"
#include "rollcall/SentWithoutAnswer.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SentWithoutAnswerTest : public RollCallTest {
protected:
    // A new store object on the same file, as after a new start.
    void Restart() {
        // Both objects have to go, or the new manager would read through the old store. GameData
        // is left alone, so the account is still 7 and the same keys are looked up.
        OfflineManager::Destroy();
        sqliteDB::Destroy();
        OfflineManager::Share()->Load();
    }
    std::string AddOne(const std::string& strAddr) {
        // EXPECT_TRUE and not ASSERT_TRUE, since gtest's fatal assertions can only be used in
        // functions returning void.
        EXPECT_TRUE(OfflineManager::Share()->AddData(12, Members({{101, P}, {102, A}}), strAddr));
        // A new roll call is appended at the end of the list, so the last entry is the one just
        // added.
        return OfflineManager::Share()->GetList().back()->m_strKey;
    }
};

TEST_F(SentWithoutAnswerTest, AMarkIsKeptUnderItsOwnKeyAcrossARestart) {
    const std::string strFirst = AddOne("gate");
    At(kStartTime + 60);
    const std::string strSecond = AddOne("hall");
    // The second roll call is marked and not the first, so code that merely marks the oldest one
    // would fail here.
    ASSERT_TRUE(SentWithoutAnswer::Mark(strSecond));
    ASSERT_TRUE(SentWithoutAnswer::Mark(strSecond)) << "marking twice keeps one mark";
    // Comparing the whole stored text, its final newline included, shows a double mark as a second
    // array element.
    EXPECT_EQ(Raw("7_offline_unanswered"), "[\"" + strSecond + "\"]\n");
    Restart();
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strSecond));
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strFirst));
    EXPECT_THAT(SentWithoutAnswer::GetMarked(), ElementsAre(strSecond));
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 2u) << "the roll calls themselves are untouched";
}

TEST_F(SentWithoutAnswerTest, TheLastUnmarkTakesTheKeyAwayAndUnmarkingNothingWritesNothing) {
    // The roll call exists but has no mark, so the Unmark that follows has nothing to take away
    // and must not leave an empty array in the store.
    const std::string strKey = AddOne("gate");
    SentWithoutAnswer::Unmark(strKey);
    EXPECT_EQ(Raw("7_offline_unanswered"), std::nullopt) << "never marked: nothing written";
    ASSERT_TRUE(SentWithoutAnswer::Mark(strKey));
    // No roll call with this key was added: marks are plain keys, not checked against the offline
    // list. It keeps the array from running empty at the next Unmark.
    ASSERT_TRUE(SentWithoutAnswer::Mark("rollcallkey_7_12_1"));
    SentWithoutAnswer::Unmark(strKey);
    EXPECT_THAT(SentWithoutAnswer::GetMarked(), ElementsAre("rollcallkey_7_12_1"));
    SentWithoutAnswer::Unmark("rollcallkey_7_12_1");
    // No row at all is expected here, which differs from a row holding "[]".
    EXPECT_EQ(Raw("7_offline_unanswered"), std::nullopt);
    EXPECT_THAT(SentWithoutAnswer::GetMarked(), IsEmpty());
}

TEST_F(SentWithoutAnswerTest, EachTeacherHasMarksOfTheirOwn) {
    const std::string strKey = AddOne("gate");
    ASSERT_TRUE(SentWithoutAnswer::Mark(strKey));
    // Only the account changes, with no restart, so the key has to be worked out from the current
    // account at each call.
    GameData::Share()->m_nAccountUin = 8;
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(strKey));
    EXPECT_EQ(SentWithoutAnswer::GetKey(), "8_offline_unanswered");
    GameData::Share()->m_nAccountUin = 7;
    // The mark is found again, so looking as account 8 did not erase what account 7 had stored.
    EXPECT_TRUE(SentWithoutAnswer::IsMarked(strKey));
}

TEST_F(SentWithoutAnswerTest, AnUnreadableMarkTextMarksNothing) {
    // Written straight into the store, past Mark, because Mark would not produce such text.
    sqliteDB::Share()->setStringForKey("7_offline_unanswered", "{not json");
    EXPECT_THAT(SentWithoutAnswer::GetMarked(), IsEmpty());
    // This text does parse, but holds a number and a null: those two are skipped, and the strings
    // around them are kept in order.
    sqliteDB::Share()->setStringForKey("7_offline_unanswered", R"(["a",3,null,"b"])");
    EXPECT_THAT(SentWithoutAnswer::GetMarked(), ElementsAre("a", "b"));
}

TEST_F(SentWithoutAnswerTest, OnlyTheOldestRollCallNamedByItsKeyIsDroppedUnsent) {
    const std::string strFirst = AddOne("gate");
    At(kStartTime + 60);
    const std::string strSecond = AddOne("hall");
    // The key acts as a guard: DropFirst removes the head of the list only if the head has this
    // key, so a stale key cannot drop another roll call.
    EXPECT_FALSE(OfflineManager::Share()->DropFirst(strSecond)) << "not the oldest";
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 2u);
    ASSERT_TRUE(OfflineManager::Share()->DropFirst(strFirst));
    // Reloading from the file proves that the removal was stored and did not just happen in
    // memory.
    Restart();
    ASSERT_EQ(OfflineManager::Share()->GetCount(), 1u);
    EXPECT_EQ(OfflineManager::Share()->GetList()[0]->m_strKey, strSecond);
    EXPECT_EQ(Raw(strFirst), std::nullopt) << "its record leaves the store with it";
}

}  // namespace
}  // namespace rolltest
