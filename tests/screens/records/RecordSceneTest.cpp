// The attendance records as the teacher meets them: the class counts, roll
// calls and members of a date from the real stand-in school platform on
// loopback, merged with roll calls waiting in a real offline store, the
// cached replies used offline, the date box, the way between the three
// views and back, the alerts of unreadable replies, and the pictures. The
// rules (reading the replies, the merge, the views, the member grid) are
// held against tables first, without a screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <cmath>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/base/Clock.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/TableViewCell.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "net_support/StandInServer.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallTestSupport.h"
#include "screens/ServerScreenTest.h"
#include "screens/records/RecordModel.h"
#include "screens/records/RecordScene.h"
#include "support/TestFiles.h"
#include "widgets/CCAlert.h"
#include "widgets/Widgets.h"

using namespace engine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace uitest {
namespace {

namespace fs = std::filesystem;

// These two ids must agree with the player the screen runs as: CountsKey ends in them, and the
// opening test of the screen expects them in the request as user_id 7 and school_id 3.
constexpr int kTeacher = 7;  // teacher01, 陳美玲
constexpr int kSchool = 3;
constexpr const char* kTeacherName = "陳美玲";
constexpr const char* kSchoolName = "臺北市立星河國民小學";
constexpr const char* kCountsPath = "/api/api2/getTouristCheckInList";
constexpr const char* kDetailPath = "/api/api2/getTouristCheckInDetail";
// IsLoading looks for a direct child of the scene with this tag, and WaitForReply ends as soon as
// there is none. If the screen's loading page stood under another tag, each wait would return at
// once and the checks after it would run before the reply.
constexpr int kLoadingPageTag = 876654;

// Joins whole pieces, so a Chinese character of several UTF-8 bytes is not cut in the middle. With
// nTimes 0 the result is empty.
std::string Repeat(const std::string& strPiece, size_t nTimes) {
    std::string strText;
    for (size_t i = 0; i < nTimes; ++i) strText += strPiece;
    return strText;
}

// Quotes, an ampersand, an emoji and twenty Chinese characters.
const std::string kOddText = "他說\"好\" & 'ok' 🎒 " + Repeat("臺北市立星河國民小學", 2);
// Serves as class name, location, handler and member name. The rules and the model must keep it
// whole, while the labels show it shortened by ShownListText, so the tests compare the two forms
// in different places.
const std::string kHugeText = Repeat("長", 200000);  // 600 000 bytes

// The parts are joined without separators, date first, then school, then teacher: 2016-05-04 gives
// "tourist_checkin_list_2016-05-0437". It has to match the key the model writes byte for byte, or
// the cache checks would look at an entry that does not exist.
std::string CountsKey(const std::string& strDate) {
    return "tourist_checkin_list_" + strDate + std::to_string(kSchool) + std::to_string(kTeacher);
}
// For 2016-05-04 and class 12 this gives "tourist_checkin_detail_2016-05-0412". Unlike the key of
// the counts it holds neither school nor teacher.
std::string DetailKey(const std::string& strDate, int nClassId) {
    return "tourist_checkin_detail_" + strDate + std::to_string(nClassId);
}

// ---- replies as the server sends them

struct Member {
    // Id and gender are texts because the server sends its numbers as texts. The gender has a
    // default, so {"1", "Amy"} is enough where the avatar does not matter.
    std::string strId;
    std::string strName;
    std::string strGender = "1";
};

// The list starts as a JSON array and not as null, so an empty vector becomes [] in the reply.
// That is how a test can send a list without members, which is another case than a missing list.
Json::Value MembersJson(const std::vector<Member>& vecMembers) {
    Json::Value list(Json::arrayValue);
    for (const Member& m : vecMembers) {
        Json::Value member;
        member["student_id"] = m.strId;
        member["student_name"] = m.strName;
        member["gender"] = m.strGender;
        list.append(member);
    }
    return list;
}

// One roll call of a detail reply; without members lists no "student_info".
Json::Value RollCallJson(const std::string& strTime, const std::string& strLocation,
                         const std::optional<std::vector<Member>>& present = std::nullopt,
                         const std::optional<std::vector<Member>>& absent = std::nullopt) {
    // The value starts as null and turns into an object at the first key written. The result "x/y"
    // is a text of its own that matches no member count, so a test can see that it is passed on as
    // sent and not worked out again from the lists.
    Json::Value rollCall;
    rollCall["checkin_info"]["checkin_handler"] = kTeacherName;
    rollCall["checkin_info"]["checkin_time"] = strTime;
    rollCall["checkin_info"]["checkin_result"] = "x/y";
    rollCall["checkin_info"]["location"] = strLocation;
    // Writing "attend" or "notattend" creates "student_info" on the way. With one list given, the
    // other key is missing, and the reader must take that as no members.
    if (present) rollCall["student_info"]["attend"] = MembersJson(*present);
    if (absent) rollCall["student_info"]["notattend"] = MembersJson(*absent);
    return rollCall;
}

// Wraps the roll calls in the array a detail reply must be. A single roll call object without it
// would be read as RECORD_REPLY_NOT_ARRAY.
std::string ListOf(const std::vector<Json::Value>& vecValues) {
    Json::Value list(Json::arrayValue);
    for (const Json::Value& value : vecValues) list.append(value);
    return JsonUtil::WriteCompact(list);
}

// The ids run upwards from nFrom and the genders alternate, starting with 1: Generated(101, 5)
// gives 101 to 105 with the genders 1, 2, 1, 2, 1. The names hold the id, so lists from separate
// ranges, such as 101 and 201, share no name.
std::vector<Member> Generated(int nFrom, int nCount) {
    std::vector<Member> vecMembers;
    for (int i = 0; i < nCount; ++i)
        vecMembers.push_back({std::to_string(nFrom + i), "成員" + std::to_string(nFrom + i), i % 2 ? "2" : "1"});
    return vecMembers;
}


// ---- what the rules read, in a form a table can hold

std::string DescribeCounts(const stClassRollCallStatList& vecCounts) {
    // One "id:name:count;" for each class, in list order. An empty list gives an empty text, while
    // "0::0;" stands for a class that was added although none of its fields could be read; the
    // tables rely on that difference.
    std::string strText;
    for (const auto& p : vecCounts)
        strText += std::to_string(p->m_nClassId) + ":" + p->m_strClassName + ":" + std::to_string(p->m_nCount) + ";";
    return strText;
}

// One "id/name/gender," for each member, so "0//0," is a member that was kept although nothing in
// it could be read.
std::string DescribeMembers(const std::vector<std::unique_ptr<stRollcallUserInfo>>& vecMembers) {
    std::string strText;
    for (const auto& p : vecMembers)
        strText += std::to_string(p->m_nId) + "/" + p->m_strName + "/" + std::to_string(p->m_nGender) + ",";
    return strText;
}

// "origin handler time result location +present -absent" per roll call.
std::string DescribeRollCalls(const stRollcallDetailList& vecRollCalls) {
    // The leading number is m_nId, which is 1 for the roll calls read from a reply, with or
    // without a "checkin_id" in it, and 0 for those taken from the offline store. An element with
    // nothing readable therefore shows as "1|||||+|-;".
    std::string strText;
    for (const auto& p : vecRollCalls)
        strText += std::to_string(p->m_nId) + "|" + p->m_strHandler + "|" + p->m_strTime + "|" + p->m_strResult + "|" +
                   p->m_strLocation + "|+" + DescribeMembers(p->m_vecPresent) + "|-" + DescribeMembers(p->m_vecAbsent) +
                   ";";
    return strText;
}

// A count reply of one class, 12, with the name and a count of 1.
std::string OneClassCount(const std::string& strName) {
    // The reply goes through the JSON writer and not through a raw string, because kOddText holds
    // quotes that have to be escaped for the reply to stay readable.
    Json::Value list(Json::arrayValue);
    list[0u]["class_id"] = "12";
    list[0u]["class_name"] = strName;
    list[0u]["count"] = "1";
    return JsonUtil::WriteCompact(list);
}

// ================================================================ the rules

struct CountsCase {
    // The optional keeps two cases apart that a plain string would merge: no text at all, handed
    // over as a null pointer, and an empty text, which counts as a reply that is not JSON and
    // raises an alert.
    const char* pszName;
    std::optional<std::string> reply;  // none: the notification had no text
    RecordReply eReply;
    const char* pszMessageKey;  // null: no alert
    std::string strCounts;
};

// The outcome is settled in steps: no text gives no alert, text that does not parse gives
// offline_desc, JSON that is no array gives offline_desc2, and an array is a list even when empty.
// Inside a list the reading is lenient: a field of the wrong type becomes 0 or an empty text and
// its class stays, so "12abc" reads as 12, "0x1A" as 26 and "x" as 0. Only a null element stops
// the reading, and the classes before it are kept.
TEST(RecordReplies, EachCountReplyGivesItsCountsAndItsAlert) {
    const CountsCase kCases[] = {
        {"NoText", std::nullopt, RECORD_REPLY_NONE, nullptr, ""},
        {"EmptyAfterAFailedTransfer", "", RECORD_REPLY_NOT_JSON, "offline_desc", ""},
        {"HtmlErrorPage", "<html><body>502</body></html>", RECORD_REPLY_NOT_JSON, "offline_desc", ""},
        {"CutOff", R"([{"class_id":"12","count":"2")", RECORD_REPLY_NOT_JSON, "offline_desc", ""},
        {"ErrorObject", R"({"success":false,"error":"missing date"})", RECORD_REPLY_NOT_ARRAY, "offline_desc2", ""},
        {"Null", "null", RECORD_REPLY_NOT_ARRAY, "offline_desc2", ""},
        {"Text", R"("12")", RECORD_REPLY_NOT_ARRAY, "offline_desc2", ""},
        {"EmptyList", "[]", RECORD_REPLY_LIST, nullptr, ""},
        {"TheServersForm",
         R"([{"class_id":"12","class_name":"六年甲班","group_name":"六甲","count":"2"},)"
         R"({"class_id":"13","class_name":"Grade 5 Maple","count":"1"}])",
         RECORD_REPLY_LIST, nullptr, "12:六年甲班:2;13:Grade 5 Maple:1;"},
        {"NumbersReadAsTheirText", R"([{"class_id":12,"class_name":5,"count":3}])", RECORD_REPLY_LIST, nullptr,
         "12:5:3;"},
        {"MissingAndNullMembers", R"([{"class_name":"A"},{"class_id":null,"class_name":null,"count":null}])",
         RECORD_REPLY_LIST, nullptr, "0:A:0;0::0;"},
        {"WrongTypes", R"([{"class_id":{"id":"12"},"class_name":["A"],"count":true}])", RECORD_REPLY_LIST, nullptr,
         "0::0;"},
        {"TextsAsStr2IntReadsThem", R"([{"class_id":"12abc","count":"0x1A"},{"class_id":"x","count":"-1"}])",
         RECORD_REPLY_LIST, nullptr, "12::26;0::-1;"},
        {"ANullElementEndsTheList", R"([{"class_id":"12","count":"1"},null,{"class_id":"14","count":"1"}])",
         RECORD_REPLY_LIST, nullptr, "12::1;"},
        {"ElementsThatAreNoObjects", R"([3,"x",[1],{"class_id":"14","count":"1"}])", RECORD_REPLY_LIST, nullptr,
         "0::0;0::0;0::0;14::1;"},
        {"OddNamesIntact", OneClassCount(kOddText), RECORD_REPLY_LIST, nullptr, "12:" + kOddText + ":1;"},
    };
    for (const CountsCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // A new list for each case, so that a failed read is seen to leave it empty and is not
        // hidden by the classes of the case before.
        stClassRollCallStatList vecCounts;
        EXPECT_EQ(ReadClassCounts(c.reply ? c.reply->c_str() : nullptr, vecCounts), c.eReply);
        EXPECT_EQ(DescribeCounts(vecCounts), c.strCounts);
        const char* pszKey = CountsMessageKey(c.eReply);
        // Building a std::string from a null pointer is undefined, so a missing key becomes
        // "(none)" on both sides. This also makes a wrong key print as text when the check fails.
        EXPECT_EQ(std::string(pszKey ? pszKey : "(none)"), std::string(c.pszMessageKey ? c.pszMessageKey : "(none)"));
    }
}

TEST(RecordReplies, AHugeClassNameIsReadWhole) {
    stClassRollCallStatList vecCounts;
    // The reply is a temporary that is gone at the end of this statement, so the names in
    // vecCounts must be copies of their own. The size is asserted before the first element is used
    // below.
    ASSERT_EQ(ReadClassCounts(OneClassCount(kHugeText).c_str(), vecCounts), RECORD_REPLY_LIST);
    ASSERT_EQ(vecCounts.size(), 1u);
    EXPECT_EQ(vecCounts[0]->m_strClassName, kHugeText);
}

// There is no message key here as there is for the counts: the model answers both kinds of
// unreadable detail reply with offline_desc, which its own tests check.
struct RollCallsCase {
    const char* pszName;
    std::optional<std::string> reply;
    RecordReply eReply;
    std::string strRollCalls;
};

// The same lenient reading one level deeper. A null roll call ends the list and a null member ends
// only the member list it stands in, keeping what came before. A member list that is missing, null
// or no array is empty, and the roll call stays. Text fields take the text of numbers and
// booleans, so a result of true reads as "true", while a gender of "female" has no number in it
// and gives 0.
TEST(RecordReplies, EachRollCallReplyGivesItsRollCallsWithTheirMembers) {
    const std::string kServers =
        R"([{"checkin_info":{"checkin_id":"1","checkin_handler":"陳美玲","checkin_time":"09:05",)"
        R"("checkin_result":"6/8","location":"臺北市立動物園 正門"},)"
        R"("student_info":{"attend":[{"student_id":"101","student_name":"王小明","gender":"1"}],)"
        R"("notattend":[{"student_id":"107","student_name":"黃柏翰","gender":"1"},)"
        R"({"student_id":"108","student_name":"吳欣妤","gender":"2"}]}}])";
    // An object without the array around it, so that the cases can put a null or a second element
    // next to it. Its fields are what "1|A|10:00|0/0|L" stands for in the expected texts.
    const std::string kInfoOnly =
        R"({"checkin_handler":"A","checkin_time":"10:00","checkin_result":"0/0","location":"L"})";
    const RollCallsCase kCases[] = {
        {"NoText", std::nullopt, RECORD_REPLY_NONE, ""},
        {"Empty", "", RECORD_REPLY_NOT_JSON, ""},
        {"HtmlErrorPage", "<html>500</html>", RECORD_REPLY_NOT_JSON, ""},
        {"ErrorObject", R"({"success":false})", RECORD_REPLY_NOT_ARRAY, ""},
        {"EmptyList", "[]", RECORD_REPLY_LIST, ""},
        {"TheServersForm", kServers, RECORD_REPLY_LIST,
         "1|陳美玲|09:05|6/8|臺北市立動物園 正門|+101/王小明/1,|-107/黃柏翰/1,108/吳欣妤/2,;"},
        {"NoStudentInfo", "[{\"checkin_info\":" + kInfoOnly + "}]", RECORD_REPLY_LIST, "1|A|10:00|0/0|L|+|-;"},
        {"StudentInfoNull", "[{\"checkin_info\":" + kInfoOnly + ",\"student_info\":null}]", RECORD_REPLY_LIST,
         "1|A|10:00|0/0|L|+|-;"},
        {"ListsNullOrMissingOrNoArrays",
         R"([{"student_info":{"attend":null}},{"student_info":{"notattend":{"student_id":"1"}}},)"
         R"({"student_info":{"attend":"101","notattend":[]}}])",
         RECORD_REPLY_LIST, "1|||||+|-;1|||||+|-;1|||||+|-;"},
        {"ANullMemberEndsItsList",
         R"([{"student_info":{"attend":[{"student_id":"1"},null,{"student_id":"2"}],"notattend":[null,{"student_id":"3"}]}}])",
         RECORD_REPLY_LIST, "1|||||+1//0,|-;"},
        {"MembersOfEveryType",
         R"([{"student_info":{"attend":[{"student_id":101,"student_name":7,"gender":2},{},3,)"
         R"({"student_id":"9x","student_name":null,"gender":"female","nickname":"n"}]}}])",
         RECORD_REPLY_LIST, "1|||||+101/7/2,0//0,0//0,9//0,|-;"},
        {"InfoOfEveryType",
         R"([{"checkin_info":{"checkin_handler":5,"checkin_time":null,"checkin_result":true}},)"
         R"({"checkin_info":"09:05"},{}])",
         RECORD_REPLY_LIST, "1|5||true||+|-;1|||||+|-;1|||||+|-;"},
        {"ANullRollCallEndsTheList", "[{\"checkin_info\":" + kInfoOnly + "},null,{}]", RECORD_REPLY_LIST,
         "1|A|10:00|0/0|L|+|-;"},
        {"OddTextsIntact",
         ListOf({RollCallJson("09:05", kOddText, std::vector<Member>{{"101", kOddText, "2"}}, std::nullopt)}),
         RECORD_REPLY_LIST, "1|陳美玲|09:05|x/y|" + kOddText + "|+101/" + kOddText + "/2,|-;"},
    };
    for (const RollCallsCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        // As in the table of the counts, the list is new for each case; what DescribeRollCalls
        // shows can come from this reply alone.
        stRollcallDetailList vecRollCalls;
        EXPECT_EQ(ReadRollCalls(c.reply ? c.reply->c_str() : nullptr, vecRollCalls), c.eReply);
        EXPECT_EQ(DescribeRollCalls(vecRollCalls), c.strRollCalls);
    }
}

TEST(RecordDatesAndTexts, TheDatesAreTodayAndTheTwentyNineDaysBeforeNewestFirst) {
    // The zone must be set before LocalTime is called, since the same numbers stand for another
    // moment in another zone.
    testfiles::SetTimeZone("Asia/Taipei");
    // Half past midnight in Taipei is still 16:30 of 1 March in UTC, so a list built from UTC days
    // would begin one day too early. Going back from 2 March also crosses the leap day: two days
    // of March and 28 of February, the 29th to the 2nd, make the thirty.
    const std::vector<std::string> vecDates = RecordDates(rolltest::LocalTime(2016, 3, 2, 0, 30, 0));
    ASSERT_EQ(vecDates.size(), 30u);
    EXPECT_EQ(vecDates[0], "2016-03-02");
    EXPECT_EQ(vecDates[1], "2016-03-01");
    EXPECT_EQ(vecDates[2], "2016-02-29") << "a leap year";
    EXPECT_EQ(vecDates[29], "2016-02-02");
    // The last second of a day and the turn of the year: the entry before 1 January must change
    // day, month and year together.
    EXPECT_EQ(RecordDates(rolltest::LocalTime(2016, 1, 1, 23, 59, 59))[1], "2015-12-31");
}

// The value goes into the format once and is not read as a format itself, so a name with a percent
// sign comes out as it went in. A null format gives an empty text. The huge name shows that the
// result is not built in a buffer of fixed size.
TEST(RecordDatesAndTexts, TheTitleAndCountFormatsTakeTheirOneValue) {
    EXPECT_EQ(RecordTitleText("Roll calls by %s", kOddText), "Roll calls by " + kOddText);
    EXPECT_EQ(RecordTitleText("%s 的點名", "100% \"sure\""), "100% \"sure\" 的點名") << "the name is no format";
    EXPECT_EQ(RecordTitleText("%s", kHugeText), kHugeText) << "no length limit";
    EXPECT_EQ(RecordCountText("Roll calls: %d", 12), "Roll calls: 12");
    EXPECT_EQ(RecordCountText("點名 %d 次", -3), "點名 -3 次");
    EXPECT_EQ(RecordTitleText(nullptr, "x"), "");
}

// Splits the cells into one coordinate each, so that a test can state rows and columns separately
// and a failure shows which of the two is off.
std::vector<float> Ys(const std::vector<Vec2>& vecCells) {
    std::vector<float> vecYs;
    for (const Vec2& at : vecCells) vecYs.push_back(at.y);
    return vecYs;
}
std::vector<float> Xs(const std::vector<Vec2>& vecCells) {
    std::vector<float> vecXs;
    for (const Vec2& at : vecCells) vecXs.push_back(at.x);
    return vecXs;
}

// The grid is measured downwards from 0 at its top, so the places are negative. Each header keeps
// its room even with nobody under it: the second one stands 75 below the first, and the whole
// takes 180. The other grid tests add 210 for each row to these numbers.
TEST(MemberGrid, NoMembersLeaveBothHeadersAndNoCells) {
    const MemberGridLayout grid = LayOutMemberGrid(640, 0, 0);
    EXPECT_EQ(grid.m_fAbsentHeaderY, -30);
    EXPECT_EQ(grid.m_fPresentHeaderY, -105);
    EXPECT_THAT(grid.m_vecAbsent, IsEmpty());
    EXPECT_THAT(grid.m_vecPresent, IsEmpty());
    EXPECT_EQ(grid.m_fHeight, 180);
}

TEST(MemberGrid, FiveAbsentTakeTwoRowsAndTheSecondHeaderFollowsTheSecondRow) {
    // Five absent members need two rows of 210, so the second header moves from -105 to -525. The
    // first row of a group lies 115 below its header: -30 gives -145 and -525 gives -640. With the
    // one row of present members there are three rows, and 180 + 3 * 210 = 810.
    const MemberGridLayout grid = LayOutMemberGrid(640, 5, 2);
    // Columns of int(620 / 4) = 155 points, the first centred at 77 + 10.
    EXPECT_THAT(Xs(grid.m_vecAbsent), ElementsAre(87, 242, 397, 552, 87));
    EXPECT_THAT(Ys(grid.m_vecAbsent), ElementsAre(-145, -145, -145, -145, -355));
    EXPECT_EQ(grid.m_fPresentHeaderY, -525) << "a part row counts as a row";
    // Worked out, the header's top is at -525 + 27.5 = -497.5 and the lower edge of the second row
    // at -355 - 70 = -425, which leaves 72.5 points between them.
    EXPECT_LT(grid.m_fPresentHeaderY + 55 / 2.0f, -355 - 70) << "the header's top lies below the second row's cells";
    EXPECT_THAT(Xs(grid.m_vecPresent), ElementsAre(87, 242));
    EXPECT_THAT(Ys(grid.m_vecPresent), ElementsAre(-640, -640));
    EXPECT_EQ(grid.m_fHeight, 810);
}

TEST(MemberGrid, AFullLastRowAddsNoEmptyRowAndTheWidthSetsTheColumns) {
    // Four absent members fill exactly one row, so the second header is at -105 - 210 = -315;
    // rounding up with one row too many would put it at -525. Eight present members take two rows,
    // which again makes three rows and a height of 810.
    const MemberGridLayout full = LayOutMemberGrid(640, 4, 8);
    EXPECT_EQ(full.m_fPresentHeaderY, -315);
    EXPECT_THAT(Ys(full.m_vecPresent), ElementsAre(-430, -430, -430, -430, -640, -640, -640, -640));
    EXPECT_EQ(full.m_fHeight, 810);
    // A wide window: int(1999 / 4) = 499 points a column.
    const MemberGridLayout wide = LayOutMemberGrid(2019, 6, 0);
    // Half a column is int(499 / 2) = 249, and with the margin of 10 the first centre is 259. The
    // next ones follow in steps of 499, and the fifth member starts again at 259.
    EXPECT_THAT(Xs(wide.m_vecAbsent), ElementsAre(259, 758, 1257, 1756, 259, 758));
}

// What the model asked of its screen, in order.
class RecordingOwner : public RecordModelOwner {
public:
    // The calls are written down as words in one list, so that a test checks their order as well
    // as their number: "loaded" must come after the view or the alert, and a call too many shows
    // up as an extra word.
    void ShowLoading() override { m_vecCalls.push_back("loading"); }
    void HideLoading() override { m_vecCalls.push_back("loaded"); }
    void ShowAlert(const char* pszMessageKey) override { m_vecCalls.push_back(std::string("alert ") + pszMessageKey); }
    void DrawView(int nView) override { m_vecCalls.push_back("view " + std::to_string(nView)); }
    void CloseScreen() override { m_vecCalls.push_back("close"); }
    // Tests clear this before the step they are about. Without that the calls of their preparation
    // would stand in front of the expected ones.
    std::vector<std::string> m_vecCalls;
};

// Class 12 is at index 0 and class 13 at index 1. ChooseClass takes these indexes and not the
// class ids.
const char* const kServerCounts =
    R"([{"class_id":"12","class_name":"六年甲班","count":"2"},{"class_id":"13","class_name":"Grade 5 Maple","count":"1"}])";

// The model on its own, with a real store and offline store and no API
// client, so nothing is sent: the replies are handed in as the screen would.
class RecordModelTest : public rolltest::RollCallTest {
protected:
    // The school must be set before a count reply is handed in, because it is part of the key the
    // reply is stored under. The date is set by hand, as there is no date box here to supply one.
    void SetUp() override {
        RollCallTest::SetUp();
        GameData::Share()->m_PlayerInfo.m_nSchoolID = kSchool;
        m_model.SetDate("2016-05-04");
    }
    // A roll call of the class waiting in the store, saved at the local time.
    void SaveWaiting(int nClassId, int nDay, int nHour, const std::string& strAddr) {
        // AddData takes the clock's time for the roll call, so the clock is moved first. Nothing
        // here moves it back, unlike the helper of the screen's fixture; these tests give the
        // model its date directly and do not need today's.
        At(static_cast<double>(rolltest::LocalTime(2016, 5, nDay, nHour, 0, 0)));
        ASSERT_TRUE(OfflineManager::Share()->AddData(
            nClassId, rolltest::Members({{101, rolltest::P, "王小明"}, {102, rolltest::A, "李佳穎", 2}}), strAddr));
    }
    // Gives 0 for a roll call waiting on the device and 1 for one from the server, in list order,
    // so one comparison shows both the merge and its order.
    std::vector<int> Origins() const {
        std::vector<int> vecOrigins;
        for (const auto& p : m_model.GetRollCalls()) vecOrigins.push_back(p->m_nId);
        return vecOrigins;
    }
    // The model gets the address of this object. Members are built in the order they are declared
    // and destroyed in reverse, so the owner must stay above the model to be there for as long as
    // the model is.
    RecordingOwner m_owner;
    RecordModel m_model{&m_owner};
};

// Traced through: class 12 has 2 on the server and 2 waiting, which makes 4. Class 13 stays at 1,
// because its waiting roll call is of 3 May. Class 99 is not in the reply, so it is added at the
// end with its one roll call, and the teacher's name stands in for a class name the device does
// not know.
TEST_F(RecordModelTest, WaitingRollCallsAddToTheServersCountsAndNewClassesTakeTheTeachersName) {
    SaveWaiting(12, 4, 9, "a");
    SaveWaiting(12, 4, 10, "b");
    SaveWaiting(99, 4, 11, "c");
    SaveWaiting(13, 3, 9, "another day");
    m_model.LoadCounts();
    m_model.OnCountsReply(kServerCounts);
    EXPECT_EQ(DescribeCounts(m_model.GetCounts()), "12:六年甲班:4;13:Grade 5 Maple:1;99:Chen Mei-ling:1;");
    EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("loading", "view 0", "loaded"));
    EXPECT_EQ(m_model.GetView(), RECORD_VIEW_CLASSES);
    // The cached reply is merged again whenever it is used offline. If the merged counts were
    // stored, class 12 would then come out as 4 + 2 = 6.
    EXPECT_EQ(Raw(CountsKey("2016-05-04")), std::string(kServerCounts)) << "the reply as it came, not the merge";
}

TEST_F(RecordModelTest, TheWaitingRollCallsOfTheClassComeBeforeTheServers) {
    SaveWaiting(12, 4, 9, "a");
    SaveWaiting(12, 4, 10, "b");
    SaveWaiting(13, 4, 10, "other class");
    m_model.OnCountsReply(kServerCounts);
    m_owner.m_vecCalls.clear();
    // Choosing takes the waiting roll calls from the store and shows the loading page, but draws
    // nothing yet: "view 1" comes only with the reply below. The chosen class is a pointer into
    // the counts, so it lives no longer than they do.
    ASSERT_TRUE(m_model.ChooseClass(0));
    EXPECT_EQ(m_model.GetChosenClass(), m_model.GetCounts()[0].get());
    EXPECT_THAT(Origins(), ElementsAre(0, 0)) << "taken from the store before the server answers";
    const std::string strReply = ListOf({RollCallJson("09:05", "x"), RollCallJson("11:30", "y")});
    m_model.OnRollCallsReply(strReply.c_str());
    // The server's roll calls are added behind the waiting ones and the list is not sorted by
    // time: a and b come first although they were saved at 9:00 and 10:00 and the server's first
    // one is of 09:05.
    EXPECT_THAT(Origins(), ElementsAre(0, 0, 1, 1));
    EXPECT_EQ(m_model.GetRollCalls()[0]->m_strLocation, "a");
    EXPECT_EQ(m_model.GetRollCalls()[0]->m_strHandler, "Chen Mei-ling");
    EXPECT_EQ(m_model.GetRollCalls()[1]->m_strLocation, "b");
    EXPECT_EQ(m_model.GetRollCalls()[3]->m_strLocation, "y");
    EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("loading", "view 1", "loaded"));
    EXPECT_EQ(Raw(DetailKey("2016-05-04", 12)), strReply);
}

