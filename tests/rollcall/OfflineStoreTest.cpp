// The offline roll-call store on a real key-value store file: keys, the
// record layout, the index, loading past unreadable records, saving in one
// transaction, keys within one second, two teachers on one device, and the
// records screen's counts and details. KillLoopTest kills a process that saves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Utils.h"
#include "rollcall/RollCallTestSupport.h"

namespace rolltest {
namespace {

using ::testing::ElementsAre;

// Keys carry whole seconds, so the clock's start is cut to an integer once. Tests that advance the
// clock by n expect the record under kNow + n.
const int64_t kNow = static_cast<int64_t>(kStartTime);  // 2023-11-15 06:13:20 in Taipei

// Spells the key out by hand, so the manager's own key building is checked against an independent
// text: KeyAt(7, 12, 1700000000) gives "rollcallkey_7_12_1700000000". It also names rows of a user
// who is not logged in.
std::string KeyAt(int nUser, int nClass, int64_t nTime) {
    return "rollcallkey_" + std::to_string(nUser) + "_" + std::to_string(nClass) + "_" + std::to_string(nTime);
}

// The helpers look at two places that may differ: Keys and Addresses read the manager's list in
// memory, StoredIndex and Raw the text in the store. Tests of failing writes need both views.
class OfflineStoreTest : public RollCallTest {
protected:
    // Asks for the shared manager on each call, because Reopen makes a new one in the middle of a
    // test and a pointer kept from before would miss it.
    OfflineManager* Store() { return OfflineManager::Share(); }

