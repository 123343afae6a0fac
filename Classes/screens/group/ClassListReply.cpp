/*
 * Judges a class-list reply entirely in the constructor: the text is checked, parsed and reduced
 * to one result plus the classes read from it. The message key, the end of loading and the cache
 * write then follow from that result alone. The raw text is kept beside the classes, so handing
 * the classes over does not affect SaveToCache.
 */
#include "screens/group/ClassListReply.h"

#include <json/json.h>

#include "core/JsonUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "net/CacheKeys.h"
#include "net/Network.h"

ClassListReply::ClassListReply(const char* pszReply) {
    if (!pszReply) return;
    // Comes before parsing, so a reply turned down here is neither parsed nor copied.
    if (!ListReplyFits(pszReply)) {
        m_eResult = CLASSLIST_NOT_JSON;  // the load failure's alert; nothing is kept
        return;
    }
    ReadClasses(pszReply);
    m_strReply = pszReply;
}

void ClassListReply::ReadClasses(const char* pszReply) {
    Json::Value reply;
    if (!JsonUtil::ParseText(pszReply, reply)) {
        m_eResult = CLASSLIST_NOT_JSON;
        return;
    }
    if (!reply.isArray()) {
        m_eResult = CLASSLIST_NOT_ARRAY;
        return;
    }
    // An empty array counts as a list too: no alert, no classes, and SaveToCache stores it.
    m_eResult = CLASSLIST_LIST;
    // A null element ends the list: what follows it is not shown.
    for (unsigned i = 0;; ++i) {
        const Json::Value* pClass = JsonUtil::Element(reply, i);
        if (!pClass || pClass->isNull()) break;
        stClassData classData;
        classData.m_nClassID = str2int(JsonUtil::GetString(*pClass, "class_id"));
        classData.m_strGroupName = JsonUtil::GetString(*pClass, "group_name");
        m_vecClasses.push_back(classData);
    }
}

const char* ClassListReply::GetMessageKey() const {
    switch (m_eResult) {
        case CLASSLIST_NOT_JSON: return "offline_desc";
        case CLASSLIST_NOT_ARRAY: return "offline_desc2";
        case CLASSLIST_NO_REPLY:
        case CLASSLIST_LIST: break;
    }
    return nullptr;
}

bool ClassListReply::SaveToCache(int32_t nAccountUin) const {
    if (m_eResult != CLASSLIST_LIST) return false;
    sqliteDB::Share()->setStringForKey(GetClassListKey(int2str(nAccountUin).c_str()).c_str(), m_strReply);
    return true;
}

const stClassData* ChosenClass(const std::vector<stClassData>& vecClasses, int nIndex) {
    // With 3 classes, 0 to 2 are accepted; -1 and 3 give null. The result points into the vector
    // and is valid only until the list is replaced.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= vecClasses.size()) return nullptr;
    return &vecClasses[static_cast<size_t>(nIndex)];
}

std::string RollCallGroupName(const std::string& strSchoolName, const stClassData& classData) {
    return strSchoolName + " " + classData.m_strGroupName;
}
