#include "screens/settings/TouristSettings.h"

#include <json/json.h>

#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"

namespace {

// A readable reply whose "success" is the boolean true. A text "true" or a
// number is no promise the server kept anything.
bool ReadSuccessfulReply(const char* pszReply, Json::Value& reply) {
    if (!JsonUtil::ParseText(pszReply, reply)) return false;
    return JsonUtil::GetBool(reply, "success", false);
}

// "is_disable" comes as a number or as a text holding one.
int ReadDisabled(const Json::Value& tourist) {
    const Json::Value* pValue = JsonUtil::Member(tourist, "is_disable");
    if (!pValue) return 0;
    if (pValue->isInt()) return JsonUtil::AsInt(*pValue);
    return str2int(JsonUtil::AsString(*pValue));
}

stSettingUserInfo ReadTourist(const Json::Value& tourist) {
    stSettingUserInfo member;
    member.m_nUserID = str2int(JsonUtil::GetString(tourist, "user_id"));
    member.m_strName = JsonUtil::GetString(tourist, "name");
    member.m_strDesc = JsonUtil::GetString(tourist, "desc");
    member.m_nGender = str2int(JsonUtil::GetString(tourist, "gender"));
    member.m_strCode = JsonUtil::GetString(tourist, "code");
    member.m_strDeviceID = JsonUtil::GetString(tourist, "device_id");
    member.m_nDisable = ReadDisabled(tourist);
    return member;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The whole text: every keystroke in the box edits what the box holds, so a
// box holding less would cut the member's text at the next save. The box
// draws no more of it than it can show.
CardBoxText BoxText(const stSettingUserInfo& member, const std::string& strText) {
    CardBoxText box;
    box.bGreyed = !IsInUse(member);
    box.strText = box.bGreyed ? std::string(LocalText("rollcall_setting_nouse")) : strText;
    return box;
}

}  // namespace

bool TouristSettings::TakeList(const char* pszReply, int nClassId) {
    Json::Value reply;
    if (!ReadSuccessfulReply(pszReply, reply)) return false;
    m_vecMembers.clear();
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey(int2str(nClassId).c_str()).c_str(), pszReply);
    const Json::Value* pTourists = JsonUtil::Member(reply, "tourists");
    if (!pTourists) return true;
    // A null element ends the list: what follows it is not shown.
    for (unsigned i = 0;; ++i) {
        const Json::Value* pTourist = JsonUtil::Element(*pTourists, i);
        if (!pTourist || pTourist->isNull()) break;
        m_vecMembers.push_back(ReadTourist(*pTourist));
    }
    return true;
}

bool TouristSettings::TakeCodes(const char* pszReply, std::vector<int>& vecChanged) {
    Json::Value reply;
    if (!ReadSuccessfulReply(pszReply, reply)) return false;
    const Json::Value* pCodes = JsonUtil::Member(reply, "user_codes");
    if (!pCodes || pCodes->isNull()) return false;
    for (size_t i = 0; i < m_vecMembers.size(); ++i) {
        stSettingUserInfo& member = m_vecMembers[i];
        const Json::Value* pCode = JsonUtil::Member(*pCodes, int2str(member.m_nUserID).c_str());
        if (!pCode || pCode->isNull()) continue;
        member.m_strCode = JsonUtil::AsString(*pCode);
        vecChanged.push_back(static_cast<int>(i));
    }
    return true;
}

bool TouristSettings::IsSaved(const char* pszReply) {
    Json::Value reply;
    return ReadSuccessfulReply(pszReply, reply);
}

const stSettingUserInfo* TouristSettings::Member(int nIndex) const {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_vecMembers.size()) return nullptr;
    return &m_vecMembers[static_cast<size_t>(nIndex)];
}

stSettingUserInfo* TouristSettings::MutableMember(int nIndex) {
    return const_cast<stSettingUserInfo*>(Member(nIndex));
}

std::vector<int> TouristSettings::UserIds() const {
    std::vector<int> vecIds;
    vecIds.reserve(m_vecMembers.size());
    for (const stSettingUserInfo& member : m_vecMembers) vecIds.push_back(member.m_nUserID);
    return vecIds;
}

bool TouristSettings::SetName(int nIndex, const std::string& strName) {
    stSettingUserInfo* pMember = MutableMember(nIndex);
    if (!pMember) return false;
    pMember->m_strName = strName;
    return true;
}

bool TouristSettings::SetRemark(int nIndex, const std::string& strRemark) {
    stSettingUserInfo* pMember = MutableMember(nIndex);
    if (!pMember) return false;
    pMember->m_strDesc = strRemark;
    return true;
}

bool TouristSettings::SetInUse(int nIndex, bool bInUse) {
    stSettingUserInfo* pMember = MutableMember(nIndex);
    if (!pMember) return false;
    pMember->m_nDisable = bInUse ? 0 : 1;
    return true;
}

bool TouristSettings::SetGender(int nIndex, int nGender) {
    stSettingUserInfo* pMember = MutableMember(nIndex);
    if (!pMember) return false;
    pMember->m_nGender = nGender;
    return true;
}

std::string CodeLabelText(const stSettingUserInfo& member) {
    return std::string(LocalText("rollcall_setting_code")) +
           (IsInUse(member) ? ShownText(member.m_strCode) : kNoCodeShown);
}

CardBoxText NameBoxText(const stSettingUserInfo& member) { return BoxText(member, member.m_strName); }

CardBoxText RemarkBoxText(const stSettingUserInfo& member) { return BoxText(member, member.m_strDesc); }

std::string ShownText(const std::string& strText) {
    size_t nChars = 0;
    for (size_t i = 0; i < strText.size(); ++i)
        if (!IsContinuationByte(strText[i]) && ++nChars > kMaxShownChars) return strText.substr(0, i);
    return strText;
}