// A reply names neither the date nor the class it was asked for, so the model files it under those
// it holds at that moment. Here the date changes between request and reply, and the reply goes to
// 3 May; nothing is stored for 4 May.
TEST_F(RecordModelTest, RepliesAreFiledUnderTheDateAndClassAsTheyStandWhenTheyArrive) {
    m_model.LoadCounts();
    m_model.SetDate("2016-05-03");
    m_model.OnCountsReply(kServerCounts);
    EXPECT_EQ(Raw(CountsKey("2016-05-03")), std::string(kServerCounts));
    EXPECT_EQ(Raw(CountsKey("2016-05-04")), std::nullopt);

    ASSERT_TRUE(m_model.ChooseClass(0));
    // A second choice before the first reply replaces the chosen class, so the one reply that
    // follows counts for class 13 and class 12 gets no entry.
    ASSERT_TRUE(m_model.ChooseClass(1));
    m_model.OnRollCallsReply("[]");
    EXPECT_EQ(Raw(DetailKey("2016-05-03", 13)), std::string("[]"));
    EXPECT_EQ(Raw(DetailKey("2016-05-03", 12)), std::nullopt);
}

// ChangeDate empties the counts and the chosen class before it asks, and an unreadable reply puts
// nothing in their place. The screen still shows the items of the date before at that point, so
// the model has to refuse a choice among them; it does, because index 0 is out of range in an
// empty list.
TEST_F(RecordModelTest, AnUnreadableCountReplyAlertsAndTheEarlierCountsOpenNothingMore) {
    struct Case {
        const char* pszReply;
        const char* pszAlert;
    };
    for (const Case& c : {Case{"<html>502</html>", "alert offline_desc"}, Case{"", "alert offline_desc"},
                          Case{R"({"error":"x"})", "alert offline_desc2"}}) {
        SCOPED_TRACE(c.pszReply);
        m_model.OnCountsReply(kServerCounts);
        ASSERT_EQ(m_model.GetCounts().size(), 2u);
        ASSERT_TRUE(m_model.ChooseClass(1));
        m_owner.m_vecCalls.clear();
        m_model.ChangeDate("2016-05-02");
        EXPECT_THAT(m_model.GetCounts(), IsEmpty()) << "released before the request";
        EXPECT_EQ(m_model.GetChosenClass(), nullptr);
        m_model.OnCountsReply(c.pszReply);
        EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("loading", c.pszAlert, "loaded")) << "view 0 is not redrawn";
        EXPECT_FALSE(m_model.ChooseClass(0));
        EXPECT_EQ(m_owner.m_vecCalls.size(), 3u) << "nothing loads";
        // An unreadable reply must not be cached, or the date would go on failing offline and
        // could replace a good reply stored earlier.
        EXPECT_EQ(Raw(CountsKey("2016-05-02")), std::nullopt);
        // SetDate changes the date without asking for counts, so the next pass starts from the
        // same date and adds no "loading" to the list.
        m_model.SetDate("2016-05-04");
    }
}

