// Every operation of the web API as the stand-in server receives it (action,
// exact body, decoded fields) and answers it, and the offline path of every
// reading operation from the cache.

#include "ApiTestFixture.h"

namespace apitest {
namespace {

using engine::NotificationPayload;

// One call seen from every side: what it returns and posts, what the server receives and what it
// replies. The body is held both raw and decoded because each catches something else: strBody pins
// the escaping byte for byte, while fields shows that the server reads the intended values out of
// it.
struct OperationCase {
    const char* pszName;
    std::function<int(Network&)> send;
    const char* pszNotification;
    const char* pszPath;
    std::string strBody;  // exactly as sent
    Fields fields;        // as the server decodes them
    std::function<bool(const Json::Value&)> accepted;  // the server's reply made sense
};

void PrintTo(const OperationCase& c, std::ostream* os) { *os << c.pszName; }

// Builds a record in the order the rows below list it. In the request nGender travels as a JSON
// string and nDisable as a number, as the expected bodies show.
stSettingUserInfo Tourist(int nId, const char* pszName, const char* pszDesc, int nGender, const char* pszCode,
                          int nDisable) {
    stSettingUserInfo info;
    info.m_nUserID = nId;
    info.m_strName = pszName;
    info.m_strDesc = pszDesc;
    info.m_nGender = nGender;
    info.m_strCode = pszCode;
    info.m_nDisable = nDisable;
    return info;
}

// A reply that lacks the member counts as a failure, through the default of false.
bool Succeeded(const Json::Value& reply) { return JsonUtil::GetBool(reply, "success", false); }

// One matching entry is enough. Entries without a checkin_info object are passed over, not treated
// as an error.
bool HasLocation(const Json::Value& reply, const char* pszLocation) {
    for (const Json::Value& entry : reply) {
        const Json::Value* pInfo = JsonUtil::ObjectMember(entry, "checkin_info");
        if (pInfo && JsonUtil::GetString(*pInfo, "location") == pszLocation) return true;
    }
    return false;
}

// The table is a static inside a function, so it is built at first use and does not depend on the
// order in which other globals are initialised.
const std::vector<OperationCase>& OperationCases() {
    // Values are percent-encoded and field names are not. "Zoo & Park" is sent as
    // Zoo%20%26%20Park, with %20 and not a plus for the space, and the id list [101,102] as
    // %5B101%2C102%5D, yet the brackets in student_status[101] stay as they are. A change to
    // either side of this breaks the exact comparison of the bodies.
    static const std::vector<OperationCase> s_cases = {
        {"ClassList", [](Network& n) { return n.PostGetClassList(7); }, "PostGetClassList",
         "/api/api2/getUserClassList", "user_id=7", {{"user_id", "7"}},
         [](const Json::Value& r) { return r.isArray() && r.size() == 3; }},
        {"CheckInList", [](Network& n) { return n.PostGetTouristCheckInList("2016-05-04", 3, 7); },
         "PostGetTouristCheckInList", "/api/api2/getTouristCheckInList", "date=2016-05-04&school_id=3&user_id=7",
         {{"date", "2016-05-04"}, {"school_id", "3"}, {"user_id", "7"}},
         [](const Json::Value& r) { return r.isArray() && r.size() == 2; }},
        {"CheckInDetail", [](Network& n) { return n.PostGetTouristCheckInDetail("2016-05-04", 12); },
         "PostGetTouristCheckInDetail", "/api/api2/getTouristCheckInDetail", "date=2016-05-04&class_id=12",
         {{"date", "2016-05-04"}, {"class_id", "12"}},
         [](const Json::Value& r) { return r.isArray() && r.size() == 2 && HasLocation(r, "Zoo & Park 企鵝館"); }},
        {"TouristInfo", [](Network& n) { return n.PostGetTouristInfoByClassId(12, true); },
         "PostGetTouristInfoByClassId", "/api/api2/getTouristInfoByClassId", "class_id=12", {{"class_id", "12"}},
         [](const Json::Value& r) { return Succeeded(r) && r["tourists"].size() == 8; }},
        {"TouristInfo1", [](Network& n) { return n.PostGetTouristInfoByClassId1(14, false); },
         "PostGetTouristInfoByClassId1", "/api/api2/getTouristInfoByClassId", "class_id=14", {{"class_id", "14"}},
         [](const Json::Value& r) { return Succeeded(r) && r["tourists"].size() == 40; }},
        {"StudentList", [](Network& n) { return n.PostGetStudentListByClassId(12); }, "PostGetStudentListByClassId",
         "/api/api2/getStudentListByClassId", "classid=12", {{"classid", "12"}},
         [](const Json::Value& r) { return r.isArray() && r.size() == 8; }},
        {"Submit",
         [](Network& n) { return n.PostSubmitTouristChekIn(7, 12, "1700000000", "Zoo & Park", {101, 102}, {103}); },
         "PostSubmitTouristChekIn", "/api/api2/submitTouristCheckIn",
         "teacher_id=7&class_id=12&time=1700000000&location=Zoo%20%26%20Park"
         "&student_status[101]=1&student_status[102]=1&student_status[103]=0",
         {{"teacher_id", "7"}, {"class_id", "12"}, {"time", "1700000000"}, {"location", "Zoo & Park"},
          {"student_status[101]", "1"}, {"student_status[102]", "1"}, {"student_status[103]", "0"}},
         Succeeded},
        {"SubmitOffline",
         [](Network& n) {
             // The location is made of characters that mean something in a form. The plus matters
             // most: sent bare it would be decoded as a space, so it has to go out as %2B. The
             // first id list is marked 1 and the second 0, giving 201=1, 202=0 and 203=0. The path
             // is that of the plain submit; only the notification's name differs.
             return n.PostSubmitTouristChekInOffline(7, 13, "1700000100", "a=b+c;d", {201}, {202, 203});
         },
         "PostSubmitTouristChekInOffline", "/api/api2/submitTouristCheckIn",
         "teacher_id=7&class_id=13&time=1700000100&location=a%3Db%2Bc%3Bd"
         "&student_status[201]=1&student_status[202]=0&student_status[203]=0",
         {{"teacher_id", "7"}, {"class_id", "13"}, {"time", "1700000100"}, {"location", "a=b+c;d"},
          {"student_status[201]", "1"}, {"student_status[202]", "0"}, {"student_status[203]", "0"}},
         Succeeded},
        {"SubmitOfNobody", [](Network& n) { return n.PostSubmitTouristChekIn(7, 12, "1700000200", "", {}, {}); },
         "PostSubmitTouristChekIn", "/api/api2/submitTouristCheckIn",
         "teacher_id=7&class_id=12&time=1700000200&location=",
         {{"teacher_id", "7"}, {"class_id", "12"}, {"time", "1700000200"}, {"location", ""}}, Succeeded},
        {"GenCode", [](Network& n) { return n.PostGenTouristCode({101, 102}); }, "PostGenTouristCode",
         "/api/api2/genTouristCode", "tourist_user_ids=%5B101%2C102%5D", {{"tourist_user_ids", "[101,102]"}},
         [](const Json::Value& r) { return Succeeded(r) && r["user_codes"].size() == 2; }},
        {"GenCodeOfNobody", [](Network& n) { return n.PostGenTouristCode({}); }, "PostGenTouristCode",
         "/api/api2/genTouristCode", "tourist_user_ids=%5B%5D", {{"tourist_user_ids", "[]"}},
         [](const Json::Value& r) { return Succeeded(r) && r["user_codes"].empty(); }},
        {"SetInfo",
         [](Network& n) {
             // Each tourist becomes one field whose value is a JSON object, escaped as a whole.
             // The id appears only in the field's name, as in tourists_info[102], and not inside
             // the object. The second tourist has an ampersand and an equals sign in its texts,
             // which must arrive as %26 and %3D.
             return n.PostSetTouristInfo({Tourist(101, "Ann", "", 2, "0A1B", 0), Tourist(102, "B&b", "x=y", 1, "", 1)});
         },
         "PostSetTouristInfo", "/api/api2/setTouristInfo",
         "tourists_info[101]=%7B%22name%22%3A%22Ann%22%2C%22desc%22%3A%22%22%2C%22gender%22%3A%222%22%2C"
         "%22code%22%3A%220A1B%22%2C%22is_disable%22%3A0%7D"
         "&tourists_info[102]=%7B%22name%22%3A%22B%26b%22%2C%22desc%22%3A%22x%3Dy%22%2C%22gender%22%3A%221%22%2C"
         "%22code%22%3A%22%22%2C%22is_disable%22%3A1%7D",
         {{"tourists_info[101]", R"({"name":"Ann","desc":"","gender":"2","code":"0A1B","is_disable":0})"},
          {"tourists_info[102]", R"({"name":"B&b","desc":"x=y","gender":"1","code":"","is_disable":1})"}},
         [](const Json::Value& r) { return Succeeded(r) && JsonUtil::GetInt(r, "updated") == 2; }},
    };
    return s_cases;
}

class Operations : public ApiTest, public ::testing::WithParamInterface<OperationCase> {
protected:
    // Some rows write to the server while others count what it holds, such as the 8 tourists of
    // class 12. Fresh data for each test keeps the results independent of the order they run in.
    bool ResetsData() const override { return true; }
};

TEST_P(Operations, ReachTheServerAsWrittenAndComeBackUnderTheirName) {
    const OperationCase& c = GetParam();
    EXPECT_GT(c.send(*Network::getInstance()), 0);
    ASSERT_TRUE(WaitForPosted(1));
    // The wait ends at one notification or more, so the exact count is checked separately.
    ASSERT_EQ(m_pLog->Count(), 1u);
    const Posted& posted = m_pLog->All()[0];
    EXPECT_EQ(posted.strName, c.pszNotification);
    Json::Value reply = Parsed(posted.strText);
    EXPECT_TRUE(c.accepted(reply)) << posted.strText;

    Json::Value request = OnlyRequest(c.pszPath);
    EXPECT_EQ(request["method"].asString(), "POST");
    // The parameters travel in the body alone; nothing may be repeated in the URL.
    EXPECT_EQ(request["query"].asString(), "");
    EXPECT_EQ(request["content_type"].asString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(request["body"].asString(), c.strBody);
    // The fields are compared in sequence, so their order counts as well as their names and
    // values.
    EXPECT_EQ(Form(request), c.fields);
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Operations, ::testing::ValuesIn(OperationCases()),
                         [](const auto& info) { return std::string(info.param.pszName); });

// ---- texts that need escaping, end to end

class OperationsData : public ApiTest {
protected:
    bool ResetsData() const override { return true; }
};

TEST_F(OperationsData, QuotesAndBackslashesInATouristSurviveTheJson) {
    // The final backslash is the hard case: left unescaped, it would swallow the quote that closes
    // the JSON string and run the name into the next member.
    const std::string strName = "Ann \"the\" \\fox\\";
    const std::string strDesc = "line\nbreak, tab\t & \"quote\" 王";
    Network::getInstance()->PostSetTouristInfo({Tourist(101, strName.c_str(), strDesc.c_str(), 2, "0A1B", 1)});
    ASSERT_TRUE(WaitForPosted(1));
    EXPECT_TRUE(Succeeded(Parsed(m_pLog->All()[0].strText))) << m_pLog->All()[0].strText;

    Json::Value request = OnlyRequest("/api/api2/setTouristInfo");
    Fields fields = Form(request);
    // The description holds a bare ampersand. A single field here means it was percent-encoded and
    // did not split the form.
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].first, "tourists_info[101]");
    // This is the value after form decoding, so only the JSON escapes remain: quotes, backslashes,
    // the line break and the tab are escaped, while the ampersand and the Chinese character stand
    // as they are.
    EXPECT_EQ(fields[0].second,
              "{\"name\":\"Ann \\\"the\\\" \\\\fox\\\\\",\"desc\":\"line\\nbreak, tab\\t & \\\"quote\\\" 王\","
              "\"gender\":\"2\",\"code\":\"0A1B\",\"is_disable\":1}");

