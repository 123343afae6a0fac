#include "net/FormBody.h"

#include <curl/curl.h>

#include <climits>

std::string UrlEncode(const std::string& strValue) {
    if (strValue.empty()) return std::string();
    // libcurl takes the length as an int; no value we send comes near that,
    // and a value past it is refused rather than cut.
    if (strValue.size() > static_cast<size_t>(INT_MAX)) return std::string();
    char* pszEscaped = curl_easy_escape(nullptr, strValue.data(), static_cast<int>(strValue.size()));
    if (!pszEscaped) return std::string();
    std::string strEscaped(pszEscaped);
    curl_free(pszEscaped);
    return strEscaped;
}

FormBody& FormBody::Add(const std::string& strName, const std::string& strValue) {
    if (!m_strText.empty()) m_strText += '&';
    m_strText += strName;
    m_strText += '=';
    m_strText += UrlEncode(strValue);
    return *this;
}

FormBody& FormBody::Add(const std::string& strName, int nValue) { return Add(strName, std::to_string(nValue)); }