// Here an error object gives the same offline_desc as a page that is no JSON. The counts stay held
// and view 0 stays the current one, so the loop can choose the class again without loading the
// counts first. The waiting roll call alone does not open view 1.
TEST_F(RecordModelTest, AnUnreadableRollCallReplyAlertsAndStaysInTheClassCounts) {
    SaveWaiting(12, 4, 9, "a");
    m_model.OnCountsReply(kServerCounts);
    for (const char* pszReply : {"<html>502</html>", R"({"success":false})", ""}) {
        SCOPED_TRACE(pszReply);
        m_owner.m_vecCalls.clear();
        ASSERT_TRUE(m_model.ChooseClass(0));
        m_model.OnRollCallsReply(pszReply);
        EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("loading", "alert offline_desc", "loaded"));
        EXPECT_EQ(m_model.GetView(), RECORD_VIEW_CLASSES);
        EXPECT_EQ(Raw(DetailKey("2016-05-04", 12)), std::nullopt);
    }
}

// Two calls are expected, one "loading" from ChooseClass and one from LoadCounts. A null reply is
// ignored so completely that it does not even take the loading page away, and a roll call reply
// needs a chosen class, which LoadCounts has released together with the counts it pointed into.
TEST_F(RecordModelTest, RepliesWithoutTextOrForNoClassDoNothing) {
    m_model.OnCountsReply(kServerCounts);
    m_owner.m_vecCalls.clear();
    m_model.OnCountsReply(nullptr);
    m_model.OnRollCallsReply("[]");  // no class chosen
    ASSERT_TRUE(m_model.ChooseClass(0));
    m_model.OnRollCallsReply(nullptr);
    m_model.LoadCounts();  // the chosen class is released with its counts
    m_model.OnRollCallsReply("[]");
    EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("loading", "loading"));
    EXPECT_EQ(DescribeCounts(m_model.GetCounts()), "");
}

// Choices are checked at both ends: with two classes -1 and 2 are refused, and with one roll call
// -1 and 1. Going back redraws from the lists in memory, so "loading" does not appear among the
// calls, and in view 0 the same GoBack asks the owner to close the screen instead.
TEST_F(RecordModelTest, BackGoesOneViewBackFromWhatIsHeldAndOnlyInRangeChoicesCount) {
    m_model.OnCountsReply(kServerCounts);
    EXPECT_FALSE(m_model.ChooseClass(-1));
    EXPECT_FALSE(m_model.ChooseClass(2));
    ASSERT_TRUE(m_model.ChooseClass(0));
    // The text is a temporary that ends with this statement, so the model must have read and
    // stored it by the time the call returns.
    m_model.OnRollCallsReply(ListOf({RollCallJson("09:05", "x")}).c_str());
    EXPECT_FALSE(m_model.ChooseRollCall(1));
    EXPECT_FALSE(m_model.ChooseRollCall(-1));
    m_owner.m_vecCalls.clear();
    ASSERT_TRUE(m_model.ChooseRollCall(0));
    EXPECT_EQ(m_model.GetChosenRollCall(), m_model.GetRollCalls()[0].get());
    EXPECT_EQ(m_model.GetView(), RECORD_VIEW_MEMBERS);
    m_model.GoBack();
    EXPECT_EQ(m_model.GetView(), RECORD_VIEW_ROLLCALLS);
    m_model.GoBack();
    EXPECT_EQ(m_model.GetView(), RECORD_VIEW_CLASSES);
    m_model.GoBack();
    EXPECT_THAT(m_owner.m_vecCalls, ElementsAre("view 2", "view 1", "view 0", "close"));
    EXPECT_EQ(m_model.GetRollCalls().size(), 1u) << "what was held is still held";
    EXPECT_EQ(m_model.GetCounts().size(), 2u);
}

// ================================================================ the screen

// ---- what the screen shows