    // Read back through the API: the server stored the texts themselves.
    Network::getInstance()->PostGetTouristInfoByClassId1(12, false);
    ASSERT_TRUE(WaitForPosted(2));
    // Tourist 101 comes first in class 12, and is listed even though the write above has just
    // disabled it.
    Json::Value tourist = Parsed(m_pLog->All()[1].strText)["tourists"][0u];
    EXPECT_EQ(tourist["user_id"].asString(), "101");
    EXPECT_EQ(tourist["name"].asString(), strName);
    EXPECT_EQ(tourist["desc"].asString(), strDesc);
    EXPECT_EQ(tourist["is_disable"].asInt(), 1);
}

TEST_F(OperationsData, ALocationWithAnAmpersandStaysOneField) {
    Network::getInstance()->PostSubmitTouristChekIn(7, 12, "1700000000", "Zoo & Park", {101, 102, 103, 104},
                                                    {105, 106, 107, 108});
    ASSERT_TRUE(WaitForPosted(1));
    ASSERT_TRUE(Succeeded(Parsed(m_pLog->All()[0].strText))) << m_pLog->All()[0].strText;
    Fields fields = Form(OnlyRequest("/api/api2/submitTouristCheckIn"));
    // Four fixed fields and eight statuses make 12. A bare ampersand would cut the location to
    // "Zoo " and add a thirteenth field.
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[3], (std::pair<std::string, std::string>("location", "Zoo & Park")));
    // The statuses follow the location directly, those of the first id list ahead of those of the
    // second.
    EXPECT_EQ(fields[4].first, "student_status[101]");
}

