// The operations of the web API: each builds its form body and hands it to
// the queue, or, for the reading ones while offline, answers from the cache.
#include <json/json.h>

#include <memory>
#include <sstream>

#include "core/Features.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "net/FormBody.h"
#include "net/Network.h"
#include "engine/notify/NotificationCenter.h"

namespace {

// A text as a JSON text: quotes, backslashes and control characters escaped,
// UTF-8 kept as it is.
std::string JsonText(const std::string& strText) {
    // Built on the first call and reused by later ones. The empty indentation puts the whole text
    // on one line without layout spaces. The writer keeps working state during write(), so two
    // threads must not be in here at once.
    static const std::unique_ptr<Json::StreamWriter> s_pWriter = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        builder["emitUTF8"] = true;
        return std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter());
    }();
    std::ostringstream stream;
    // The result carries its own surrounding quotes: a"b comes out as "a\"b", and an empty text as
    // "". Callers add none.
    s_pWriter->write(Json::Value(strText), &stream);
    return stream.str();
}

// One tourist as the server reads it: the members in this order, "gender" a
// JSON text, "is_disable" a JSON integer.
std::string TouristObject(const stSettingUserInfo& info) {
    // The user id is not in the object; PostSetTouristInfo puts it in the field name. With name
    // Ann, no description, gender 1, code X and disable 0 the result is
    // {"name":"Ann","desc":"","gender":"1","code":"X","is_disable":0}.
    return "{\"name\":" + JsonText(info.m_strName) + ",\"desc\":" + JsonText(info.m_strDesc) +
           ",\"gender\":" + JsonText(std::to_string(info.m_nGender)) + ",\"code\":" + JsonText(info.m_strCode) +
           ",\"is_disable\":" + std::to_string(info.m_nDisable) + "}";
}

// Comma-separated, in the order given and without brackets: 3, 7 and 12 give "3,7,12", an empty
// list gives an empty text.
std::string JoinIds(const std::vector<int>& vecIds) {
    std::string strIds;
    for (size_t i = 0; i < vecIds.size(); ++i) {
        if (i) strIds += ',';
        strIds += std::to_string(vecIds[i]);
    }
    return strIds;
}

// Appends one field per id, all with the same state: ids 5 and 9 with state 1 add
// student_status[5]=1 and student_status[9]=1. An empty list adds nothing.
void AddStatuses(FormBody& body, const std::vector<int>& vecIds, int nState) {
    for (int nId : vecIds) body.Add("student_status[" + std::to_string(nId) + "]", nState);
}

}  // namespace

// The notification is posted before this returns, so observers have already run when the caller
// gets its 0.
int Network::AnswerFromCache(const std::string& strKey, const char* pszNotification) {
    const std::string strCached = sqliteDB::Share()->getStringForKey(strKey.c_str(), "");
    // Must come before the post: observers read the flag during delivery and would otherwise see
    // the value left by an earlier request.
    m_bLastReplyLost = false;  // nothing was sent
    PostAnswer(pszNotification, engine::NotificationPayload::text(strCached.c_str()), 0);
    return 0;
}

int Network::ReadOrCache(const char* pszAction, const std::string& strBody, const char* pszNotification,
                         const std::string& strKey, bool bList) {
    // The connection is asked about once per call. Online the key goes unused, and offline bList
    // has no effect. This path only reads the cache; it does not store the reply.
    if (InNetOnline())
        return bList ? SendListRequest(pszAction, strBody, pszNotification)
                     : SendRequest(pszAction, strBody, pszNotification);
    return AnswerFromCache(strKey, pszNotification);
}

int Network::PostGetClassList(int nUserId) {
    FormBody body;
    body.Add("user_id", nUserId);
    return ReadOrCache("getUserClassList", body.Text(), "PostGetClassList", GetClassListKey(int2str(nUserId).c_str()),
                       true);
}

int Network::PostGetTouristCheckInList(const std::string& strDate, int nSchoolId, int nUserId) {
    FormBody body;
    body.Add("date", strDate).Add("school_id", nSchoolId).Add("user_id", nUserId);
    // The key is built from the same three values as the body, so an offline answer belongs to the
    // same question.
    const std::string strKey =
        GetTouristCheckInListKey(strDate.c_str(), int2str(nSchoolId).c_str(), int2str(nUserId).c_str());
    return ReadOrCache("getTouristCheckInList", body.Text(), "PostGetTouristCheckInList", strKey);
}