bool IsLoading(RecordScene* pScene) { return pScene->getChildByTag(kLoadingPageTag) != nullptr; }
// Null when no alert is up. The tests use this both ways, to wait for nothing wrong and to read
// the message of an alert.
CCAlert* Alert(RecordScene* pScene) {
    return dynamic_cast<CCAlert*>(pScene->getChildByTag(RecordScene::kRecordAlertTag));
}
// The items of view 0 or view 1, top first.
std::vector<MenuItemSprite*> Items(RecordScene* pScene) {
    // The scroll menu is null while no list has been drawn, for example after a first reply that
    // could not be read; the result is then empty and not a crash.
    std::vector<MenuItemSprite*> vecItems;
    if (!pScene->GetScrollMenu()) return vecItems;
    for (const auto& refChild : pScene->GetScrollMenu()->children())
        if (auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get())) vecItems.push_back(pItem);
    return vecItems;
}
// Null for a missing node, a missing child and a child that is no label. TextOn turns each of
// these into "(none)", so a comparison fails with a readable text instead of reading through a
// null pointer.
Label* LabelOn(Node* pNode, int nTag) { return pNode ? dynamic_cast<Label*>(pNode->getChildByTag(nTag)) : nullptr; }
std::string TextOn(Node* pNode, int nTag) {
    const Label* pLabel = LabelOn(pNode, nTag);
    return pLabel ? pLabel->string() : "(none)";
}
// The texts at the tag on every item of the list shown.
std::vector<std::string> Column(RecordScene* pScene, int nTag) {
    std::vector<std::string> vecTexts;
    for (MenuItemSprite* pItem : Items(pScene)) vecTexts.push_back(TextOn(pItem, nTag));
    return vecTexts;
}
// One entry for each item, true where the marker of a waiting roll call hangs on it, so a marker
// on the wrong item is noticed as well as a missing one.
std::vector<bool> Markers(RecordScene* pScene) {
    std::vector<bool> vecMarkers;
    for (MenuItemSprite* pItem : Items(pScene))
        vecMarkers.push_back(pItem->getChildByTag(RecordScene::kWaitingMarkerTag) != nullptr);
    return vecMarkers;
}
// The first label among the children, found by its type because it has no tag to go by here. The
// school bar has the same form, so the test of the fixed part uses this for its text too.
Label* LocationOf(Node* pBar) {
    for (const auto& refChild : pBar->children())
        if (auto* pLabel = dynamic_cast<Label*>(refChild.get())) return pLabel;
    return nullptr;
}
// View 2's grid: the cells and the names in its menu.
Node* GridMenu(RecordScene* pScene) {
    // Null when there is no list layer or no menu in it. The three readers below then give empty
    // lists, so a test sees "no cells" and not a null pointer.
    return pScene->GetListLayer() ? pScene->GetListLayer()->getChildByTag(RecordScene::kMemberMenuTag) : nullptr;
}
std::vector<MenuItemSprite*> Cells(RecordScene* pScene) {
    std::vector<MenuItemSprite*> vecCells;
    if (Node* pMenu = GridMenu(pScene))
        for (const auto& refChild : pMenu->children())
            if (auto* pCell = dynamic_cast<MenuItemSprite*>(refChild.get())) vecCells.push_back(pCell);
    return vecCells;
}
// The names are children of the menu beside the cells, not of the cells. Both are listed in the
// order they were added, absent members first, so the same index in Cells and Names means the same
// member.
std::vector<Label*> Names(RecordScene* pScene) {
    std::vector<Label*> vecNames;
    if (Node* pMenu = GridMenu(pScene))
        for (const auto& refChild : pMenu->children())
            if (auto* pName = dynamic_cast<Label*>(refChild.get())) vecNames.push_back(pName);
    return vecNames;
}
// The two headers: nodes of the menu that are neither cells nor names.
std::vector<Node*> Headers(RecordScene* pScene) {
    // Neither a menu item nor a label, so what remains must be a header. A further plain node in
    // the menu would be counted here too, which is why the tests assert a size of 2 first. The
    // header of the absent members comes first.
    std::vector<Node*> vecHeaders;
    if (Node* pMenu = GridMenu(pScene))
        for (const auto& refChild : pMenu->children())
            if (!dynamic_cast<MenuItem*>(refChild.get()) && !dynamic_cast<Label*>(refChild.get()))
                vecHeaders.push_back(refChild.get());
    return vecHeaders;
}
std::vector<std::string> HeaderTexts(Node* pHeader) {
    std::vector<std::string> vecTexts;
    for (const auto& refChild : pHeader->children())
        if (auto* pLabel = dynamic_cast<Label*>(refChild.get())) vecTexts.push_back(pLabel->string());
    return vecTexts;
}
// Reads the member record behind the cell and not the label, which may show the name shortened.
// The cast relies on each cell carrying a stRollcallUserInfo as its user data, and the record
// belongs to the model's roll calls, so it can be read only while those are held.
std::vector<std::string> MemberNames(RecordScene* pScene) {
    std::vector<std::string> vecNames;
    for (MenuItemSprite* pCell : Cells(pScene))
        vecNames.push_back(static_cast<stRollcallUserInfo*>(pCell->userData())->m_strName);
    return vecNames;
}

// The demo teacher of the demo school, the local clock at noon of
// 2016-05-04 in Taipei (the day of the demo's roll calls), over a scene
// standing for the main menu.
class RecordSceneFixture : public ServerScreenTest {
protected:
    explicit RecordSceneFixture(Size window) : ServerScreenTest(window) {}

    void SetUp() override {
        testfiles::SetTimeZone("Asia/Taipei");
        ServerScreenTest::SetUp();
        // The player's data must be in place before a RecordScene is made, because create()
        // already asks for the counts with the school id and writes the school and the teacher
        // into the bar and the title.
        GameData* pData = GameData::Share();
        pData->m_PlayerInfo.m_nSchoolID = kSchool;
        pData->m_PlayerInfo.m_strName = kTeacherName;
        pData->m_PlayerInfo.m_strSchoolName = kSchoolName;
        // Today's date is the first entry of the date box and the date of the first request, so
        // the clock has to stand on the day of the demo's roll calls before the scene is created.
        Clock::setManual(static_cast<double>(rolltest::LocalTime(2016, 5, 4, 12, 0, 0)));
        // A scene has to lie under the records for going back to have somewhere to go; the test of
        // going back checks that this very scene runs again and is not popped itself.
        m_pMainMenu = m_world.Run(Scene::create());
    }

    // An ASSERT needs a function returning void and leaves only this function, so the test itself
    // goes on after a failure here. Faults of different paths can stand side by side, as the test
    // of odd texts uses one for each of the two requests.
    static void Fault(const std::string& strFault) { ASSERT_TRUE(Server().SetFault(strFault)); }

    // A roll call of the class waiting in the store, saved today at the time;
    // members 101 (present) and 102 (absent) unless given.
    void SaveWaiting(int nClassId, int nHour, int nMinute, const std::string& strAddr,
                     const std::vector<rolltest::Member>& vecMembers = {{101, rolltest::P, "王小明"},
                                                                        {102, rolltest::A, "李佳穎", 2}}) {
        // The clock is put back afterwards, so the screen still opens at noon of the same day. The
        // waiting roll calls of these tests are saved at 9:00 to 10:45 and count for that day.
        const double dNow = Clock::now();
        Clock::setManual(static_cast<double>(rolltest::LocalTime(2016, 5, 4, nHour, nMinute, 0)));
        ASSERT_TRUE(OfflineManager::Share()->AddData(nClassId, rolltest::Members(vecMembers), strAddr));
        Clock::setManual(dNow);
    }

    // As the main menu does it: the screen asks at once, then is pushed.
    RecordScene* Open() {
        // The loading page can be there before the scene is pushed, and offline the whole list can
        // be, since the request goes out inside create(). Only then does the scene become the
        // running one, within the one frame stepped here.
        RecordScene* pScene = RecordScene::create();
        Director::instance().pushScene(pScene);
        Backend().step();
        return pScene;
    }
    // True once the loading page is gone. That also happens after an unreadable reply and at once
    // when nothing was asked, so it says nothing about success; a test has to look at the view or
    // the alert as well.
    bool WaitForReply(RecordScene* pScene) {
        return nettest::StepFramesUntil(Backend(), [pScene] { return !IsLoading(pScene); });
    }
    RecordScene* OpenAndWait() {
        RecordScene* pScene = Open();
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value. The scene is returned even if the wait failed.
        EXPECT_TRUE(WaitForReply(pScene));
        return pScene;
    }
    // Taps the item of the list shown and waits for what it asked.
    void TapItem(RecordScene* pScene, size_t nIndex) {
        // The list is read again for each tap, since drawing a view makes new items, and the index
        // is asserted before it is used. For a roll call in view 1 the tests call TapOn directly:
        // its members are already held and there is no reply to wait for.
        const std::vector<MenuItemSprite*> vecItems = Items(pScene);
        ASSERT_LT(nIndex, vecItems.size());
        TapOn(vecItems[nIndex]);
        ASSERT_TRUE(WaitForReply(pScene));
    }
    void TapOn(Node* pNode) {
        // Taps the middle of the node as it lies in the window at this moment, so the node has to
        // be scrolled into view and not covered by a loading page or an alert.
        const Rect box = pNode->worldBoundingBox();
        m_world.Tap(box.midX(), box.midY());
    }
    void TapBackButton(RecordScene* pScene) {
        for (const auto& refChild : pScene->getChildByTag(RecordScene::kTopMenuTag)->children())
            if (auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get())) return TapOn(pItem);
        ADD_FAILURE() << "no back button";
    }

    // The requests the screen sent to the path, as the value of one field each.
    static std::vector<std::string> Sent(const char* pszPath, const char* pszField) {
        // The form is a list of pairs of name and value. A request without the field adds nothing,
        // so the result can be shorter than the number of requests; one entry per date also shows
        // in which order they were asked.
        std::vector<std::string> vecValues;
        for (const Json::Value& request : Server().Requests(pszPath))
            for (const Json::Value& field : request["form"])
                if (field[0].asString() == pszField) vecValues.push_back(field[1].asString());
        return vecValues;
    }
    // The server's own answer, asked by the fixture.
    static std::string ServerReply(const char* pszPath, const std::string& strBody) {
        // This goes over the same server as the screen's requests and is logged with them, so a
        // test must check Sent and the request counts before it asks here. The 200 makes sure that
        // the text compared is a real reply and not an error page.
        std::string strReply;
        EXPECT_EQ(Server().Send("POST", pszPath, strBody, &strReply, "application/x-www-form-urlencoded"), 200);
        return strReply;
    }
    // Reads the store's file directly and not through the sqliteDB object, so it proves what would
    // still be there after a restart. An empty optional means that nothing was written under the
    // key, which differs from a stored empty list "[]".
    std::optional<std::string> Cached(const std::string& strKey) const {
        return testfiles::RawValue(m_strDir + "UserData.db", strKey);
    }
    void PutInCache(const std::string& strKey, const std::string& strValue) {
        sqliteDB::Share()->setStringForKey(strKey.c_str(), strValue);
    }
    Scene* m_pMainMenu = nullptr;
};

class RecordSceneTest : public RecordSceneFixture {
protected:
    RecordSceneTest() : RecordSceneFixture(Size(640, 1136)) {}
};

// A landscape window: the design is 2019 points wide.
class WideRecordSceneTest : public RecordSceneFixture {
protected:
    WideRecordSceneTest() : RecordSceneFixture(Size(1920, 1080)) {}
};

const std::vector<std::string> kDemoClasses = {"六年甲班", "Grade 5 Maple"};

// Built from the text table with the screen's own formatter, so the tests hold in whichever
// language is loaded. Because a format that lost its number would then pass unseen, the test of
// the class counts also looks for the digit.
std::string CountText(int nCount) { return RecordCountText(LocalText("rollcall_count_title"), nCount); }

// ---- the fixed part

TEST_F(RecordSceneTest, TheScreenOpensOnTodayWithTheBarsTheTitleAndTheDateBoxOfThirtyDays) {
    RecordScene* pScene = RecordScene::create();
    EXPECT_EQ(RecordScene::getInstance(), pScene);
    EXPECT_TRUE(IsLoading(pScene)) << "the counts of today are asked at once";
    Director::instance().pushScene(pScene);
    ASSERT_TRUE(WaitForReply(pScene));
    const Size win = m_world.WinSize();
    EXPECT_THAT(Sent(kCountsPath, "date"), ElementsAre("2016-05-04"));
    EXPECT_THAT(Sent(kCountsPath, "school_id"), ElementsAre("3"));
    EXPECT_THAT(Sent(kCountsPath, "user_id"), ElementsAre("7"));

    Node* pTopMenu = pScene->getChildByTag(RecordScene::kTopMenuTag);
    ASSERT_NE(dynamic_cast<Menu*>(pTopMenu), nullptr);
    // The bar and the back button are told apart by their place among the children, the bar first
    // and the button last, so the order in which they are added is part of what is tested.
    Node* pTopBar = pTopMenu->children().front().get();
    EXPECT_EQ(pTopBar->worldBoundingBox(), Rect(0, win.height - 72, win.width, 72));
    ASSERT_EQ(pTopBar->childCount(), 1u);
    auto* pTitle = dynamic_cast<Label*>(pTopBar->children().front().get());
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->string(), LocalText("rollcall_btn2"));
    EXPECT_EQ(pTitle->systemFontSize(), 30);
    MenuItemSprite* pBack = dynamic_cast<MenuItemSprite*>(pTopMenu->children().back().get());
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->position(), Vec2(35, win.height - 36));

    Label* pSchool = nullptr;
    // The school bar has no tag to find it by, so it is looked for by its exact place: 49 high,
    // right under the top bar of 72, which puts its lower edge at 121 below the top. If it moved
    // by one point, pSchool would stay null.
    for (const auto& refChild : pScene->children())
        if (refChild->worldBoundingBox() == Rect(0, win.height - 121, win.width, 49))
            pSchool = LocationOf(refChild.get());
    ASSERT_NE(pSchool, nullptr) << "the school bar hangs from the top bar";
    EXPECT_EQ(pSchool->string(), kSchoolName);
    EXPECT_EQ(pSchool->systemFontSize(), 30);
    EXPECT_EQ(pSchool->position(), Vec2(win.width / 2, 24.5f));

    Label* pViewTitle = pScene->GetTitleLabel();
    EXPECT_EQ(pViewTitle->string(), RecordTitleText(LocalText("rollcall_title"), kTeacherName));
    EXPECT_NE(pViewTitle->string().find(kTeacherName), std::string::npos);
    EXPECT_EQ(pViewTitle->position(), Vec2(win.width / 2, win.height - 121 - 25));
    EXPECT_EQ(pScene->GetDateLabel()->position(), Vec2(win.width / 2, win.height - 121 - 70));
    for (Label* pLabel : {pViewTitle, pScene->GetDateLabel()}) {
        EXPECT_EQ(pLabel->systemFontSize(), 30);
        EXPECT_EQ(pLabel->color(), Color3B::black());
        EXPECT_FALSE(pLabel->isVisible()) << "views 1 and 2 only";
    }

    DropDownList* pDates = pScene->GetDropList();
    ASSERT_EQ(pDates->GetItemCount(), 30);
    const std::vector<std::string> vecDates = RecordDates(Clock::nowSeconds());
    for (int i = 0; i < 30; ++i) EXPECT_EQ(pDates->GetItem(i)->string(), vecDates[static_cast<size_t>(i)]);
    // Four days of May and 26 of April make the thirty, so the last entry is 5 April. The date
    // written out guards against the loop above comparing two lists that are wrong in the same
    // way.
    EXPECT_EQ(pDates->GetItem(29)->string(), "2016-04-05");
    EXPECT_EQ(pDates->getSelectedIndex(), 0);
    EXPECT_EQ(pDates->getString(), "2016-05-04");
    EXPECT_EQ(pScene->GetDate(), "2016-05-04");
    EXPECT_EQ(pDates->GetBoxLabel()->color(), Color3B::black());
    EXPECT_EQ(pDates->GetBoxLabel()->systemFontSize(), 30);
    EXPECT_TRUE(pDates->isVisible());
    EXPECT_EQ(pDates->worldBoundingBox(), Rect((win.width - 420) / 2, win.height - 200, 420, 54))
        << "centred, its lower edge 200 below the top: clear of the list under it";
    // In the window of 1136 the box ends at 936 and the first item begins at 921, so 15 points lie
    // between them.
    EXPECT_GT(pDates->worldBoundingBox().minY(), Items(pScene).front()->worldBoundingBox().maxY());
}