// Operations that send have no cached answer to fall back on, so they skip the online test and
// always queue. Both switches are off here, yet the requests arrive, because m_bInternet changes
// only what the client is told about the connection and not the connection itself.
TEST_F(OperationsData, OperationsThatSendDoSoEvenWhenOffline) {
    g_bOnlineMode = false;
    m_bInternet = false;
    Network* pNetwork = Network::getInstance();
    EXPECT_GT(pNetwork->PostSubmitTouristChekInOffline(7, 12, "1700000000", "x", {101}, {}), 0);
    EXPECT_GT(pNetwork->PostGenTouristCode({101}), 0);
    EXPECT_GT(pNetwork->PostSetTouristInfo({Tourist(101, "Ann", "", 2, "0A1B", 0)}), 0);
    // Nothing is answered inside the calls, in contrast to the reading operations when offline.
    EXPECT_EQ(m_pLog->Count(), 0u);
    ASSERT_TRUE(WaitForPosted(3));
    EXPECT_EQ(RequestCount(), 3u);
}

// ---- offline: every reading operation from the cache

struct OfflineCase {
    const char* pszName;
    std::function<int(Network&)> send;
    const char* pszNotification;
    const char* pszKey;  // the literal key the reply is cached under
};

void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.pszName; }

// The keys are spelled out here, not built, so that a change in how the client composes them shows
// up; replies already cached under the old keys would no longer be found. The parts are joined
// without a separator: date 2016-05-04, school 3 and user 7 end in 2016-05-0437. The forms of the
// tourist query with and without the 1 share the prefix tourist_byclass_.
const std::vector<OfflineCase>& OfflineCases() {
    static const std::vector<OfflineCase> s_cases = {
        {"ClassList", [](Network& n) { return n.PostGetClassList(5); }, "PostGetClassList", "classlist_5"},
        {"CheckInList", [](Network& n) { return n.PostGetTouristCheckInList("2016-05-04", 3, 7); },
         "PostGetTouristCheckInList", "tourist_checkin_list_2016-05-0437"},
        {"CheckInDetail", [](Network& n) { return n.PostGetTouristCheckInDetail("2016-05-04", 12); },
         "PostGetTouristCheckInDetail", "tourist_checkin_detail_2016-05-0412"},
        {"TouristInfo", [](Network& n) { return n.PostGetTouristInfoByClassId(12, true); },
         "PostGetTouristInfoByClassId", "tourist_byclass_12"},
        {"TouristInfo1WithCache", [](Network& n) { return n.PostGetTouristInfoByClassId1(14, true); },
         "PostGetTouristInfoByClassId1", "tourist_byclass_14"},
        {"StudentList", [](Network& n) { return n.PostGetStudentListByClassId(13); }, "PostGetStudentListByClassId",
         "stulist_byclass_13"},
    };
    return s_cases;
}