    // The keys come in list order, which the tests compare with the order of saving.
    std::vector<std::string> Keys() const {
        std::vector<std::string> vecKeys;
        for (const auto& p : OfflineManager::Share()->GetList()) vecKeys.push_back(p->m_strKey);
        return vecKeys;
    }
    // Tests give each roll call a different address and use it as a label, so a list can be
    // checked without working out its keys.
    std::vector<std::string> Addresses() const {
        std::vector<std::string> vecAddrs;
        for (const auto& p : OfflineManager::Share()->GetList()) vecAddrs.push_back(p->m_strAddr);
        return vecAddrs;
    }
    // The index as stored, its keys in order; "null" for the literal null.
    std::vector<std::string> StoredIndex(int nUser = 7) const {
        // A missing row and an unreadable text each give one marker instead of an empty list. A
        // comparison with real keys then fails with a message that tells which of them it was.
        std::optional<std::string> text = Raw(std::to_string(nUser) + "_offline_data");
        if (!text) return {"(none)"};
        Json::Value index;
        if (!JsonUtil::Parse(*text, index)) return {"(not json)"};
        // Must come before the loop: going through a null value yields no elements, so "null"
        // would look the same as "[]".
        if (index.isNull()) return {"null"};
        std::vector<std::string> vecKeys;
        for (const Json::Value& key : index) vecKeys.push_back(JsonUtil::AsString(key));
        return vecKeys;
    }
    // A fresh manager reading the store, as after a new start of the application.
    void Reopen() {
        // The store itself is left alone, so Load finds what the test wrote before, including rows
        // written past the manager.
        OfflineManager::Create()->Load();
    }
    // One member present and one absent, so the record gets both an "on" and an "off" list.
    bool AddOne(int nClass, const std::string& strAddr) {
        return Store()->AddData(nClass, Members({{101, P, "Ann", 2}, {102, A, "Ben", 1}}), strAddr);
    }
    // The oldest goes up (queued, never sent): only then can it be finished.
    bool Upload() {
        // RomoteSaveNext returns false while there is no API client, so the client has to exist
        // first.
        Network::Create();
        return Store()->RomoteSaveNext();
    }
};

// ---------------------------------------------------------------- keys and layout

TEST_F(OfflineStoreTest, KeysCarryTheUserTheClassAndTheSecond) {
    // Without an argument GetKey names the user's index, with a class id a record of that class at
    // the present second.
    EXPECT_EQ(Store()->GetKey(), "7_offline_data");
    EXPECT_EQ(Store()->GetKey(12), "rollcallkey_7_12_1700000000");
    // Changing the account id alone changes the key, so the manager reads the user at each call
    // and keeps no copy of its own.
    GameData::Share()->m_nAccountUin = 8;
    EXPECT_EQ(Store()->GetKey(), "8_offline_data");
}

TEST_F(OfflineStoreTest, ARecordIsOneLineOfCompactJsonInMemberOrderAndTheIndexListsItsKey) {
    ASSERT_TRUE(Store()->AddData(
        12, Members({{101, P, "Ann", 2}, {102, A, "Ben", 1}, {103, N, "Cat", 2}, {104, P, "Dan", 1}}),
        "Zoo gate"));
    const std::string strKey = KeyAt(7, 12, kNow);
    // Compared byte for byte, with the object's names in alphabetical order and a line feed at the
    // end. 103 carries another mark than 102 but lands in "off" too: that list takes everybody who
    // is not present.
    EXPECT_EQ(Raw(strKey), std::string(R"({"addr":"Zoo gate","classid":12,"date":"2023-11-15",)"
                                       R"("off":[{"id":102,"name":"Ben","sex":1},{"id":103,"name":"Cat","sex":2}],)"
                                       R"("on":[{"id":101,"name":"Ann","sex":2},{"id":104,"name":"Dan","sex":1}],)"
                                       R"("time":"06:13"})"
                                       "\n"));
    EXPECT_EQ(Raw("7_offline_data"), "[\"" + strKey + "\"]\n");
}

TEST_F(OfflineStoreTest, WithNothingWaitingTheIndexIsTheLiteralNull) {
    // The literal null is reached in two ways: here by saving a list that never had an entry, and
    // at the end by finishing the last one waiting.
    ASSERT_TRUE(Store()->Save());
    EXPECT_EQ(Raw("7_offline_data"), "null\n");
    // Null has to load as an empty list that still takes new entries, which the next AddOne
    // proves.
    Reopen();
    EXPECT_EQ(Store()->GetCount(), 0u);
    ASSERT_TRUE(AddOne(12, "a"));
    ASSERT_TRUE(Upload());
    ASSERT_TRUE(Store()->FinishSaveFirst());
    EXPECT_EQ(Raw("7_offline_data"), "null\n");
}

TEST_F(OfflineStoreTest, EveryonePresentWritesNoOffAndNobodyPresentNoOnAndBothLoad) {
    ASSERT_TRUE(Store()->AddData(12, Members({{101, P, "Ann", 2}, {102, P, "Ben", 1}}), "all here"));
    // Without this minute the second record would take the next free second, kNow + 1, and the
    // look-up at kNow + 60 would find nothing.
    engine::Clock::advance(60);
    ASSERT_TRUE(Store()->AddData(12, Members({{101, A, "Ann", 2}, {102, N, "Ben", 1}}), "nobody"));
    Json::Value all, none;
    // A missing row becomes an empty text, which fails in Parse with a plain message instead of
    // reading an empty optional.
    ASSERT_TRUE(JsonUtil::Parse(Raw(KeyAt(7, 12, kNow)).value_or(""), all));
    ASSERT_TRUE(JsonUtil::Parse(Raw(KeyAt(7, 12, kNow + 60)).value_or(""), none));
    EXPECT_FALSE(all.isMember("off"));
    EXPECT_EQ(all["on"].size(), 2u);
    EXPECT_FALSE(none.isMember("on"));
    EXPECT_EQ(none["off"].size(), 2u);

    // The list left out of each record has to load as an empty one, not make the record
    // unreadable.
    Reopen();
    ASSERT_EQ(Store()->GetCount(), 2u);
    std::vector<int> vecPresent, vecAbsent;
    Store()->GetList()[0]->SplitIds(vecPresent, vecAbsent);
    EXPECT_THAT(vecPresent, ElementsAre(101, 102));
    EXPECT_TRUE(vecAbsent.empty());
    // vecAbsent was just found empty, so only the filled list needs clearing before both are used
    // again.
    vecPresent.clear();
    Store()->GetList()[1]->SplitIds(vecPresent, vecAbsent);
    EXPECT_TRUE(vecPresent.empty());
    EXPECT_THAT(vecAbsent, ElementsAre(101, 102));
}

TEST_F(OfflineStoreTest, ARecordLoadsBackPresentMembersFirstWithEveryField) {
    ASSERT_TRUE(Store()->AddData(12, Members({{101, A, "Ann", 2}, {102, P, "Ben", 1}, {103, P, "Cat", 0}}),
                                 "Zoo & Park 企鵝館"));
    Reopen();
    ASSERT_EQ(Store()->GetCount(), 1u);
    const stOfflineRollCallDataList& rollCall = *Store()->GetList()[0];
    EXPECT_EQ(rollCall.m_strKey, KeyAt(7, 12, kNow));
    EXPECT_EQ(rollCall.m_nClassId, 12);
    EXPECT_EQ(rollCall.m_strDate, "2023-11-15");
    EXPECT_EQ(rollCall.m_strTime, "06:13");
    EXPECT_EQ(rollCall.m_strAddr, "Zoo & Park 企鵝館");
    // Each member becomes one text of id, name, gender and a sign for presence, so "102Ben1+" is
    // member 102, Ben, gender 1, present.
    std::vector<std::string> vecMembers;
    for (const auto& m : rollCall.m_vecMembers)
        vecMembers.push_back(std::to_string(m->m_nId) + m->m_strName + std::to_string(m->m_nGender) +
                             (m->m_bPresent ? "+" : "-"));
    // Saved as 101, 102, 103 but loaded as 102, 103, 101: the record holds two lists and no common
    // order, so the present ones come first and each group keeps its own order.
    EXPECT_THAT(vecMembers, ElementsAre("102Ben1+", "103Cat0+", "101Ann2-"));
}

TEST_F(OfflineStoreTest, AwkwardTextsAreStoredSoThatTheyLoadAgain) {
    const std::string strQuoted = "say \"hi\"\\ \n\t end";
    // The bytes FF and FE cannot occur in UTF-8, and each is expected back as its own U+FFFD, the
    // bytes EF BF BD.
    const std::string strBroken = "x\xff\xfey";  // not UTF-8
    // The address is built with its length, 3 + 1 + 6 = 10 bytes. Without it the text would end at
    // the zero byte and only "nul" would be tested.
    ASSERT_TRUE(Store()->AddData(12, Members({{101, P, strQuoted.c_str(), 2}, {102, A, strBroken.c_str(), 1}}),
                                 std::string("nul\0inside", 10)));
    Reopen();
    ASSERT_EQ(Store()->GetCount(), 1u);
    const stOfflineRollCallDataList& rollCall = *Store()->GetList()[0];
    EXPECT_EQ(rollCall.m_vecMembers[0]->m_strName, strQuoted);
    // Bytes that are not UTF-8 come back as replacement characters, never as a record that fails.
    EXPECT_EQ(rollCall.m_vecMembers[1]->m_strName, "x\xEF\xBF\xBD\xEF\xBF\xBDy");
    EXPECT_EQ(rollCall.m_strAddr, std::string("nul\0inside", 10));
}

// ---------------------------------------------------------------- loading

TEST_F(OfflineStoreTest, LoadSkipsWhatCannotBeReadAndTheNextSaveDropsItFromTheIndex) {
    ASSERT_TRUE(AddOne(12, "first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "last"));
    // The two good keys go first and last in the index, so the second one loads only if reading
    // goes on past everything between them.
    const std::string strFirst = KeyAt(7, 12, kNow), strLast = KeyAt(7, 12, kNow + 1);
    sqliteDB* pDB = sqliteDB::Share();
    // Four rows that exist but give no record: no JSON, an object without a date, a date that is
    // null, and an array that merely contains the word.
    pDB->setStringForKey("rollcallkey_7_12_5", "not json");
    pDB->setStringForKey("rollcallkey_7_12_6", R"({"classid":12,"addr":"no date"})");
    pDB->setStringForKey("rollcallkey_7_12_7", R"({"classid":12,"date":null})");
    pDB->setStringForKey("rollcallkey_7_12_8", R"(["date"])");
    // Besides these rows the index names a key without a row, a number and an empty text. Of its
    // nine entries only the two good ones may load.
    pDB->setStringForKey("7_offline_data", "[\"" + strFirst +
                                               "\",\"rollcallkey_7_12_4\",\"rollcallkey_7_12_5\","
                                               "\"rollcallkey_7_12_6\",\"rollcallkey_7_12_7\",\"rollcallkey_7_12_8\","
                                               "5,\"\",\"" + strLast + "\"]");
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("first", "last"));
    // Save writes the index from the list in memory, so the seven entries that were skipped are
    // gone from it afterwards.
    ASSERT_TRUE(Store()->Save());
    EXPECT_THAT(StoredIndex(), ElementsAre(strFirst, strLast));
}

TEST_F(OfflineStoreTest, TheIndexIsReadUpToItsFirstNull) {
    ASSERT_TRUE(AddOne(12, "first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "after the null"));
    // Both rows are still stored and readable; the null alone keeps the second from loading. Other
    // wrong elements are skipped, but null ends the reading.
    sqliteDB::Share()->setStringForKey(
        "7_offline_data", "[\"" + KeyAt(7, 12, kNow) + "\",null,\"" + KeyAt(7, 12, kNow + 1) + "\"]");
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("first"));
}

TEST_F(OfflineStoreTest, AnIndexThatIsNoArrayGivesAnEmptyList) {
    ASSERT_TRUE(AddOne(12, "first"));
    // The third text is the very key of the stored record. It is still no list, so it must not be
    // taken for an index with one entry.
    for (const char* pszIndex : {"not json", "{\"0\":\"x\"}", "\"rollcallkey_7_12_1700000000\"", "7", "[]"}) {
        SCOPED_TRACE(pszIndex);
        sqliteDB::Share()->setStringForKey("7_offline_data", pszIndex);
        Reopen();
        EXPECT_EQ(Store()->GetCount(), 0u);
    }
}

TEST_F(OfflineStoreTest, AKeyNamedTwiceOrAnotherUsersKeyIsNotLoaded) {
    ASSERT_TRUE(AddOne(12, "mine"));
    GameData::Share()->m_nAccountUin = 8;
    ASSERT_TRUE(AddOne(12, "his"));
    GameData::Share()->m_nAccountUin = 7;
    // The other user's row really exists and is readable, so it is the user id in the key that
    // keeps it out, not a failing read.
    const std::string strMine = KeyAt(7, 12, kNow), strHis = KeyAt(8, 12, kNow);
    sqliteDB::Share()->setStringForKey("7_offline_data",
                                       "[\"" + strMine + "\",\"" + strHis + "\",\"" + strMine + "\"]");
    Reopen();
    EXPECT_THAT(Keys(), ElementsAre(strMine));
}

// ---------------------------------------------------------------- saving

TEST_F(OfflineStoreTest, RollCallsSavedWithinOneSecondTakeTheNextFreeSeconds) {
    ASSERT_TRUE(AddOne(12, "one"));
    ASSERT_TRUE(AddOne(12, "two"));
    // The class is part of the key, so class 13 starts at kNow again, while the three of class 12
    // take kNow, kNow + 1 and kNow + 2.
    ASSERT_TRUE(AddOne(13, "other class"));
    ASSERT_TRUE(AddOne(12, "three"));
    EXPECT_THAT(Keys(), ElementsAre(KeyAt(7, 12, kNow), KeyAt(7, 12, kNow + 1), KeyAt(7, 13, kNow),
                                    KeyAt(7, 12, kNow + 2)));
    // After loading, the order is that of the index, which is the order of saving and not that of
    // the keys.
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("one", "two", "other class", "three"));
    // The date and time texts are those of the saving, whatever second the key took.
    EXPECT_EQ(Store()->GetList()[3]->m_strTime, "06:13");
}

TEST_F(OfflineStoreTest, ARecordNoIndexNamesIsNotOverwritten) {
    // The row exists while the manager's list is empty, so a free second has to be looked for in
    // the store and not just in the list.
    sqliteDB::Share()->setStringForKey(KeyAt(7, 12, kNow).c_str(), "orphan");
    ASSERT_TRUE(AddOne(12, "new"));
    EXPECT_THAT(Keys(), ElementsAre(KeyAt(7, 12, kNow + 1)));
    EXPECT_EQ(Raw(KeyAt(7, 12, kNow)), "orphan");
}

TEST_F(OfflineStoreTest, AFailedIndexWriteTakesTheNewRecordBackWithIt) {
    ASSERT_TRUE(AddOne(12, "kept"));
    const std::optional<std::string> indexBefore = Raw("7_offline_data");
    // The hook answers false for the key whose write is to fail. The record's own write goes
    // through here, and only the index write after it fails.
    sqliteDB::SetWriteHook([](const char* pszKey) { return std::string(pszKey) != "7_offline_data"; });
    engine::Clock::advance(5);
    EXPECT_FALSE(AddOne(12, "lost write"));
    // The record was already written when the index failed. It is gone because both belong to one
    // transaction.
    EXPECT_EQ(Raw(KeyAt(7, 12, kNow + 5)), std::nullopt);
    EXPECT_EQ(Raw("7_offline_data"), indexBefore);
    // Nor kept in memory: the screen still holds that roll call, and a later
    // save must not store it beside the one the teacher submits again.
    EXPECT_EQ(Store()->GetCount(), 1u);
    // Takes the hook away, so the next save can succeed and would show a lost roll call that had
    // stayed in memory.
    sqliteDB::SetWriteHook(nullptr);
    ASSERT_TRUE(Store()->Save());
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("kept"));
}

TEST_F(OfflineStoreTest, AFailedRecordWriteLeavesTheIndexAsItWas) {
    ASSERT_TRUE(AddOne(12, "kept"));
    const std::string strKept = KeyAt(7, 12, kNow);
    const std::optional<std::string> recordBefore = Raw(strKept);
    // The refused key is that of the record already stored, not of the new one. Adding fails all
    // the same, so a save writes the earlier records again along with the new one.
    sqliteDB::SetWriteHook([&](const char* pszKey) { return std::string(pszKey) != strKept; });
    engine::Clock::advance(5);
    EXPECT_FALSE(AddOne(12, "not written"));
    EXPECT_THAT(StoredIndex(), ElementsAre(strKept));
    EXPECT_EQ(Raw(strKept), recordBefore);
    EXPECT_EQ(Raw(KeyAt(7, 12, kNow + 5)), std::nullopt);
}

TEST_F(OfflineStoreTest, SavingBeforeAnyLoadKeepsWhatIsStored) {
    ASSERT_TRUE(AddOne(12, "stored earlier"));
    // With the list still unread, a plain save of the memory would put null over the index. The
    // manager has to read the store before it writes.
    OfflineManager::Create();  // a new start: nothing loaded yet
    ASSERT_TRUE(Store()->Save());
    EXPECT_THAT(StoredIndex(), ElementsAre(KeyAt(7, 12, kNow)));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "added before the main menu loaded"));
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("stored earlier", "added before the main menu loaded"));
}