// ---- view 0

// Where every piece of a class-count list lies.
void ExpectClassList(RecordScene* pScene, const std::vector<std::string>& vecNames,
                     const std::vector<std::string>& vecCounts, Size win) {
    ScrollView* pView = pScene->GetScrollView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kClassListTag), pView);
    EXPECT_EQ(pView->viewSize(), Size(win.width, win.height - 210));
    EXPECT_EQ(pView->position(), Vec2(0, 5));
    EXPECT_EQ(pView->direction(), ScrollDirection::Vertical);
    const float fHeight = 75.0f * static_cast<float>(vecNames.size());
    EXPECT_EQ(pView->contentSize(), Size(win.width, fHeight));
    // The offset counts from the lower left corner, so a short list needs a positive one to hang
    // from the top: two classes in the window of 1136 give 926 - 150 = 776. With 0 the list would
    // lie at the bottom of the view.
    EXPECT_EQ(pView->contentOffset(), Vec2(0, win.height - 210 - fHeight)) << "scrolled to its top";
    EXPECT_EQ(pScene->GetScrollMenu()->GetScrollViewRect(), Rect(0, 5, win.width, win.height - 210));
    // Only the items in view and a few beyond exist; each lies where it
    // would in the whole list.
    const std::vector<MenuItemSprite*> vecItems = Items(pScene);
    // Rows needed to fill the view, a part row counted whole: 926 / 75 is 12.3, so 13, or the
    // number of classes if there are fewer. More items than that may exist, which is why the size
    // is checked against a range.
    const size_t nInView = std::min(vecNames.size(), static_cast<size_t>(std::ceil((win.height - 210) / 75.0f)));
    ASSERT_GE(vecItems.size(), nInView);
    ASSERT_LE(vecItems.size(), vecNames.size());
    // The tag of an item is its index in the whole list, not among the items that exist. The
    // checks below work out name, count and place from it, so they hold wherever the list is
    // scrolled to.
    for (size_t i = 0; i < nInView; ++i) EXPECT_EQ(vecItems[i]->tag(), static_cast<int>(i)) << "in view, top first";
    for (MenuItemSprite* pItem : vecItems) {
        // Checked before the cast, because a negative tag would turn into a huge index; the
        // ASSERT_LT then keeps the other end from reading past the expected names.
        ASSERT_GE(pItem->tag(), 0);
        const size_t i = static_cast<size_t>(pItem->tag());
        SCOPED_TRACE(i);
        ASSERT_LT(i, vecNames.size());
        EXPECT_EQ(pItem->anchorPoint(), Vec2(0.5f, 1));
        EXPECT_EQ(pItem->position(), Vec2(win.width / 2, fHeight - 10 - 75.0f * static_cast<float>(i)));
        const Size item = pItem->contentSize();
        Label* pName = LabelOn(pItem, RecordScene::kNameLabelTag);
        Label* pCount = LabelOn(pItem, RecordScene::kCountLabelTag);
        ASSERT_NE(pName, nullptr);
        ASSERT_NE(pCount, nullptr);
        EXPECT_EQ(pName->string(), vecNames[i]);
        EXPECT_EQ(pCount->string(), vecCounts[i]);
        EXPECT_EQ(pName->anchorPoint(), Vec2(0, 0.5f));
        EXPECT_EQ(pName->position(), Vec2(30, item.height / 2));
        EXPECT_EQ(pCount->anchorPoint(), Vec2(1, 0.5f));
        EXPECT_EQ(pCount->position(), Vec2(item.width - 30, item.height / 2));
        for (Label* pLabel : {pName, pCount}) {
            EXPECT_EQ(pLabel->color(), Color3B::black());
            EXPECT_EQ(pLabel->systemFontSize(), 30);
        }
    }
    if (!vecItems.empty()) {
        EXPECT_FLOAT_EQ(vecItems[0]->worldBoundingBox().maxY(), win.height - 215);
    }
}

TEST_F(RecordSceneTest, TheClassCountsOfTheDateHoldTheWaitingRollCallsTooAndTheServersReplyIsCached) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    SaveWaiting(14, 10, 45, "陽明山");
    RecordScene* pScene = OpenAndWait();
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_CLASSES);
    EXPECT_EQ(Alert(pScene), nullptr);
    // Class 12 has two roll calls on the server and one waiting, so 3. Class 14 is not in the
    // server's reply and therefore comes last, under the teacher's name.
    ExpectClassList(pScene, {"六年甲班", "Grade 5 Maple", kTeacherName}, {CountText(3), CountText(1), CountText(1)},
                    m_world.WinSize());
    EXPECT_NE(CountText(3).find('3'), std::string::npos) << "the count is in the text";
    EXPECT_TRUE(pScene->GetDropList()->isVisible());
    EXPECT_FALSE(pScene->GetTitleLabel()->isVisible());
    EXPECT_EQ(pScene->GetDateLabel()->string(), "2016-05-04");
    // The server is asked the same question again and the cached text must equal its answer
    // exactly, so neither the merge nor a second writing of the JSON may have touched it.
    EXPECT_EQ(Cached(CountsKey("2016-05-04")), ServerReply(kCountsPath, "date=2016-05-04&school_id=3&user_id=7"));
}

TEST_F(RecordSceneTest, ClassListsOfEveryLengthLieFromTheTopOfTheirView) {
    // 0 checks that an empty list still makes a view, 1 a list much shorter than the view, and 40
    // one of 3000 points, more than three times its height, where items out of view need not
    // exist.
    for (int nClasses : {0, 1, 40}) {
        SCOPED_TRACE(nClasses);
        Json::Value list(Json::arrayValue);
        std::vector<std::string> vecNames, vecCounts;
        for (int i = 0; i < nClasses; ++i) {
            list[i]["class_id"] = std::to_string(100 + i);
            list[i]["class_name"] = "Class " + std::to_string(i);
            list[i]["count"] = std::to_string(i);
            vecNames.push_back("Class " + std::to_string(i));
            vecCounts.push_back(CountText(i));
        }
        Fault(BodyFault(kCountsPath, JsonUtil::WriteCompact(list)));
        RecordScene* pScene = OpenAndWait();
        ExpectClassList(pScene, vecNames, vecCounts, m_world.WinSize());
        Director::instance().popScene();
        // Leaving takes a few frames. They let the old scene go before the next pass creates
        // another, as RecordScene::getInstance() knows a single one.
        Backend().step(2);
    }
}

TEST_F(RecordSceneTest, AThousandClassesMakeOnlyTheItemsNearTheViewAndTheLastIsDrawnWhenScrolledTo) {
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < 1000; ++i) {
        list[i]["class_id"] = std::to_string(100 + i);
        list[i]["class_name"] = "Class " + std::to_string(i);
        list[i]["count"] = "1";
    }
    Fault(BodyFault(kCountsPath, JsonUtil::WriteCompact(list)));
    RecordScene* pScene = OpenAndWait();
    ScrollView* pView = pScene->GetScrollView();
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->contentSize().height, 75.0f * 1000) << "the range of the whole list";
    // About 13 rows of 75 fill the view of 926, so 20 leaves room for a few beyond it at the
    // edges.
    EXPECT_LE(Items(pScene).size(), 20u) << "the items in view and a few beyond, not a thousand";
    // Offset 0 shows the lower end of the list. No frame is stepped before the items are read
    // again, so the scrolling itself must make the new items and take away the old ones.
    pView->setContentOffset(Vec2(0, 0));
    MenuItemSprite* pLast = nullptr;
    for (MenuItemSprite* pItem : Items(pScene)) {
        EXPECT_GE(pItem->tag(), 980) << "the top of the list has gone";
        if (pItem->tag() == 999) pLast = pItem;
    }
    ASSERT_NE(pLast, nullptr);
    EXPECT_EQ(TextOn(pLast, RecordScene::kNameLabelTag), "Class 999");
    // The last item lies where it would in a list with all its items: 75000 - 10 - 74925 = 65
    // above the lower end.
    EXPECT_EQ(pLast->position().y, 75.0f * 1000 - 10 - 75.0f * 999);
}

// ---- view 1

TEST_F(RecordSceneTest, AClassShowsItsWaitingRollCallsFirstWithTheRedMarkerThenTheServers) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    const Size win = m_world.WinSize();
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_ROLLCALLS);
    EXPECT_THAT(Sent(kDetailPath, "date"), ElementsAre("2016-05-04"));
    EXPECT_THAT(Sent(kDetailPath, "class_id"), ElementsAre("12"));
    EXPECT_EQ(Cached(DetailKey("2016-05-04", 12)), ServerReply(kDetailPath, "date=2016-05-04&class_id=12"));

    EXPECT_THAT(Column(pScene, RecordScene::kNameLabelTag), ElementsAre(kTeacherName, kTeacherName, kTeacherName));
    // The waiting roll call of 10:30 stands before the server's of 09:05: where a roll call is
    // stored decides, not its time. Its result 1/2 is worked out from the members saved with it,
    // one present of two.
    EXPECT_THAT(Column(pScene, RecordScene::kCountLabelTag), ElementsAre("10:30", "09:05", "11:30"));
    EXPECT_THAT(Column(pScene, RecordScene::kResultLabelTag), ElementsAre("1/2", "6/8", "8/8"));
    EXPECT_THAT(Markers(pScene), ElementsAre(true, false, false));

    EXPECT_EQ(pScene->getChildByTag(RecordScene::kClassListTag), nullptr) << "view 0 is gone";
    ScrollView* pView = pScene->GetScrollView();
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kRollCallListTag), pView);
    EXPECT_EQ(pView->viewSize(), Size(win.width, win.height - 210));
    EXPECT_EQ(pView->position(), Vec2(0, 5));
    // Each roll call takes 125 points, the item and the location bar hanging below it, so three
    // give 375. The first item's top is 10 below that, at 365, and the others follow at 240 and
    // 115.
    EXPECT_EQ(pView->contentSize(), Size(win.width, 375));
    EXPECT_EQ(pView->contentOffset(), Vec2(0, win.height - 210 - 375));
    EXPECT_EQ(pScene->GetScrollMenu()->GetScrollViewRect(), Rect(0, 5, win.width, win.height - 210));
    const std::vector<MenuItemSprite*> vecItems = Items(pScene);
    const std::vector<std::string> vecLocations = {"動物園 出口", "臺北市立動物園 正門", "Zoo & Park 企鵝館"};
    for (size_t i = 0; i < vecItems.size(); ++i) {
        SCOPED_TRACE(i);
        MenuItemSprite* pItem = vecItems[i];
        const Size item = pItem->contentSize();
        EXPECT_EQ(pItem->tag(), static_cast<int>(i));
        EXPECT_EQ(pItem->anchorPoint(), Vec2(0.5f, 1));
        EXPECT_EQ(pItem->position(), Vec2(win.width / 2, 365 - 125.0f * static_cast<float>(i)));
        EXPECT_EQ(LabelOn(pItem, RecordScene::kNameLabelTag)->position(), Vec2(30, item.height / 2));
        EXPECT_EQ(LabelOn(pItem, RecordScene::kNameLabelTag)->anchorPoint(), Vec2(0, 0.5f));
        EXPECT_EQ(LabelOn(pItem, RecordScene::kCountLabelTag)->position(), Vec2(item.width / 2, item.height / 2));
        EXPECT_EQ(LabelOn(pItem, RecordScene::kResultLabelTag)->position(), Vec2(item.width - 30, item.height / 2));
        EXPECT_EQ(LabelOn(pItem, RecordScene::kResultLabelTag)->anchorPoint(), Vec2(1, 0.5f));
        for (int nTag : {RecordScene::kNameLabelTag, RecordScene::kCountLabelTag, RecordScene::kResultLabelTag})
            EXPECT_EQ(LabelOn(pItem, nTag)->color(), Color3B::black());
        Node* pLow = pItem->getChildByTag(RecordScene::kLocationItemBarTag);
        ASSERT_NE(pLow, nullptr);
        EXPECT_FLOAT_EQ(pLow->worldBoundingBox().maxY(), pItem->worldBoundingBox().minY()) << "hanging below";
        EXPECT_FLOAT_EQ(pLow->worldBoundingBox().midX(), pItem->worldBoundingBox().midX());
        Label* pLocation = LocationOf(pLow);
        ASSERT_NE(pLocation, nullptr);
        EXPECT_EQ(pLocation->string(), vecLocations[i]);
        EXPECT_EQ(pLocation->color(), Color3B::white());
        EXPECT_EQ(pLocation->anchorPoint(), Vec2(0, 0.5f));
        EXPECT_EQ(pLocation->position(), Vec2(30, pLow->contentSize().height / 2));
    }
    Node* pMarker = vecItems[0]->getChildByTag(RecordScene::kWaitingMarkerTag);
    // The marker keeps 130 from the right end, between the time in the middle of the item and the
    // result, which is set against the right edge 30 from it.
    EXPECT_EQ(pMarker->position(), Vec2(vecItems[0]->contentSize().width - 130, vecItems[0]->contentSize().height / 2));
    EXPECT_EQ(pMarker->anchorPoint(), Vec2(0.5f, 0.5f));

    EXPECT_TRUE(pScene->GetTitleLabel()->isVisible());
    EXPECT_TRUE(pScene->GetDateLabel()->isVisible());
    EXPECT_EQ(pScene->GetDateLabel()->string(), "2016-05-04");
    EXPECT_FALSE(pScene->GetDropList()->isVisible());
}