class OperationsOffline : public ApiTest, public ::testing::WithParamInterface<OfflineCase> {
protected:
    // The reply comes inside the call, with no request and no frame.
    void ExpectAnsweredAtOnce(const OfflineCase& c, const std::string& strText) {
        const size_t nBefore = m_pLog->Count();
        // An id of 0 tells the caller that no request was queued and that the answer has already
        // been delivered.
        EXPECT_EQ(c.send(*Network::getInstance()), 0);
        ASSERT_EQ(m_pLog->Count(), nBefore + 1);
        const Posted& posted = m_pLog->All().back();
        EXPECT_EQ(posted.strName, c.pszNotification);
        EXPECT_EQ(posted.eKind, NotificationPayload::Kind::Text);
        EXPECT_EQ(posted.strText, strText);
    }
};

TEST_P(OperationsOffline, AnswerFromTheCacheWhenTheTeacherChoseOffline) {
    const OfflineCase& c = GetParam();
    // The cached text contains its own key, so an answer read from another entry could not pass
    // for this one.
    const std::string strCached = std::string("[{\"cached\":\"") + c.pszKey + "\"}]";
    sqliteDB::Share()->setStringForKey(c.pszKey, strCached);
    g_bOnlineMode = false;
    ExpectAnsweredAtOnce(c, strCached);
    EXPECT_EQ(m_nProbes, 0) << "the platform is not asked";
    // Ten frames give a queued request time to show itself as a second notification.
    m_pBackend->step(10);
    EXPECT_EQ(m_pLog->Count(), 1u);
    EXPECT_EQ(RequestCount(), 0u);
}