// ---------------------------------------------------------------- after an upload

TEST_F(OfflineStoreTest, FinishSaveFirstRemovesTheUploadedRecordWithTheIndex) {
    ASSERT_TRUE(AddOne(12, "first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "second"));
    ASSERT_TRUE(Upload());
    ASSERT_TRUE(Store()->FinishSaveFirst());
    EXPECT_THAT(StoredIndex(), ElementsAre(KeyAt(7, 12, kNow + 1)));
    // The default text tells a deleted row from one that is still there with an empty text.
    EXPECT_EQ(sqliteDB::Share()->getStringForKey(KeyAt(7, 12, kNow).c_str(), "<no row>"), "<no row>");
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("second"));
}

// Only the roll call that went up is finished, and only once: a success that
// answers no upload, or answers it a second time, drops nothing.
TEST_F(OfflineStoreTest, FinishSaveFirstDropsOnlyTheRollCallThatWentUpAndOnlyOnce) {
    ASSERT_TRUE(AddOne(12, "first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "second"));
    // 0 stands for no upload under way. FinishSaveFirst then returns false and leaves both waiting
    // roll calls alone.
    EXPECT_EQ(Store()->GetUploadRequest(), 0);
    EXPECT_FALSE(Store()->FinishSaveFirst()) << "nothing went up";
    EXPECT_THAT(Addresses(), ElementsAre("first", "second"));
    ASSERT_TRUE(Upload());
    EXPECT_GT(Store()->GetUploadRequest(), 0) << "the request that carries it";
    EXPECT_TRUE(Store()->FinishSaveFirst());
    // Going back to 0 is what makes the second answer find nothing to finish; otherwise "second"
    // would be dropped without having been sent.
    EXPECT_EQ(Store()->GetUploadRequest(), 0);
    EXPECT_FALSE(Store()->FinishSaveFirst()) << "its answer a second time";
    Reopen();
    EXPECT_THAT(Addresses(), ElementsAre("second"));
}

TEST_F(OfflineStoreTest, WhenTheSaveAfterAnUploadFailsTheRecordStaysUntilOneSucceeds) {
    ASSERT_TRUE(AddOne(12, "first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "second"));
    const std::string strFirst = KeyAt(7, 12, kNow);
    const std::optional<std::string> recordBefore = Raw(strFirst);
    ASSERT_TRUE(Upload());
    sqliteDB::SetWriteHook([](const char* pszKey) { return std::string(pszKey) != "7_offline_data"; });
    // Deleting the row and writing the index are one transaction, so the failing index write also
    // brings the deleted row back.
    EXPECT_FALSE(Store()->FinishSaveFirst());
    EXPECT_EQ(Raw(strFirst), recordBefore);
    EXPECT_THAT(StoredIndex(), ElementsAre(strFirst, KeyAt(7, 12, kNow + 1)));
    sqliteDB::SetWriteHook(nullptr);
    // A plain Save completes the removal without a second FinishSaveFirst: the manager still knows
    // that this row has to go.
    ASSERT_TRUE(Store()->Save());
    EXPECT_EQ(Raw(strFirst), std::nullopt);
    EXPECT_THAT(StoredIndex(), ElementsAre(KeyAt(7, 12, kNow + 1)));
}

// Finishing with nothing waiting drops nothing and still saves the empty index.
TEST_F(OfflineStoreTest, WithNothingWaitingThereIsNothingToUploadOrDropButTheIndexIsSaved) {
    Network::Create();
    // With an empty list nothing is sent and nothing is written either: the index row still does
    // not exist.
    EXPECT_FALSE(Store()->RomoteSaveNext());
    EXPECT_EQ(Raw("7_offline_data"), std::nullopt);
    // True although nothing went up. With roll calls waiting, the same call without an upload
    // returns false.
    EXPECT_TRUE(Store()->FinishSaveFirst());
    EXPECT_EQ(Raw("7_offline_data"), "null\n");
}

TEST_F(OfflineStoreTest, WithoutAnApiClientNoUploadStarts) {
    ASSERT_TRUE(AddOne(12, "waiting"));
    // Network::Create was not called. The attempt fails, and the roll call stays in the list for a
    // later one.
    EXPECT_FALSE(Store()->RomoteSaveNext());
    EXPECT_EQ(Store()->GetCount(), 1u);
}

// The 23:59 example: the upload carries the saving day and minute, zero seconds.
TEST_F(OfflineStoreTest, ARollCallSavedAt2359IsSentWithItsOwnDayAndMinute) {
    At(static_cast<double>(LocalTime(2016, 5, 4, 23, 59, 41)));
    ASSERT_TRUE(AddOne(12, "late"));
    // The clock moves on to the next morning before loading, so a time taken from the present
    // would show up as 5 May.
    At(static_cast<double>(LocalTime(2016, 5, 5, 8, 0, 0)));
    Reopen();
    ASSERT_EQ(Store()->GetCount(), 1u);
    EXPECT_EQ(Store()->GetList()[0]->m_strDate, "2016-05-04");
    EXPECT_EQ(Store()->GetList()[0]->m_strTime, "23:59");
    // Saved at 23:59:41 but sent as 23:59:00, since the record keeps hours and minutes only.
    EXPECT_EQ(Store()->GetList()[0]->GetUploadTime(), LocalTime(2016, 5, 4, 23, 59, 0));
}

// ---------------------------------------------------------------- two teachers

TEST_F(OfflineStoreTest, TwoTeachersOnOneDeviceNeverSeeEachOthersRollCalls) {
    ASSERT_TRUE(AddOne(12, "7 first"));
    engine::Clock::advance(1);
    ASSERT_TRUE(AddOne(12, "7 second"));
    // Teacher 8 logs in; even before the main menu loads, a save is his alone.
    GameData::Share()->m_nAccountUin = 8;
    // The manager still holds the list of teacher 7 at this point. It has to change to the list of
    // teacher 8 before adding, or the save would mix the two.
    ASSERT_TRUE(AddOne(13, "8 only"));
    EXPECT_THAT(Addresses(), ElementsAre("8 only"));
    EXPECT_THAT(StoredIndex(8), ElementsAre(KeyAt(8, 13, kNow + 1)));
    // The index of teacher 7 still names both records: saving for one user leaves the rows of the
    // other as they are.
    EXPECT_THAT(StoredIndex(7), ElementsAre(KeyAt(7, 12, kNow), KeyAt(7, 12, kNow + 1)));
    stClassRollCallStatList stats;
    Store()->GetClassRollCallStatData("2023-11-15", stats);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0]->m_nClassId, 13);

    GameData::Share()->m_nAccountUin = 7;
    Store()->Load();
    EXPECT_THAT(Addresses(), ElementsAre("7 first", "7 second"));
    // Asking without a Load also answers for whoever is logged in.
    GameData::Share()->m_nAccountUin = 8;
    stClassRollCallStatList stats8;
    // No Load comes between the change of user and this call, so the list has to follow the
    // account by itself here too.
    Store()->GetClassRollCallStatData("2023-11-15", stats8);
    ASSERT_EQ(stats8.size(), 1u);
    EXPECT_EQ(stats8[0]->m_nCount, 1);
}

TEST_F(OfflineStoreTest, AnUploadOfOneTeacherIsNeverFinishedOnAnotherTeachersList) {
    Network::Create();  // the request is queued and never stepped
    ASSERT_TRUE(AddOne(12, "7 waiting"));
    GameData::Share()->m_nAccountUin = 8;
    ASSERT_TRUE(AddOne(13, "8 waiting"));
    GameData::Share()->m_nAccountUin = 7;
    ASSERT_TRUE(Store()->RomoteSaveNext());  // 7's roll call goes up...
    GameData::Share()->m_nAccountUin = 8;    // ...and 8 has logged in when the answer comes
    // Both lists have a roll call at the front, so without a check of the user this answer would
    // drop the one of teacher 8, which was never sent.
    EXPECT_FALSE(Store()->FinishSaveFirst());
    EXPECT_THAT(StoredIndex(8), ElementsAre(KeyAt(8, 13, kNow)));
    EXPECT_THAT(StoredIndex(7), ElementsAre(KeyAt(7, 12, kNow)));
}

// ---------------------------------------------------------------- the records screen

TEST_F(OfflineStoreTest, CountsPerClassMergeIntoTheServersCounts) {
    At(static_cast<double>(LocalTime(2016, 5, 4, 9, 5, 0)));
    ASSERT_TRUE(AddOne(12, "a"));
    ASSERT_TRUE(AddOne(13, "b"));
    ASSERT_TRUE(AddOne(12, "c"));
    At(static_cast<double>(LocalTime(2016, 5, 5, 9, 5, 0)));
    ASSERT_TRUE(AddOne(12, "another day"));
    stClassRollCallStatList out;
    // The list already holds the server's entry for class 12 with a count of 3. The two roll calls
    // of that day make it 5, and the one of the next day is left out.
    auto pServer = std::make_unique<stClassRollCallStatData>();
    pServer->m_nClassId = 12;
    pServer->m_strClassName = "六年甲班";
    pServer->m_nCount = 3;
    out.push_back(std::move(pServer));
    Store()->GetClassRollCallStatData("2016-05-04", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->m_nClassId, 12);
    EXPECT_EQ(out[0]->m_strClassName, "六年甲班");
    EXPECT_EQ(out[0]->m_nCount, 5);
    EXPECT_EQ(out[1]->m_nClassId, 13);
    // A record stores the class id but no class name, so the new entry carries the teacher's name,
    // the same text the details below expect as the handler.
    EXPECT_EQ(out[1]->m_strClassName, "Chen Mei-ling");
    EXPECT_EQ(out[1]->m_nCount, 1);
    stClassRollCallStatList none;
    // The same day written without leading zeros finds nothing, because dates are compared as
    // texts.
    Store()->GetClassRollCallStatData("2016-5-4", none);  // dates match exactly
    EXPECT_TRUE(none.empty());
}

TEST_F(OfflineStoreTest, DetailsOfAClassOnADateCarryTheStoresOriginAndTheTeachersName) {
    At(static_cast<double>(LocalTime(2016, 5, 4, 9, 5, 0)));
    ASSERT_TRUE(Store()->AddData(12, Members({{101, P, "Ann", 2}, {102, A, "Ben", 1}, {103, N, "Cat", 2}}),
                                 "Zoo gate"));
    // Same day but another class: it has to be left out, so two of the three saved roll calls come
    // back.
    ASSERT_TRUE(AddOne(13, "other class"));
    At(static_cast<double>(LocalTime(2016, 5, 4, 11, 30, 0)));
    ASSERT_TRUE(Store()->AddData(12, Members({{101, P, "Ann", 2}, {102, P, "Ben", 1}, {103, P, "Cat", 2}}),
                                 "Penguins"));
    stRollcallDetailList out;
    Store()->GetClassRollCallData("2016-05-04", 12, out);
    ASSERT_EQ(out.size(), 2u);
    const stRollcallDetailData& first = *out[0];
    EXPECT_EQ(first.m_nId, 0);
    EXPECT_EQ(first.m_strHandler, "Chen Mei-ling");
    EXPECT_EQ(first.m_strTime, "09:05");
    EXPECT_EQ(first.m_strLocation, "Zoo gate");
    // Present members over all members: 101 is present, 102 and 103 are not, which gives 1/3.
    EXPECT_EQ(first.m_strResult, "1/3");
    ASSERT_EQ(first.m_vecPresent.size(), 1u);
    EXPECT_EQ(first.m_vecPresent[0]->m_nId, 101);
    EXPECT_EQ(first.m_vecPresent[0]->m_strName, "Ann");
    EXPECT_EQ(first.m_vecPresent[0]->m_nGender, 2);
    ASSERT_EQ(first.m_vecAbsent.size(), 2u);
    EXPECT_EQ(first.m_vecAbsent[0]->m_nId, 102);
    EXPECT_EQ(first.m_vecAbsent[1]->m_nId, 103);
    EXPECT_EQ(out[1]->m_strTime, "11:30");
    EXPECT_EQ(out[1]->m_strResult, "3/3");
    EXPECT_TRUE(out[1]->m_vecAbsent.empty());
}

}  // namespace
}  // namespace rolltest