int Network::PostGetTouristCheckInDetail(const std::string& strDate, int nClassId) {
    FormBody body;
    body.Add("date", strDate).Add("class_id", nClassId);
    return ReadOrCache("getTouristCheckInDetail", body.Text(), "PostGetTouristCheckInDetail",
                       GetTouristCheckInDetailKey(strDate.c_str(), int2str(nClassId).c_str()));
}

// Does not go through ReadOrCache because offline there are two outcomes here: the cached text or
// a notification without payload.
int Network::TouristInfo(const char* pszNotification, int nClassId, bool bUseCache) {
    FormBody body;
    body.Add("class_id", nClassId);
    if (InNetOnline()) return SendListRequest("getTouristInfoByClassId", body.Text(), pszNotification);
    if (bUseCache) return AnswerFromCache(GetTouristByClassKey(int2str(nClassId).c_str()), pszNotification);
    // The settings screen must not edit members from an old copy: it is told
    // there is nothing, and shows its offline message.
    PostAnswer(pszNotification, engine::NotificationPayload::none(), 0);
    return 0;
}

// This and its twin below send the same action and share one cache key; only the notification name
// tells their observers apart.
int Network::PostGetTouristInfoByClassId(int nClassId, bool bUseCache) {
    return TouristInfo("PostGetTouristInfoByClassId", nClassId, bUseCache);
}

int Network::PostGetTouristInfoByClassId1(int nClassId, bool bUseCache) {
    return TouristInfo("PostGetTouristInfoByClassId1", nClassId, bUseCache);
}

int Network::PostGetStudentListByClassId(int nClassId) {
    FormBody body;
    // The field is "classid" here, while the tourist operations send "class_id".
    body.Add("classid", nClassId);
    return ReadOrCache("getStudentListByClassId", body.Text(), "PostGetStudentListByClassId",
                       GetStuByClassKey(int2str(nClassId).c_str()), true);
}

// Does not ask InNetOnline, so a request is queued even when the teacher chose offline work.
// Whether it gets its own connection follows the WaitingRollCalls feature.
int Network::SubmitCheckIn(const char* pszNotification, int nTeacherId, int nClassId, const std::string& strTime,
                           const std::string& strLocation, const std::vector<int>& vecPresent,
                           const std::vector<int>& vecAbsent) {
    FormBody body;
    body.Add("teacher_id", nTeacherId).Add("class_id", nClassId).Add("time", strTime).Add("location", strLocation);
    // The lists are not compared: an id in both is added twice, first with 1 and then with 0.
    AddStatuses(body, vecPresent, 1);
    AddStatuses(body, vecAbsent, 0);
    // Sent again unseen after a lost answer, a roll call would be there twice.
    return SendRequest("submitTouristCheckIn", body.Text(), pszNotification, Features::WaitingRollCalls());
}

int Network::PostSubmitTouristChekIn(int nTeacherId, int nClassId, const std::string& strTime,
                                     const std::string& strLocation, const std::vector<int>& vecPresent,
                                     const std::vector<int>& vecAbsent) {
    return SubmitCheckIn("PostSubmitTouristChekIn", nTeacherId, nClassId, strTime, strLocation, vecPresent,
                         vecAbsent);
}

int Network::PostSubmitTouristChekInOffline(int nTeacherId, int nClassId, const std::string& strTime,
                                            const std::string& strLocation, const std::vector<int>& vecPresent,
                                            const std::vector<int>& vecAbsent) {
    return SubmitCheckIn("PostSubmitTouristChekInOffline", nTeacherId, nClassId, strTime, strLocation, vecPresent,
                         vecAbsent);
}

int Network::PostGenTouristCode(const std::vector<int>& vecUserIds) {
    FormBody body;
    // The ids travel as one JSON array in a single field: 3 and 7 give "[3,7]", no ids give "[]".
    body.Add("tourist_user_ids", "[" + JoinIds(vecUserIds) + "]");
    return SendRequest("genTouristCode", body.Text(), "PostGenTouristCode");
}

int Network::PostSetTouristInfo(const std::vector<stSettingUserInfo>& vecTourists) {
    FormBody body;
    // One field per tourist, with the user id in its name: user 42 goes out as tourists_info[42]
    // holding that tourist's JSON object. An empty list still sends a request, with no fields.
    for (const stSettingUserInfo& info : vecTourists)
        body.Add("tourists_info[" + std::to_string(info.m_nUserID) + "]", TouristObject(info));
    return SendRequest("setTouristInfo", body.Text(), "PostSetTouristInfo");
}