// The only roll calls of the class wait on the device; the server has none
// for it, online, or the cache says so offline.
TEST_F(RecordSceneTest, ADateWithOnlyWaitingRollCallsListsTheTeachersNameAndTheMarkedRollCalls) {
    for (bool bOnline : {true, false}) {
        SCOPED_TRACE(bOnline ? "online" : "offline with the empty replies cached");
        SaveWaiting(14, 9, 0, "陽明山 A");
        SaveWaiting(14, 9, 30, "陽明山 B");
        g_bOnlineMode = bOnline;
        if (!bOnline) {
            // Offline the replies come from the cache, and a missing entry would raise the alert
            // instead. A stored "[]" says that the server was asked and had nothing, so the
            // waiting roll calls can be shown alone.
            PutInCache(CountsKey("2016-05-04"), "[]");
            PutInCache(DetailKey("2016-05-04", 14), "[]");
        }
        const size_t nSent = Server().Requests().size();
        RecordScene* pScene = OpenAndWait();
        std::vector<std::string> vecNames = Column(pScene, RecordScene::kNameLabelTag);
        ASSERT_FALSE(vecNames.empty());
        // Online the server's two classes come first and the waiting class is third; offline it is
        // the only one. Taking the last entry, and its index for the tap, fits both passes.
        EXPECT_EQ(vecNames.back(), kTeacherName);
        EXPECT_EQ(Column(pScene, RecordScene::kCountLabelTag).back(), CountText(2));
        TapItem(pScene, vecNames.size() - 1);
        EXPECT_EQ(pScene->GetView(), RECORD_VIEW_ROLLCALLS);
        EXPECT_THAT(Column(pScene, RecordScene::kCountLabelTag), ElementsAre("09:00", "09:30"));
        EXPECT_THAT(Markers(pScene), ElementsAre(true, true));
        EXPECT_EQ(Alert(pScene), nullptr);
        EXPECT_EQ(Server().Requests().size(), bOnline ? nSent + 2 : nSent) << "offline nothing is sent";
        Director::instance().popScene();
        Backend().step(2);
        // Both passes save the same two roll calls, so the second needs an empty store or it would
        // count four. The two objects are destroyed before the file is removed, so that neither
        // goes on working with a file that is gone.
        OfflineManager::Destroy();
        sqliteDB::Destroy();
        fs::remove(m_strDir + "UserData.db");
    }
}

// ---- view 2

TEST_F(RecordSceneTest, ARollCallShowsItsAbsentThenItsPresentMembersUnderItsTwoBars) {
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    TapOn(Items(pScene).at(0));  // 09:05, 107 and 108 absent
    const Size win = m_world.WinSize();
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_MEMBERS);
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kRollCallListTag), nullptr);

    Node* pBar = pScene->getChildByTag(RecordScene::kRollCallBarTag);
    ASSERT_NE(pBar, nullptr);
    EXPECT_EQ(pBar->anchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(pBar->position(), Vec2(win.width / 2, win.height - 215));
    EXPECT_EQ(TextOn(pBar, RecordScene::kNameLabelTag), kTeacherName);
    EXPECT_EQ(TextOn(pBar, RecordScene::kCountLabelTag), "09:05");
    EXPECT_EQ(TextOn(pBar, RecordScene::kResultLabelTag), "6/8");
    EXPECT_EQ(pBar->getChildByTag(RecordScene::kWaitingMarkerTag), nullptr) << "on the server already";
    Node* pLocationBar = pScene->getChildByTag(RecordScene::kLocationBarTag);
    ASSERT_NE(pLocationBar, nullptr);
    EXPECT_EQ(pLocationBar->anchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(pLocationBar->position(), Vec2(win.width / 2, win.height - 280));
    EXPECT_EQ(LocationOf(pLocationBar)->string(), "臺北市立動物園 正門");
    EXPECT_EQ(LocationOf(pLocationBar)->color(), Color3B::white());
    EXPECT_TRUE(pScene->GetTitleLabel()->isVisible());
    EXPECT_FALSE(pScene->GetDropList()->isVisible());

    ScrollView* pView = pScene->GetScrollView();
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kMemberListTag), pView);
    EXPECT_EQ(pView->viewSize(), Size(win.width, win.height - 340));
    EXPECT_EQ(pView->position(), Vec2(0, 0));
    EXPECT_EQ(pView->direction(), ScrollDirection::Vertical);
    // The expected places come from the layout that the MemberGrid tests hold against plain
    // numbers. Two absent and six present make three rows, so the height is 810; the view is 1136
    // - 340 = 796 high, and the offset for its top is -14.
    const MemberGridLayout grid = LayOutMemberGrid(win.width, 2, 6);
    EXPECT_EQ(pView->contentSize(), Size(win.width, grid.m_fHeight));
    EXPECT_EQ(pView->contentOffset(), Vec2(0, win.height - 340 - grid.m_fHeight)) << "scrolled to its top";
    auto* pMenu = dynamic_cast<ScrollMenu*>(GridMenu(pScene));
    ASSERT_NE(pMenu, nullptr);
    // The layout counts downwards from 0 while the layer begins at its lower edge, so the menu is
    // raised by the whole height. A cell at -145 then lies at 810 - 145 = 665 in the layer.
    EXPECT_EQ(pMenu->position(), Vec2(0, grid.m_fHeight)) << "lifted into its layer";
    EXPECT_EQ(pMenu->GetScrollViewRect(), Rect(0, 0, win.width, win.height - 340));

    const std::vector<Node*> vecHeaders = Headers(pScene);
    ASSERT_EQ(vecHeaders.size(), 2u);
    EXPECT_THAT(HeaderTexts(vecHeaders[0]), ElementsAre(LocalText("rollcall_no_attend"), "2"));
    EXPECT_THAT(HeaderTexts(vecHeaders[1]), ElementsAre(LocalText("rollcall_attend"), "6"));
    EXPECT_EQ(vecHeaders[0]->position(), Vec2(20, grid.m_fAbsentHeaderY));
    EXPECT_EQ(vecHeaders[1]->position(), Vec2(20, grid.m_fPresentHeaderY));
    for (Node* pHeader : vecHeaders) {
        EXPECT_EQ(pHeader->anchorPoint(), Vec2(0, 0.5f));
        EXPECT_EQ(pHeader->contentSize(), Size(0.96f * win.width, 55));
        auto* pTitle = dynamic_cast<Label*>(pHeader->children().front().get());
        auto* pCount = dynamic_cast<Label*>(pHeader->children().back().get());
        EXPECT_EQ(pTitle->anchorPoint(), Vec2(0, 0.5f));
        EXPECT_EQ(pTitle->position(), Vec2(80, 27.5f));
        EXPECT_EQ(pCount->anchorPoint(), Vec2(1, 0.5f));
        EXPECT_EQ(pCount->position(), Vec2(0.96f * win.width - 20, 27.5f));
        EXPECT_EQ(pTitle->systemFontSize(), 30);
        EXPECT_EQ(pCount->systemFontSize(), 30);
    }

    EXPECT_THAT(MemberNames(pScene),
                ElementsAre("黃柏翰", "吳欣妤", "王小明", "李佳穎", "張家豪", "劉怡君", "陳冠宇", "楊雅婷"));
    const std::vector<MenuItemSprite*> vecCells = Cells(pScene);
    const std::vector<Label*> vecNames = Names(pScene);
    ASSERT_EQ(vecCells.size(), 8u);
    ASSERT_EQ(vecNames.size(), 8u);
    std::vector<Vec2> vecPlaces = grid.m_vecAbsent;
    // Absent places first and then the present ones, in the same order as the cells, so that index
    // i means the same member in all the lists compared below.
    vecPlaces.insert(vecPlaces.end(), grid.m_vecPresent.begin(), grid.m_vecPresent.end());
    for (size_t i = 0; i < vecCells.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vecCells[i]->position(), vecPlaces[i]);
        EXPECT_EQ(vecNames[i]->string(), MemberNames(pScene)[i]);
        EXPECT_EQ(vecNames[i]->anchorPoint(), Vec2(0.5f, 1));
        EXPECT_EQ(vecNames[i]->position(), vecPlaces[i] - Vec2(0, 68));
        EXPECT_EQ(vecNames[i]->systemFontSize(), 24);
        EXPECT_EQ(vecNames[i]->color(), Color3B::black());
        ASSERT_EQ(vecCells[i]->childCount(), 2u) << "the cell's picture and the avatar";
        Node* pAvatar = vecCells[i]->children().back().get();
        // The bounding box and not the content size, because the avatar's picture may be scaled to
        // reach its 128 points.
        EXPECT_EQ(pAvatar->boundingBox().size, Size(128, 128));
        EXPECT_EQ(pAvatar->boundingBox().midX(), vecCells[i]->contentSize().width / 2);
    }
    // Taps on a member do nothing.
    TapOn(vecCells[0]);
    Backend().step(2);
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_MEMBERS);
    EXPECT_EQ(Cells(pScene).size(), 8u);
}

TEST_F(RecordSceneTest, AWaitingRollCallKeepsItsMarkerOnTheBarAndShowsItsMembersByGender) {
    SaveWaiting(12, 10, 30, "動物園 出口",
                {{101, rolltest::A, "王小明", 1}, {102, rolltest::A, "李佳穎", 2}, {103, rolltest::P, "張家豪", 1}});
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    TapOn(Items(pScene).at(0));
    Node* pBar = pScene->getChildByTag(RecordScene::kRollCallBarTag);
    ASSERT_NE(pBar, nullptr);
    Node* pMarker = pBar->getChildByTag(RecordScene::kWaitingMarkerTag);
    ASSERT_NE(pMarker, nullptr);
    EXPECT_EQ(pMarker->position(), Vec2(pBar->contentSize().width - 130, pBar->contentSize().height / 2));
    EXPECT_THAT(MemberNames(pScene), ElementsAre("王小明", "李佳穎", "張家豪"));
    // The two avatars differ: one picture for gender 1, another for the rest.
    const std::vector<MenuItemSprite*> vecCells = Cells(pScene);
    auto* pMale = dynamic_cast<Sprite*>(vecCells[0]->children().back().get());
    auto* pFemale = dynamic_cast<Sprite*>(vecCells[1]->children().back().get());
    auto* pMale2 = dynamic_cast<Sprite*>(vecCells[2]->children().back().get());
    ASSERT_TRUE(pMale && pFemale && pMale2);
    // Compared by texture, so the test depends on no colours: the two members of gender 1 must
    // share one picture, and the member of gender 2 must have another. The third member is present
    // and the first absent, which shows that the state does not choose the picture.
    EXPECT_NE(pMale->texture(), pFemale->texture());
    EXPECT_EQ(pMale->texture(), pMale2->texture());
}

