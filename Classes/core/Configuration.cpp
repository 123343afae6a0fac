/*
 * Loads one JSON object and answers typed lookups by dotted key. Load picks the path, LoadFile
 * reads the bytes and LoadText parses them into m_root, which the typed getters search through
 * Find. A failed load empties m_root, so earlier values do not survive it. Share creates the
 * instance on first use, without a lock.
 */
#include "core/Configuration.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/JsonUtil.h"

Configuration* Configuration::s_pInstance = nullptr;

Configuration* Configuration::Share() {
    if (!s_pInstance) s_pInstance = new Configuration();
    return s_pInstance;
}

void Configuration::Destroy() {
    delete s_pInstance;
    s_pInstance = nullptr;
}

std::string Configuration::DefaultPath() {
    // A variable that is set but empty counts as unset.
    const char* pszPath = std::getenv("QORTRAVEL_SETTINGS");
    return pszPath && *pszPath ? pszPath : "config/settings.json";
}

bool Configuration::Load() { return LoadFile(DefaultPath()); }

bool Configuration::LoadFile(const std::string& strPath) {
    m_strPath = strPath;
    std::ifstream file(strPath, std::ios::binary);
    if (!file) {
        m_root = Json::Value(Json::objectValue);
        return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    return LoadText(text.str());
}

bool Configuration::LoadText(const std::string& strJson) {
    Json::Value root;
    const bool bRead = JsonUtil::Parse(strJson, root) && root.isObject();
    m_root = bRead ? root : Json::Value(Json::objectValue);
    return bRead;
}

// Walks one section per pass: "platform.bluetooth_status" has its dot at 8, so "platform" is
// looked up first and the rest from 9. The pointer leads into m_root and ends with the next load.
const Json::Value* Configuration::Find(const std::string& strKey) const {
    const Json::Value* pNode = &m_root;
    size_t nStart = 0;
    while (true) {
        size_t nDot = strKey.find('.', nStart);
        std::string strPart = strKey.substr(nStart, nDot == std::string::npos ? std::string::npos : nDot - nStart);
        if (!pNode->isObject()) return nullptr;
        pNode = pNode->find(strPart.data(), strPart.data() + strPart.size());
        if (!pNode) return nullptr;
        if (nDot == std::string::npos) return pNode;
        nStart = nDot + 1;
    }
}

std::string Configuration::GetString(const std::string& strKey, const std::string& strDefault) const {
    const Json::Value* pValue = Find(strKey);
    return pValue && pValue->isString() ? pValue->asString() : strDefault;
}

long long Configuration::GetInt(const std::string& strKey, long long nDefault) const {
    const Json::Value* pValue = Find(strKey);
    // JsonCpp counts 3.0 as an integer, so it reads as 3; 2.5 gives the default.
    return pValue && pValue->isInt64() ? pValue->asInt64() : nDefault;
}

bool Configuration::GetBool(const std::string& strKey, bool bDefault) const {
    const Json::Value* pValue = Find(strKey);
    return pValue && pValue->isBool() ? pValue->asBool() : bDefault;
}
