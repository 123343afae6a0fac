/*
 * Copies the roll call when constructed and works from that copy afterwards, so the absent text,
 * the request and the offline record agree with each other. KeepUntilAnswered belongs before
 * SendOnline and stores the key that ForgetKept needs once JudgeReply has found an answer.
 * ChooseRoute and JudgeReply use no object state and decide from their arguments alone.
 */
#include "rollcall/RollCallSubmission.h"

#include <json/json.h>

#include <algorithm>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "net/Network.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallModel.h"
#include "rollcall/SentWithoutAnswer.h"

RollCallSubmission::RollCallSubmission(const RollCallModel& model) : m_nClassId(model.GetClassId()) {
    model.GetSubmitIds(m_vecPresent, m_vecOthers);
    for (const auto& pClient : model.GetClients()) {
        if (pClient->m_nState != ROLLCALL_STATE_PRESENT) m_vecAbsentNames.push_back(pClient->m_strName);
        // Copies rather than the model's own objects: a member whose state changes later must not
        // alter what SaveOffline stores.
        m_vecMembers.push_back(std::make_unique<RollCallClientData>(*pClient));
    }
}

std::string RollCallSubmission::AbsentNamesText() const {
    if (m_vecAbsentNames.empty()) return std::string();
    std::string strNames;
    const size_t nNamed = std::min(m_vecAbsentNames.size(), kNamedAbsentMembers);
    for (size_t i = 0; i < nNamed; ++i) {
        if (i > 0) strNames += LocalText("attendance_names_separator");
        strNames += m_vecAbsentNames[i];
    }
    // With 7 absent, 5 are named and the added text gets 2; with exactly 5 nothing is added.
    if (m_vecAbsentNames.size() > nNamed)
        strNames += FormatText(LocalText("attendance_names_more"), static_cast<int>(m_vecAbsentNames.size() - nNamed));
    return FormatText(LocalText("attendance_absent_names"), strNames.c_str());
}

RollCallSubmission::Route RollCallSubmission::ChooseRoute(const std::string& strLocation, bool bOnline) {
    // Tested before the connection, so a missing location rules out the offline route too.
    if (strLocation.empty()) return SUBMIT_NEEDS_LOCATION;
    return bOnline ? SUBMIT_ONLINE : SUBMIT_OFFLINE;
}

void RollCallSubmission::SendOnline(const std::string& strLocation, int64_t nNow) const {
    if (Network* pNetwork = Network::getInstance())
        pNetwork->PostSubmitTouristChekIn(GameData::Share()->m_nAccountUin, m_nClassId, std::to_string(nNow),
                                          strLocation, m_vecPresent, m_vecOthers);
}

bool RollCallSubmission::SaveOffline(const std::string& strLocation) const {
    return OfflineManager::Share()->AddData(m_nClassId, m_vecMembers, strLocation);
}

bool RollCallSubmission::KeepUntilAnswered(const std::string& strLocation) {
    OfflineManager* pStore = OfflineManager::Share();
    if (!SaveOffline(strLocation)) return false;
    // The key is read from the end of the list, so this must directly follow the save. It is set
    // before Mark, so ForgetKept can still drop the copy when marking fails.
    m_strKeptKey = pStore->GetList().back()->m_strKey;
    return SentWithoutAnswer::Mark(m_strKeptKey);
}

void RollCallSubmission::ForgetKept() {
    // The key goes in by reference, so it may be cleared only after the call.
    ForgetKept(m_strKeptKey);
    m_strKeptKey.clear();
}

void RollCallSubmission::ForgetKept(const std::string& strKey) {
    if (strKey.empty()) return;
    // Record first, then mark: stopping in between leaves a mark without a record, not an unmarked
    // record that would be uploaded without looking for it first.
    OfflineManager::Share()->Drop(strKey);
    SentWithoutAnswer::Unmark(strKey);
}

RollCallSubmission::Verdict RollCallSubmission::JudgeReply(const char* pszReply, std::string& strFailureText) {
    if (!pszReply) return SUBMIT_NO_REPLY;
    Json::Value reply;
    const bool bParsed = Network::GetJsonValueFromString(pszReply, reply);
    // An "error" member outweighs "success": {"success":true,"error":"x"} is refused, while
    // {"success":false} is unanswered.
    const bool bError = bParsed && JsonUtil::Member(reply, "error");
    if (bParsed && !bError && JsonUtil::GetBool(reply, "success", false)) {
        strFailureText.clear();
        return SUBMIT_ACCEPTED;
    }
    strFailureText = FailureText(bParsed ? JsonUtil::GetString(reply, "error") : std::string());
    return bError ? SUBMIT_REFUSED : SUBMIT_UNANSWERED;
}

std::string RollCallSubmission::FailureText(const std::string& strError) {
    return std::string(LocalText("rollcall_submit_failed")) + "  (" + strError + ")";
}