// The teacher's choice is left at online here; the missing connection alone must send the read to
// the cache.
TEST_P(OperationsOffline, AnswerFromTheCacheWithoutAConnection) {
    const OfflineCase& c = GetParam();
    sqliteDB::Share()->setStringForKey(c.pszKey, "{\"success\":true,\"tourists\":[]}");
    m_bInternet = false;
    ExpectAnsweredAtOnce(c, "{\"success\":true,\"tourists\":[]}");
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_P(OperationsOffline, AnswerAnEmptyTextWhenNothingIsCached) {
    const OfflineCase& c = GetParam();
    // The neighbour's key is the wanted one with a 9 behind it, for example classlist_59 beside
    // classlist_5. A lookup by prefix would return it, so the empty answer shows that keys are
    // matched whole.
    sqliteDB::Share()->setStringForKey((std::string(c.pszKey) + "9").c_str(), "[\"a neighbour's key\"]");
    m_bInternet = false;
    ExpectAnsweredAtOnce(c, "");
    EXPECT_EQ(RequestCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, OperationsOffline, ::testing::ValuesIn(OfflineCases()),
                         [](const auto& info) { return std::string(info.param.pszName); });

// With the cache refused the observers are still notified, but with kind None. That differs from a
// cache miss, which is an empty text, and it holds although a reply is stored under the very key.
TEST_F(OperationsData, TouristInfoWithoutTheCacheAnswersNothingOffline) {
    sqliteDB::Share()->setStringForKey("tourist_byclass_14", "{\"success\":true}");
    m_bInternet = false;
    Network* pNetwork = Network::getInstance();
    EXPECT_EQ(pNetwork->PostGetTouristInfoByClassId1(14, false), 0);
    EXPECT_EQ(pNetwork->PostGetTouristInfoByClassId(14, false), 0);
    ASSERT_EQ(m_pLog->Count(), 2u);
    EXPECT_EQ(m_pLog->Names(),
              (std::vector<std::string>{"PostGetTouristInfoByClassId1", "PostGetTouristInfoByClassId"}));
    for (const Posted& posted : m_pLog->All()) EXPECT_EQ(posted.eKind, NotificationPayload::Kind::None);
    EXPECT_EQ(RequestCount(), 0u);
}

TEST_F(OperationsData, OnlineReadsDoNotAnswerFromTheCache) {
    sqliteDB::Share()->setStringForKey("classlist_7", "[\"stale\"]");
    Network::getInstance()->PostGetClassList(7);
    ASSERT_TRUE(WaitForPosted(1));
    // The cached list has one entry and the server's has three, so the size tells where the answer
    // came from.
    EXPECT_EQ(Parsed(m_pLog->All()[0].strText).size(), 3u);
    EXPECT_EQ(RequestCount("/api/api2/getUserClassList"), 1u);
}

// A class or member list longer than the list limit is given up as it
// arrives, before the whole of it is kept; other replies keep the larger cap.
TEST_F(OperationsData, AListReplyOverTheListLimitArrivesEmptyAndOtherRepliesDoNot) {
    Json::Value extra(Json::objectValue);
    // The faults below send 30000 bytes, which lies over this limit and under the general cap. The
    // same size can therefore fail a list reply and pass another one.
    extra["max_list_reply_bytes"] = 20000;
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    const struct {
        const char* pszPath;
        std::function<int(Network&)> send;
        // True where the list limit applies. The check-in list is an array too, but it falls under
        // the larger cap.
        bool bList;
    } kCases[] = {
        {"/api/api2/getUserClassList", [](Network& n) { return n.PostGetClassList(7); }, true},
        {"/api/api2/getTouristInfoByClassId", [](Network& n) { return n.PostGetTouristInfoByClassId(12, true); }, true},
        {"/api/api2/getStudentListByClassId", [](Network& n) { return n.PostGetStudentListByClassId(12); }, true},
        {"/api/api2/getTouristCheckInList",
         [](Network& n) { return n.PostGetTouristCheckInList("2024-06-01", 3, 7); }, false},
    };
    // The rounds share one client, so each also shows that the queue goes on after the reply
    // before it was given up.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszPath);
        const size_t nBefore = m_pLog->Count();
        Json::Value fault(Json::objectValue);
        fault["path"] = c.pszPath;
        fault["mode"] = "big";
        fault["size"] = 30000;
        ASSERT_TRUE(Server().SetFault(fault));
        EXPECT_GT(c.send(*Network::getInstance()), 0);
        ASSERT_TRUE(WaitForPosted(nBefore + 1));
        // A reply over its limit ends like any failed transfer, with an empty text and not with
        // the part that had arrived.
        EXPECT_EQ(m_pLog->All()[nBefore].strText.size(), c.bList ? 0u : 30000u);
    }
}

}  // namespace
}  // namespace apitest