TEST_F(RecordSceneTest, ARollCallWithoutStudentInfoShowsBothHeadersAtZeroAndNoCells) {
    Fault(BodyFault(kDetailPath, ListOf({RollCallJson("08:00", "校門口")})));
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    ASSERT_EQ(Items(pScene).size(), 1u);
    TapOn(Items(pScene).at(0));
    const std::vector<Node*> vecHeaders = Headers(pScene);
    ASSERT_EQ(vecHeaders.size(), 2u);
    // The number in a header is counted from the member list, so it is 0 here although the reply
    // carries a result text of its own.
    EXPECT_THAT(HeaderTexts(vecHeaders[0]), ElementsAre(LocalText("rollcall_no_attend"), "0"));
    EXPECT_THAT(HeaderTexts(vecHeaders[1]), ElementsAre(LocalText("rollcall_attend"), "0"));
    EXPECT_THAT(Cells(pScene), IsEmpty());
    EXPECT_EQ(pScene->GetScrollView()->contentSize().height, 180);
    // The grid of 180 is far shorter than its view, so it must be pushed up to begin at the top.
    // The header's centre is 30 below that and half its height is 27.5, which puts its upper edge
    // at 793.5.
    EXPECT_FLOAT_EQ(vecHeaders[0]->worldBoundingBox().maxY(), m_world.WinSize().height - 340 - 30 + 27.5f)
        << "the grid starts at the top of its view";
}

TEST_F(RecordSceneTest, FiveAbsentMembersFillTwoRowsAndTheSecondHeaderBeginsBelowThem) {
    // The present members are given first and the absent second, but the screen shows the absent
    // ones first: cells 0 to 4 are 101 to 105, and cells 5 and 6 are 201 and 202.
    Fault(BodyFault(kDetailPath, ListOf({RollCallJson("08:00", "校門口", Generated(201, 2), Generated(101, 5))})));
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    TapOn(Items(pScene).at(0));
    const std::vector<MenuItemSprite*> vecCells = Cells(pScene);
    ASSERT_EQ(vecCells.size(), 7u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(vecCells[i]->position().y, vecCells[0]->position().y);
    EXPECT_EQ(vecCells[4]->position().x, vecCells[0]->position().x) << "the fifth starts the second row";
    EXPECT_EQ(vecCells[4]->position().y, vecCells[0]->position().y - 210);
    const std::vector<Node*> vecHeaders = Headers(pScene);
    ASSERT_EQ(vecHeaders.size(), 2u);
    EXPECT_THAT(HeaderTexts(vecHeaders[0]), ElementsAre(LocalText("rollcall_no_attend"), "5"));
    // A name hangs below its cell and may reach further down than the cell does, so the lower of
    // the two edges is what the next header must clear.
    const float fSecondRowBottom =
        std::min(vecCells[4]->worldBoundingBox().minY(), Names(pScene)[4]->worldBoundingBox().minY());
    EXPECT_LT(vecHeaders[1]->worldBoundingBox().maxY(), fSecondRowBottom);
    EXPECT_GT(vecHeaders[1]->worldBoundingBox().minY(), vecCells[5]->worldBoundingBox().maxY())
        << "the present members follow it";
}

TEST_F(RecordSceneTest, ANameWiderThan150PointsWrapsSmallerInABox) {
    const std::string strLong = "Maximilian Alexander von Hohenzollern";
    Fault(BodyFault(
        kDetailPath,
        ListOf({RollCallJson("08:00", "校門口", std::vector<Member>{{"1", "Amy"}, {"2", strLong}, {"3", kHugeText}},
                             std::vector<Member>{})})));
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 0);
    TapOn(Items(pScene).at(0));
    const std::vector<Label*> vecNames = Names(pScene);
    ASSERT_EQ(vecNames.size(), 3u);
    // Makes sure the test means something: with a font in which this name fits into 150 points the
    // wrapping below would not be asked for at all.
    ASSERT_GT(Label::createWithSystemFont(strLong, kSystemFont, 24)->contentSize().width, 150);
    EXPECT_EQ(vecNames[0]->systemFontSize(), 24);
    EXPECT_EQ(vecNames[0]->dimensions(), Size());
    for (Label* pName : {vecNames[1], vecNames[2]}) {
        EXPECT_EQ(pName->systemFontSize(), 20);
        EXPECT_EQ(pName->dimensions(), Size(150, 80));
        EXPECT_EQ(pName->contentSize(), Size(150, 80));
        EXPECT_EQ(pName->anchorPoint(), Vec2(0.5f, 1));
        EXPECT_EQ(pName->color(), Color3B::black());
    }
    EXPECT_EQ(vecNames[1]->string(), strLong);
    EXPECT_EQ(vecNames[2]->string(), ShownListText(kHugeText)) << "a huge name shows its first characters";
    EXPECT_EQ(MemberNames(pScene)[2], kHugeText) << "the record keeps it whole";
}

// ---- going back

TEST_F(RecordSceneTest, BackGoesOneViewBackWithoutAskingAgainAndLeavesFromTheCounts) {
    RecordScene* pScene = OpenAndWait();
    TapItem(pScene, 1);
    TapOn(Items(pScene).at(0));
    ASSERT_EQ(pScene->GetView(), RECORD_VIEW_MEMBERS);
    // Taken after the last load, so each later request would be one that going back has sent.
    const size_t nSent = Server().Requests().size();

    Backend().pressBack();
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_ROLLCALLS) << "the back key in view 2";
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kRollCallBarTag), nullptr);
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kLocationBarTag), nullptr);
    EXPECT_EQ(pScene->getChildByTag(RecordScene::kMemberListTag), nullptr);
    // This is the single roll call of the second class, drawn again from the list the model still
    // holds.
    EXPECT_THAT(Column(pScene, RecordScene::kCountLabelTag), ElementsAre("10:00"));
    EXPECT_FALSE(IsLoading(pScene));

    m_world.Seconds(0.1);
    TapBackButton(pScene);
    EXPECT_EQ(pScene->GetView(), RECORD_VIEW_CLASSES) << "the back button in view 1";
    EXPECT_THAT(Column(pScene, RecordScene::kNameLabelTag), ElementsAreArray(kDemoClasses));
    EXPECT_TRUE(pScene->GetDropList()->isVisible());
    EXPECT_FALSE(pScene->GetTitleLabel()->isVisible());
    // A request goes out and arrives over several frames, so these give a wrongly sent one time to
    // be seen before the number is compared.
    Backend().step(10);
    EXPECT_EQ(Server().Requests().size(), nSent) << "nothing was asked again";

    Backend().pressBack();
    // The second press comes before a frame has run, while the screen is already on its way out.
    // It must not reach through and pop the main menu too.
    Backend().pressBack();
    EXPECT_EQ(Director::instance().sceneCount(), 1u) << "one press leaves; the second leaves the menu alone";
    Backend().step(2);
    EXPECT_EQ(Director::instance().runningScene(), m_pMainMenu);
    EXPECT_EQ(RecordScene::getInstance(), nullptr);
    // The observers must go with the scene, or a reply arriving later would be handed to an object
    // that no longer exists.
    EXPECT_EQ(NotificationCenter::instance().observerCount("PostGetTouristCheckInList"), 0u);
    EXPECT_EQ(NotificationCenter::instance().observerCount("PostGetTouristCheckInDetail"), 0u);
}

// ---- the date

TEST_F(RecordSceneTest, ChoosingADateInTheBoxLoadsItsCountsAndClosingItUnchangedLoadsThemAgain) {
    RecordScene* pScene = OpenAndWait();
    DropDownList* pDates = pScene->GetDropList();
    TapOn(pDates);
    ASSERT_TRUE(pDates->IsOpen());
    // Row 0 is today, so row 1 is 3 May, a day without roll calls in the demo.
    TableViewCell* pRow = pDates->GetTableView()->cellAtIndex(1);
    ASSERT_NE(pRow, nullptr);
    TapOn(pRow);
    EXPECT_FALSE(pDates->IsOpen());
    ASSERT_TRUE(WaitForReply(pScene));
    EXPECT_EQ(pScene->GetDate(), "2016-05-03");
    EXPECT_EQ(pScene->GetDateLabel()->string(), "2016-05-03");
    EXPECT_THAT(Sent(kCountsPath, "date"), ElementsAre("2016-05-04", "2016-05-03"));
    EXPECT_THAT(Items(pScene), IsEmpty()) << "no roll calls that day";
    // An empty list is a good reply and is cached like the others; offline this date then shows no
    // classes instead of an alert.
    EXPECT_EQ(Cached(CountsKey("2016-05-03")), std::string("[]"));

    TapOn(pDates);
    ASSERT_TRUE(pDates->IsOpen());
    m_world.Tap(20, 20);  // outside the rows
    EXPECT_FALSE(pDates->IsOpen());
    ASSERT_TRUE(WaitForReply(pScene));
    // Closing the box without a choice still asks for the chosen date again, which gives the
    // teacher a way to refresh the counts. That is why 3 May stands here twice.
    EXPECT_THAT(Sent(kCountsPath, "date"), ElementsAre("2016-05-04", "2016-05-03", "2016-05-03"));
}

// ---- failures and offline work

struct FailureCase {
    const char* pszName;
    std::string strFault;
    // The key of the expected text and not the text itself, which is looked up when the case runs.
    const char* pszMessageKey;
};

TEST_F(RecordSceneTest, AnUnreadableCountReplyAlertsAndTheOldItemsOpenNothing) {
    // What came back decides, not the status: an error page and a closed connection leave no JSON
    // and give offline_desc, while an error status with a JSON object in its body can be read but
    // is no list and gives offline_desc2.
    const FailureCase kCases[] = {
        {"HtmlErrorPage", ModeFault(kCountsPath, "html"), "offline_desc"},
        {"ConnectionClosed", ModeFault(kCountsPath, "close"), "offline_desc"},
        {"ErrorStatusWithJson", ModeFault(kCountsPath, "json500"), "offline_desc2"},
        {"ErrorObject", BodyFault(kCountsPath, R"({"success":false,"error":"missing date"})"), "offline_desc2"},
    };
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        RecordScene* pScene = OpenAndWait();
        ASSERT_EQ(Items(pScene).size(), 2u);
        // Set after the first load has succeeded, so the fault meets the request for the other
        // date and there are old items on the screen that could be tapped.
        Fault(c.strFault);
        pScene->GetDropList()->setSelectedIndex(2);
        // Called directly in the way the box does when it closes. Index 2 is 2 May, the date whose
        // cache entry is checked below.
        pScene->menuCallbackOnDropListClose(pScene->GetDropList());
        ASSERT_TRUE(WaitForReply(pScene));
        CCAlert* pAlert = Alert(pScene);
        ASSERT_NE(pAlert, nullptr);
        // Without this, a key missing from the text table could stand on both sides of the next
        // comparison and pass.
        EXPECT_NE(std::string(LocalText(c.pszMessageKey)), c.pszMessageKey) << "the table has the text";
        EXPECT_EQ(pAlert->GetMessage(), LocalText(c.pszMessageKey));
        EXPECT_EQ(pAlert->GetType(), ALERT_TYPE_CONFIRM);
        EXPECT_EQ(pAlert->zOrder(), 10);
        EXPECT_EQ(Items(pScene).size(), 2u) << "view 0 is not redrawn";
        EXPECT_EQ(Cached(CountsKey("2016-05-02")), std::nullopt);
        m_world.Seconds(0.5);
        TapOn(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
        m_world.Seconds(0.5);
        ASSERT_EQ(Alert(pScene), nullptr);
        // The item is still on the screen and takes the tap, but the model's counts were released
        // when the date changed, so the choice is refused and no request goes out.
        TapOn(Items(pScene).at(0));
        Backend().step(10);
        EXPECT_THAT(Sent(kDetailPath, "class_id"), IsEmpty()) << "the old item opens nothing";
        EXPECT_EQ(pScene->GetView(), RECORD_VIEW_CLASSES);
        EXPECT_FALSE(IsLoading(pScene));
        Director::instance().popScene();
        Backend().step(2);
        ASSERT_TRUE(Server().Reset());
    }
}

