#include "rollcall/RollCallSubmission.h"

#include <json/json.h>

#include <vector>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "net/Network.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallModel.h"

RollCallSubmission::Route RollCallSubmission::ChooseRoute(const std::string& strLocation, bool bOnline) {
    if (strLocation.empty()) return SUBMIT_NEEDS_LOCATION;
    return bOnline ? SUBMIT_ONLINE : SUBMIT_OFFLINE;
}

void RollCallSubmission::SendOnline(const RollCallModel& model, const std::string& strLocation, int64_t nNow) {
    std::vector<int> vecPresent, vecOthers;
    model.GetSubmitIds(vecPresent, vecOthers);
    if (Network* pNetwork = Network::getInstance())
        pNetwork->PostSubmitTouristChekIn(GameData::Share()->m_nAccountUin, model.GetClassId(), std::to_string(nNow),
                                          strLocation, vecPresent, vecOthers);
}

bool RollCallSubmission::SaveOffline(const RollCallModel& model, const std::string& strLocation) {
    return OfflineManager::Share()->AddData(model.GetClassId(), model.GetClients(), strLocation);
}

RollCallSubmission::Verdict RollCallSubmission::JudgeReply(const char* pszReply, std::string& strFailureText) {
    if (!pszReply) return SUBMIT_NO_REPLY;
    Json::Value reply;
    const bool bParsed = Network::GetJsonValueFromString(pszReply, reply);
    if (bParsed && !JsonUtil::Member(reply, "error") && JsonUtil::GetBool(reply, "success", false)) {
        strFailureText.clear();
        return SUBMIT_ACCEPTED;
    }
    strFailureText = FailureText(bParsed ? JsonUtil::GetString(reply, "error") : std::string());
    return SUBMIT_FAILED;
}

std::string RollCallSubmission::FailureText(const std::string& strError) {
    return std::string(LocalText("rollcall_submit_failed")) + "  (" + strError + ")";
}
