// The rules behind a roll call whose upload lost its answer, without a
// screen: when a server roll call is its exact copy, and the upload run that
// looks for that copy and drops the roll call only on the teacher's word, on
// a real store file with the answers handed in as the menu forwards them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "net/xnPostUrl.h"
#include "rollcall/RollCallTestSupport.h"
#include "rollcall/SentWithoutAnswer.h"
#include "screens/menu/MainMenuRules.h"
#include "screens/menu/MainMenuTest.h"
#include "screens/menu/ServerCopyCheck.h"
#include "screens/records/RecordModel.h"

using ::testing::ElementsAre;

namespace uitest {
namespace {
// ================================================================ the exact copy

struct Member {
    // Held as a number here, while the server's reply carries the same id as text.
    int nId;
    bool bPresent;
};

// Class and date are fixed, so two roll calls built here can differ only in time, place and
// members, the three things the cases below vary.
stOfflineRollCallDataList Waiting(const char* pszTime, const char* pszAddr, const std::vector<Member>& vecMembers) {
    stOfflineRollCallDataList rollCall;
    rollCall.m_nClassId = 12;
    rollCall.m_strDate = "2016-05-04";
    rollCall.m_strTime = pszTime;
    rollCall.m_strAddr = pszAddr;
    for (const Member& m : vecMembers) {
        auto pMember = std::make_unique<stOfflineRollCallData>();
        pMember->m_nId = m.nId;
        pMember->m_strName = "member " + std::to_string(m.nId);
        pMember->m_bPresent = m.bPresent;
        rollCall.m_vecMembers.push_back(std::move(pMember));
    }
    return rollCall;
}

// One roll call as the server lists it.
Json::Value ServerRollCall(const char* pszTime, const char* pszLocation, const std::vector<int>& vecAttend,
                           const std::vector<int>& vecNotAttend) {
    // Time and place go under checkin_info and the members under student_info, split by
    // attendance, so presence is told by the list an id stands in and not by a flag on the member.
    Json::Value rollCall(Json::objectValue);
    rollCall["checkin_info"]["checkin_time"] = pszTime;
    rollCall["checkin_info"]["location"] = pszLocation;
    rollCall["checkin_info"]["checkin_handler"] = "Chen Mei-ling";
    const auto members = [](const std::vector<int>& vecIds) {
        Json::Value list(Json::arrayValue);
        for (int nId : vecIds) {
            Json::Value member(Json::objectValue);
            member["student_id"] = std::to_string(nId);
            member["student_name"] = "member " + std::to_string(nId);
            member["gender"] = "1";
            list.append(member);
        }
        return list;
    };
    // An empty list leaves its key out altogether, and with both lists empty student_info is
    // missing too. The cases that pass {} therefore also check that a missing key reads as nobody
    // on that side.
    if (!vecAttend.empty()) rollCall["student_info"]["attend"] = members(vecAttend);
    if (!vecNotAttend.empty()) rollCall["student_info"]["notattend"] = members(vecNotAttend);
    return rollCall;
}

// The value starts as an array, so even no roll calls would give an empty list and not a JSON
// null.
std::string Reply(const std::vector<Json::Value>& vecRollCalls) {
    Json::Value reply(Json::arrayValue);
    for (const Json::Value& rollCall : vecRollCalls) reply.append(rollCall);
    return JsonUtil::WriteCompact(reply);
}

// One expected value serves two checks: the comparison of a single record and the search through a
// whole reply.
struct CopyCase {
    const char* pszName;
    Json::Value server;
    bool bCopy;
};

TEST(ServerCopy, OnlyTheSameMinutePlaceAndMembersMakeACopy) {
    const stOfflineRollCallDataList rollCall = Waiting("09:05", "Zoo gate", {{101, true}, {102, true}, {103, false}});
    // Each false row changes one thing from the first row. "another hour" keeps the 5 past, so
    // comparing only the minutes past the hour would wrongly match: 09:05 is minute 545 of the
    // day, 10:05 is 605. "another member" keeps two present and one absent, so comparing counts is
    // not enough either.
    const CopyCase kCases[] = {
        {"the same", ServerRollCall("09:05", "Zoo gate", {101, 102}, {103}), true},
        {"members in another order", ServerRollCall("09:05", "Zoo gate", {102, 101}, {103}), true},
        {"seconds and a date in front", ServerRollCall("2016-05-04 09:05:59", "Zoo gate", {101, 102}, {103}), true},
        {"another minute", ServerRollCall("09:06", "Zoo gate", {101, 102}, {103}), false},
        {"another hour", ServerRollCall("10:05", "Zoo gate", {101, 102}, {103}), false},
        {"another place", ServerRollCall("09:05", "Zoo gate 2", {101, 102}, {103}), false},
        {"one member the other way", ServerRollCall("09:05", "Zoo gate", {101, 102, 103}, {}), false},
        {"one member fewer", ServerRollCall("09:05", "Zoo gate", {101, 102}, {}), false},
        {"one member more", ServerRollCall("09:05", "Zoo gate", {101, 102}, {103, 104}), false},
        {"another member", ServerRollCall("09:05", "Zoo gate", {101, 105}, {103}), false},
        {"no time", ServerRollCall("", "Zoo gate", {101, 102}, {103}), false},
    };
    for (const CopyCase& c : kCases) {
        // The reply goes through the real reader first. The ASSERT has to come before records[0],
        // since a reply that was not read as a list would leave nothing to index.
        stRollcallDetailList records;
        ASSERT_EQ(ReadRollCalls(Reply({c.server}).c_str(), records), RECORD_REPLY_LIST) << c.pszName;
        EXPECT_EQ(IsServerCopy(rollCall, *records[0]), c.bCopy) << c.pszName;
        EXPECT_EQ(FindServerCopy(rollCall, Reply({c.server}).c_str()), c.bCopy ? SERVER_COPY_FOUND : SERVER_COPY_NONE)
            << c.pszName;
    }
}

TEST(ServerCopy, OneCopyAmongManyIsFoundAndAnUnreadableListIsNoAnswer) {
    const stOfflineRollCallDataList rollCall = Waiting("09:05", "Zoo gate", {{101, true}, {102, false}});
    // Same minute, place and ids as the waiting roll call; only member 102 is present instead of
    // absent. Placed on both sides of the copy below, it shows that the search neither stops at
    // the first near match nor lets a later one undo the find.
    const Json::Value other = ServerRollCall("09:05", "Zoo gate", {101, 102}, {});
    const Json::Value copy = ServerRollCall("09:05", "Zoo gate", {101}, {102});
    EXPECT_EQ(FindServerCopy(rollCall, Reply({other, copy, other}).c_str()), SERVER_COPY_FOUND);
    EXPECT_EQ(FindServerCopy(rollCall, Reply({other}).c_str()), SERVER_COPY_NONE);
    // An empty list is still an answer: the server has no copy. The replies below say nothing
    // either way, so they must not be taken for NONE, on which the run uploads.
    EXPECT_EQ(FindServerCopy(rollCall, "[]"), SERVER_COPY_NONE);
    // The cast gives the braced list one element type; a bare nullptr beside string literals would
    // not compile. The last reply is valid JSON but an object, not a list.
    for (const char* pszReply : {static_cast<const char*>(nullptr), "", "<html>502</html>",
                                 R"({"success":false,"error":"bad date"})"})
        EXPECT_EQ(FindServerCopy(rollCall, pszReply), SERVER_COPY_UNKNOWN) << (pszReply ? pszReply : "null");
}

TEST(ServerCopy, TheMinuteOfATimeText) {
    EXPECT_EQ(MinuteOfDay("09:05"), 9 * 60 + 5);
    EXPECT_EQ(MinuteOfDay("2016-05-04 23:59:30"), 23 * 60 + 59);
    // Midnight is a valid 0, which is why bad text gives -1 and callers can't test for zero.
    EXPECT_EQ(MinuteOfDay("00:00"), 0);
    // Unchecked arithmetic would turn "24:00" into 1440, past the last minute 1439, and "12:60"
    // into 780, the same as 13:00.
    for (const char* pszBad : {"", "9", "24:00", "12:60", "noon"}) EXPECT_EQ(MinuteOfDay(pszBad), -1) << pszBad;
}

// ================================================================ the upload run on its own

// The count and the question too.
class RecordingWaitingMenu : public RecordingMenu {
public:
    // Both overrides write to the same list as the base class, so a test can check their order
    // among the other menu calls. The text of the question is not recorded.
    void ShowWaitingCount(size_t nCount) override { m_vecCalls.push_back("count " + std::to_string(nCount)); }
    void AskSameRollCall(const std::string&) override { m_vecCalls.push_back("ask"); }
};

// The run over one roll call of class 12 waiting in the store.
class WaitingUploadRunTest : public UploadRunTest {
protected:
    void SetUp() override {
        UploadRunTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on one
        // waiting roll call.
        ASSERT_TRUE(OfflineManager::Share()->AddData(
            12, rolltest::Members({{101, rolltest::P}, {102, rolltest::P}, {103, rolltest::A}}), "gate"));
        // Copied out, because the tests still ask about the mark after the roll call has left the
        // store.
        m_strKey = OfflineManager::Share()->GetList()[0]->m_strKey;
    }
    // The action of the first request the run queued.
    std::string Queued() const {
        // With an empty queue there is no head to read, and "(none)" makes the failure message
        // plain.
        xnPostUrlData* pHead = Network::getInstance()->GetPostUrl()->GetCurData();
        return pHead ? pHead->m_strUrl.substr(pHead->m_strUrl.rfind('/') + 1) : "(none)";
    }
    std::string CopyReply() const {
        // The time is taken from the store because AddData was given none; a fixed one would not
        // match. Call this only while a roll call is waiting, as it reads the first entry.
        const stOfflineRollCallDataList& rollCall = *OfflineManager::Share()->GetList()[0];
        return Reply({ServerRollCall(rollCall.m_strTime.c_str(), "gate", {101, 102}, {103})});
    }
    RecordingWaitingMenu m_menu;
    // Declared after m_menu, whose address it takes, so the menu is built first and destroyed
    // last.
    OfflineUploader m_uploader{&m_menu};
    std::string m_strKey;
};

TEST_F(WaitingUploadRunTest, AMarkedRollCallIsLookedForAndDroppedOnlyOnTheTeachersWord) {
    // The mark is what makes the run read the server's list before sending; without it the upload
    // goes out at once, as the last test shows.
    ASSERT_TRUE(SentWithoutAnswer::Mark(m_strKey));
    m_uploader.Start();
    EXPECT_EQ(Queued(), "getTouristCheckInDetail") << "read first, nothing sent";
    m_uploader.OnSameAnswer(true);
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "no answer is taken before the question";
    m_uploader.OnServerRollCalls(CopyReply().c_str());
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading", "loaded", "ask"));
    EXPECT_TRUE(m_uploader.IsAsking());
    // A second matching reply while the question is open must not ask again.
    m_uploader.OnServerRollCalls(CopyReply().c_str());
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading", "loaded", "ask")) << "one question";

    // Yes means the server already has it: the roll call and its mark both go, and no upload is
    // queued.
    m_uploader.OnSameAnswer(true);
    EXPECT_THAT(m_menu.m_vecCalls,
                ElementsAre("loading", "loaded", "ask", "loading", "count 0", "loaded", "no button", "count 0"));
    EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
    EXPECT_FALSE(SentWithoutAnswer::IsMarked(m_strKey));
    EXPECT_EQ(Network::getInstance()->GetPostUrl()->GetRequestCount(), 1) << "only the read";
}

TEST_F(WaitingUploadRunTest, AnotherRollCallOrNoCopyIsSent) {
    for (bool bAsked : {true, false}) {
        SCOPED_TRACE(bAsked ? "the teacher says another" : "no copy on the server");
        // A fresh network starts the request count again, so each pass expects 2. The uploader is
        // kept, so the second pass also shows that a finished run can be started again.
        Network::Destroy();
        Network::Create();
        ASSERT_TRUE(SentWithoutAnswer::Mark(m_strKey));
        m_uploader.Start();
        m_uploader.OnServerRollCalls(bAsked ? CopyReply().c_str() : "[]");
        if (bAsked) m_uploader.OnSameAnswer(false);
        EXPECT_EQ(Network::getInstance()->GetPostUrl()->GetRequestCount(), 2) << "the read, then the upload";
        EXPECT_EQ(OfflineManager::Share()->GetCount(), 1u) << "until the server accepts it";
        // The reply is handed in with the request the store is waiting on; only this success
        // removes the roll call and its mark.
        m_uploader.OnReply(OfflineManager::Share()->GetUploadRequest(), R"({"success":true})");
        EXPECT_EQ(OfflineManager::Share()->GetCount(), 0u);
        EXPECT_FALSE(SentWithoutAnswer::IsMarked(m_strKey));
        // The pass has emptied the store, so the next one needs a new roll call, and its key must
        // be read again before it can be marked.
        ASSERT_TRUE(OfflineManager::Share()->AddData(12, rolltest::Members({{101, rolltest::P}}), "gate"));
        m_strKey = OfflineManager::Share()->GetList()[0]->m_strKey;
    }
}

TEST_F(WaitingUploadRunTest, AnUnmarkedRollCallIsSentAtOnce) {
    m_uploader.Start();
    EXPECT_EQ(Queued(), "submitTouristCheckIn");
    // The reply would match the waiting roll call, but this run never asked for the list, so it
    // must be ignored.
    m_uploader.OnServerRollCalls(CopyReply().c_str());
    EXPECT_THAT(m_menu.m_vecCalls, ElementsAre("loading")) << "records nobody asked for are no question";
}

}  // namespace
}  // namespace uitest