// View 0 is never drawn when the first reply cannot be read: the screen must
// already stand as view 0 does, with the date box and without the labels of
// views 1 and 2 over it.
TEST_F(RecordSceneTest, AFirstCountReplyThatCannotBeReadLeavesTheDateBoxWithoutTheTitleAndDate) {
    struct FirstReplyCase {
        const char* pszName;
        std::string strFault;  // empty: none
        bool bOnline;          // false: a date never seen online, nothing cached
        const char* pszMessageKey;
    };
    const FirstReplyCase kCases[] = {
        {"HtmlErrorPage", ModeFault(kCountsPath, "html"), true, "offline_desc"},
        {"ErrorObject", BodyFault(kCountsPath, R"({"success":false,"error":"missing date"})"), true, "offline_desc2"},
        {"OfflineWithoutACache", "", false, "offline_desc"},
    };
    // The passes share one store. The third finds no cached counts for today only because the two
    // before it got replies that could not be read, and those are not stored.
    for (const FirstReplyCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        if (!c.strFault.empty()) Fault(c.strFault);
        g_bOnlineMode = c.bOnline;
        RecordScene* pScene = OpenAndWait();
        ASSERT_NE(Alert(pScene), nullptr);
        EXPECT_EQ(Alert(pScene)->GetMessage(), LocalText(c.pszMessageKey));
        EXPECT_EQ(pScene->GetView(), RECORD_VIEW_CLASSES);
        EXPECT_TRUE(pScene->GetDropList()->isVisible());
        EXPECT_FALSE(pScene->GetTitleLabel()->isVisible()) << "views 1 and 2 only";
        EXPECT_FALSE(pScene->GetDateLabel()->isVisible()) << "views 1 and 2 only";
        Director::instance().popScene();
        Backend().step(2);
        ASSERT_TRUE(Server().Reset());
    }
}

TEST_F(RecordSceneTest, AnUnreadableRollCallReplyAlertsAndStaysInTheCountsWithoutTheWaitingOnes) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    const FailureCase kCases[] = {
        {"HtmlErrorPage", ModeFault(kDetailPath, "html"), "offline_desc"},
        {"ConnectionReset", ModeFault(kDetailPath, "reset"), "offline_desc"},
        {"ErrorObject", BodyFault(kDetailPath, R"({"success":false})"), "offline_desc"},
    };
    // One scene serves the three cases: after a failed detail reply the counts are still held and
    // drawn, so the same item can be tapped again once the alert has been answered.
    RecordScene* pScene = OpenAndWait();
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.pszName);
        Fault(c.strFault);
        TapItem(pScene, 0);
        CCAlert* pAlert = Alert(pScene);
        ASSERT_NE(pAlert, nullptr);
        EXPECT_EQ(pAlert->GetMessage(), LocalText(c.pszMessageKey));
        EXPECT_EQ(pScene->GetView(), RECORD_VIEW_CLASSES);
        EXPECT_NE(pScene->getChildByTag(RecordScene::kClassListTag), nullptr);
        EXPECT_EQ(pScene->getChildByTag(RecordScene::kRollCallListTag), nullptr) << "the waiting one is not shown";
        EXPECT_EQ(Cached(DetailKey("2016-05-04", 12)), std::nullopt);
        m_world.Seconds(0.5);
        TapOn(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
        m_world.Seconds(0.5);
    }
}

TEST_F(RecordSceneTest, OfflineTheRecordsComeFromTheLastOnlineRepliesAndADateNeverSeenAlerts) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    // An online visit first, with the counts and one class opened, which fills the cache for both
    // views. The times it shows are the measure for the offline passes.
    RecordScene* pOnline = OpenAndWait();
    TapItem(pOnline, 0);
    const std::vector<std::string> vecTimes = Column(pOnline, RecordScene::kCountLabelTag);
    ASSERT_EQ(vecTimes.size(), 3u);
    Director::instance().popScene();
    Backend().step(2);
    const size_t nSent = Server().Requests().size();

    for (bool bBySwitch : {true, false}) {
        SCOPED_TRACE(bBySwitch ? "offline by the switch" : "no connection");
        // Two separate ways of being offline, one at a time: in the first pass the mode is
        // switched off with the connection there, in the second the mode is on and the connection
        // is missing.
        g_bOnlineMode = !bBySwitch;
        m_bInternet = bBySwitch;
        RecordScene* pScene = RecordScene::create();
        EXPECT_FALSE(IsLoading(pScene)) << "the cached reply came inside the request";
        EXPECT_THAT(Column(pScene, RecordScene::kNameLabelTag), ElementsAreArray(kDemoClasses));
        // The cached reply says 2 and the waiting roll call adds 1, so the merge also runs over a
        // cached reply, and once only.
        EXPECT_EQ(Column(pScene, RecordScene::kCountLabelTag).front(), CountText(3));
        Director::instance().pushScene(pScene);
        Backend().step();
        TapItem(pScene, 0);
        EXPECT_EQ(Column(pScene, RecordScene::kCountLabelTag), vecTimes);
        EXPECT_THAT(Markers(pScene), ElementsAre(true, false, false));

        // Another date was never seen online: nothing is cached for it.
        Backend().pressBack();
        // Entry 5 is 29 April, for which neither a request nor a cache entry exists, so the alert
        // comes inside the call without a wait.
        pScene->GetDropList()->setSelectedIndex(5);
        pScene->menuCallbackOnDropListClose(pScene->GetDropList());
        ASSERT_NE(Alert(pScene), nullptr);
        EXPECT_EQ(Alert(pScene)->GetMessage(), LocalText("offline_desc"));
        EXPECT_FALSE(IsLoading(pScene));
        Director::instance().popScene();
        Backend().step(2);
    }
    Backend().step(10);
    EXPECT_EQ(Server().Requests().size(), nSent);
}

// ---- texts of every kind

TEST_F(RecordSceneTest, OddAndHugeTextsShowIntactOrCutAndNothingBreaks) {
    Json::Value counts(Json::arrayValue);
    counts[0u]["class_id"] = "12";
    counts[0u]["class_name"] = kOddText;
    counts[0u]["count"] = "1";
    counts[1u]["class_id"] = "13";
    counts[1u]["class_name"] = kHugeText;
    counts[1u]["count"] = "1";
    Fault(BodyFault(kCountsPath, JsonUtil::WriteCompact(counts)));
    // The odd text stands in for the time and the huge one for the location and the handler, so
    // each label of an item gets something it was not laid out for.
    Json::Value rollCall = RollCallJson(kOddText, kHugeText, std::vector<Member>{{"1", kOddText, "2"}});
    rollCall["checkin_info"]["checkin_handler"] = kHugeText;
    Fault(BodyFault(kDetailPath, ListOf({rollCall})));
    GameData::Share()->m_PlayerInfo.m_strName = kOddText;
    RecordScene* pScene = OpenAndWait();
    EXPECT_THAT(Column(pScene, RecordScene::kNameLabelTag), ElementsAre(kOddText, ShownListText(kHugeText)));
    // Both boxes are in the item's own coordinates and can be compared directly: the name grows
    // from the left and the count from the right.
    EXPECT_LE(LabelOn(Items(pScene)[1], RecordScene::kNameLabelTag)->boundingBox().maxX(),
              LabelOn(Items(pScene)[1], RecordScene::kCountLabelTag)->boundingBox().minX())
        << "a long name keeps clear of the count";
    EXPECT_EQ(pScene->GetTitleLabel()->string(), RecordTitleText(LocalText("rollcall_title"), kOddText));

    TapItem(pScene, 0);
    MenuItemSprite* pItem = Items(pScene).at(0);
    EXPECT_EQ(TextOn(pItem, RecordScene::kNameLabelTag), ShownListText(kHugeText));
    EXPECT_EQ(TextOn(pItem, RecordScene::kCountLabelTag), kOddText);
    EXPECT_EQ(LocationOf(pItem->getChildByTag(RecordScene::kLocationItemBarTag))->string(), ShownListText(kHugeText));
    for (int nTag : {RecordScene::kNameLabelTag, RecordScene::kCountLabelTag, RecordScene::kResultLabelTag})
        EXPECT_LE(LabelOn(pItem, nTag)->boundingBox().size.width, pItem->contentSize().width) << nTag;
    TapOn(pItem);
    EXPECT_THAT(MemberNames(pScene), ElementsAre(kOddText));
    m_world.Png("records_odd_texts");
}

// ---- pictures for people to look at

const Color4B kTopBar(0x1B, 0x4C, 0x80, 255);
// The pictures are compared with these colours exactly, so a sampled point has to lie on plain
// colour, away from texts and from edges where colours are blended.
const Color4B kBackground(0xEE, 0xF2, 0xF7, 255);
const Color4B kCard(0xFF, 0xFF, 0xFF, 255);
const Color4B kRed(0xD2, 0x56, 0x4B, 255);
const Color4B kGreen(0x27, 0x82, 0x5A, 255);

// A point of a node's own picture that no text covers: near its left end.
Vec2 LeftEnd(Node* pNode) {
    // 20 points in from the left, since the texts on an item begin at 30.
    const Rect box = pNode->worldBoundingBox();
    return Vec2(box.minX() + 20, box.midY());
}

TEST_F(RecordSceneTest, TheThreeViewsAtTheDesignSize) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    RecordScene* pScene = OpenAndWait();
    const Size win = m_world.WinSize();
    m_world.Png("records_view0");
    EXPECT_EQ(m_world.At(win.width / 2 + 200, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(10, 20), kBackground);
    const Rect box = pScene->GetDropList()->worldBoundingBox();
    EXPECT_EQ(m_world.At(box.minX() + 20, box.midY()), kCard) << "the date box";
    for (MenuItemSprite* pItem : Items(pScene)) {
        const Vec2 card = LeftEnd(pItem);
        EXPECT_EQ(m_world.At(card.x, card.y), kCard);
    }

    TapItem(pScene, 0);
    m_world.Png("records_view1");
    Node* pMarker = Items(pScene)[0]->getChildByTag(RecordScene::kWaitingMarkerTag);
    const Rect marker = pMarker->worldBoundingBox();
    EXPECT_EQ(m_world.At(marker.minX() + 4, marker.midY()), kRed) << "the red marker";
    Node* pLow = Items(pScene)[1]->getChildByTag(RecordScene::kLocationItemBarTag);
    // Taken at the right end, because the location's text starts from the left.
    EXPECT_EQ(m_world.At(pLow->worldBoundingBox().maxX() - 10, pLow->worldBoundingBox().midY()), kTopBar);

    // Item 1 is the server's roll call of 09:05, behind the waiting one. It has two absent
    // members, so the first cell below is sure to be an absent one.
    TapOn(Items(pScene).at(1));
    m_world.Png("records_view2");
    const std::vector<Node*> vecHeaders = Headers(pScene);
    ASSERT_EQ(vecHeaders.size(), 2u);
    EXPECT_EQ(m_world.At(vecHeaders[0]->worldBoundingBox().midX(), vecHeaders[0]->worldBoundingBox().midY()), kRed);
    EXPECT_EQ(m_world.At(vecHeaders[1]->worldBoundingBox().midX(), vecHeaders[1]->worldBoundingBox().midY()), kGreen);
    const Rect cell = Cells(pScene).at(0)->worldBoundingBox();
    EXPECT_EQ(m_world.At(cell.minX() + 2, cell.midY()), kRed) << "an absent member's frame";
}

TEST_F(WideRecordSceneTest, TheThreeViewsInAWideWindow) {
    SaveWaiting(12, 10, 30, "動物園 出口");
    const Size win = m_world.WinSize();
    // The design keeps its height of 1136 and the width follows the window: 1920 * 1136 / 1080 is
    // 2019.6, cut to 2019.
    ASSERT_EQ(win, Size(2019, 1136));
    RecordScene* pScene = OpenAndWait();
    m_world.Png("records_view0_wide");
    EXPECT_EQ(m_world.At(20, win.height - 10), kTopBar) << "the bar runs the whole width";
    EXPECT_EQ(m_world.At(win.width - 20, win.height - 10), kTopBar);
    EXPECT_EQ(m_world.At(win.width - 20, win.height / 2), kBackground) << "the background covers the whole width";
    ExpectClassList(pScene, {"六年甲班", "Grade 5 Maple"}, {CountText(3), CountText(1)}, win);

    TapItem(pScene, 0);
    m_world.Png("records_view1_wide");
    // The same 365 as in the narrow window: a wider one moves the items to its middle but leaves
    // the heights of the list alone.
    EXPECT_EQ(Items(pScene)[0]->position(), Vec2(win.width / 2, 365));

    TapOn(Items(pScene).at(1));
    m_world.Png("records_view2_wide");
    const MemberGridLayout grid = LayOutMemberGrid(win.width, 2, 6);
    // Cells 0 and 1 are the absent members, so cell 3 is the second of the present ones.
    EXPECT_EQ(Cells(pScene).at(3)->position(), grid.m_vecPresent.at(1));
    const Rect header = Headers(pScene).at(1)->worldBoundingBox();
    // The point lies 60 inside the right end, left of the count that is set against that end at
    // 20, so it hits the header's plain colour.
    EXPECT_EQ(m_world.At(header.maxX() - 60, header.midY()), kGreen) << "the headers span the window";
}

}  // namespace
}  // namespace uitest
