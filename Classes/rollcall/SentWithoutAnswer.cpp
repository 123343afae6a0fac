/*
 * Keeps a list of record keys as a JSON array in the key-value store, one list for each
 * m_nAccountUin. Nothing is held in memory: each operation reads the stored list afresh, and Mark
 * and Unmark write the whole list back through Store when it changes.
 */
#include "rollcall/SentWithoutAnswer.h"

#include <algorithm>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"

std::string SentWithoutAnswer::GetKey() {
    return int2str(GameData::Share()->m_nAccountUin, "%d_offline_unanswered");
}

std::vector<std::string> SentWithoutAnswer::GetMarked() {
    std::vector<std::string> vecKeys;
    Json::Value marks;
    const std::string strText = sqliteDB::Share()->getStringForKey(GetKey().c_str());
    // Missing, unreadable or non-array text counts as no marks. Entries that are not strings are
    // skipped, so the next Store drops them.
    if (strText.empty() || !JsonUtil::Parse(strText, marks) || !marks.isArray()) return vecKeys;
    for (const Json::Value& key : marks)
        if (key.isString()) vecKeys.push_back(key.asString());
    return vecKeys;
}

bool SentWithoutAnswer::IsMarked(const std::string& strRecordKey) {
    const std::vector<std::string> vecKeys = GetMarked();
    return std::find(vecKeys.begin(), vecKeys.end(), strRecordKey) != vecKeys.end();
}

bool SentWithoutAnswer::Mark(const std::string& strRecordKey) {
    std::vector<std::string> vecKeys = GetMarked();
    if (std::find(vecKeys.begin(), vecKeys.end(), strRecordKey) == vecKeys.end()) {
        vecKeys.push_back(strRecordKey);
        Store(vecKeys);
    }
    // Reads the list again, so the result tells whether the key can be found there, not merely
    // that a write was tried.
    return IsMarked(strRecordKey);
}

void SentWithoutAnswer::Unmark(const std::string& strRecordKey) {
    std::vector<std::string> vecKeys = GetMarked();
    const auto itEnd = std::remove(vecKeys.begin(), vecKeys.end(), strRecordKey);
    // Nothing matched, so the store is left untouched.
    if (itEnd == vecKeys.end()) return;
    vecKeys.erase(itEnd, vecKeys.end());
    Store(vecKeys);
}

void SentWithoutAnswer::Store(const std::vector<std::string>& vecKeys) {
    sqliteDB* pDB = sqliteDB::Share();
    // No marks, no key: the store looks as it did before the first lost answer.
    if (vecKeys.empty()) {
        pDB->removeKey(GetKey().c_str());
        return;
    }
    Json::Value marks(Json::arrayValue);
    for (const std::string& strKey : vecKeys) marks.append(strKey);
    pDB->setStringForKey(GetKey().c_str(), JsonUtil::WriteCompact(marks));
}
