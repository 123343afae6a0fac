/*
 * Sends libcurl's verbose output to the logger with secrets masked. Apply sets a handle up
 * according to the setting, and libcurl then hands each piece of output to DebugFunction, which
 * logs bodies by size and passes text and headers through MaskSecrets. That function splits a
 * block into lines, and each line either loses its whole value as a secret header or has its
 * fields and quoted cookie text masked. No state is kept between calls, so every line is judged by
 * its own text.
 */
#include "net/CurlDebug.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/Configuration.h"
#include "core/LogUtil.h"

namespace CurlDebug {

namespace {

const char* const kMask = "***";

// Only strText is lowercased, so pszWord must be given in lowercase or it can never match.
bool StartsWithNoCase(const std::string& strText, size_t nAt, const char* pszWord) {
    size_t nWord = std::strlen(pszWord);
    if (nAt + nWord > strText.size()) return false;
    for (size_t i = 0; i < nWord; ++i)
        if (std::tolower(static_cast<unsigned char>(strText[nAt + i])) != pszWord[i]) return false;
    return true;
}

// Header lines whose whole value is a secret.
bool IsSecretHeader(const std::string& strLine, size_t nAt) {
    static const char* const kHeaders[] = {"cookie:", "set-cookie:", "ocp-apim-subscription-key:",
                                           "authorization:"};
    for (const char* pszHeader : kHeaders)
        if (StartsWithNoCase(strLine, nAt, pszHeader)) return true;
    return false;
}

// "name=value" fields (in a query or a form body) whose value is a secret; the
// value ends at "&", white space, a quote or ";".
std::string MaskFields(const std::string& strLine) {
    static const char* const kFields[] = {"sign=", "password="};
    std::string strOut;
    size_t i = 0;
    while (i < strLine.size()) {
        bool bMasked = false;
        // A field name counts only where no letter or digit stands before it: "&sign=5" is masked,
        // "design=5" is left whole.
        bool bAtStart = i == 0 || !std::isalnum(static_cast<unsigned char>(strLine[i - 1]));
        for (const char* pszField : kFields) {
            if (!bAtStart || !StartsWithNoCase(strLine, i, pszField)) continue;
            size_t nValue = i + std::strlen(pszField);
            size_t nEnd = nValue;
            while (nEnd < strLine.size() && !std::strchr("&; \t\r\n\"'", strLine[nEnd])) ++nEnd;
            // The name is copied as written and the scan resumes at the delimiter: in
            // "a=1&sign=abc&b=2" the value spans 9 to 12, giving "a=1&sign=***&b=2".
            strOut.append(strLine, i, nValue - i).append(kMask);
            i = nEnd;
            bMasked = true;
            break;
        }
        if (!bMasked) strOut += strLine[i++];
    }
    return strOut;
}

// libcurl's own remarks about cookies ("Added cookie NAME="VALUE" ...") quote
// the value.
std::string MaskCookieRemark(const std::string& strLine) {
    std::string strLower = strLine;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Without this test, quoted text in unrelated remarks would be masked too.
    if (strLower.find("cookie") == std::string::npos) return strLine;
    std::string strOut;
    bool bInQuote = false;
    for (char c : strLine) {
        if (c == '"') {
            strOut += c;
            // The mask is written at the opening quote, so a value whose closing quote is missing
            // is still hidden to the end of the line.
            if (!bInQuote) strOut += kMask;
            bInQuote = !bInQuote;
        } else if (!bInQuote) {
            strOut += c;
        }
    }
    return strOut;
}

std::string MaskLine(const std::string& strLine) {
    size_t nAt = 0;
    while (nAt < strLine.size() && (strLine[nAt] == ' ' || strLine[nAt] == '\t')) ++nAt;
    if (IsSecretHeader(strLine, nAt)) {
        // A colon is certain to be found, since each name in kHeaders ends with one.
        size_t nColon = strLine.find(':', nAt);
        return strLine.substr(0, nColon + 1) + " " + kMask;
    }
    return MaskCookieRemark(MaskFields(strLine));
}

}  // namespace

bool IsOn() { return Configuration::Share()->GetBool("curl_debug", false); }

void Apply(CURL* pCurl) {
    if (IsOn()) {
        curl_easy_setopt(pCurl, CURLOPT_DEBUGFUNCTION, DebugFunction);
        curl_easy_setopt(pCurl, CURLOPT_DEBUGDATA, nullptr);
        curl_easy_setopt(pCurl, CURLOPT_VERBOSE, 1L);
    } else {
        // Set explicitly because a reused handle keeps its earlier options.
        curl_easy_setopt(pCurl, CURLOPT_VERBOSE, 0L);
    }
}

std::string MaskSecrets(const std::string& strText) {
    std::string strOut;
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) nEnd = strText.size();
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        // The carriage return is set aside and put back afterwards; otherwise masking a header's
        // value would drop it.
        bool bCr = !strLine.empty() && strLine.back() == '\r';
        if (bCr) strLine.pop_back();
        strOut += MaskLine(strLine);
        if (bCr) strOut += '\r';
        if (nEnd < strText.size()) strOut += '\n';
        // For a last line without a newline this lands one past the size, which ends the loop.
        nStart = nEnd + 1;
    }
    return strOut;
}

int DebugFunction(CURL* /*pCurl*/, curl_infotype eType, char* pData, size_t nSize, void* /*pUser*/) {
    const char* pszKind = nullptr;
    switch (eType) {
        case CURLINFO_TEXT: pszKind = "*"; break;
        case CURLINFO_HEADER_OUT: pszKind = ">"; break;
        case CURLINFO_HEADER_IN: pszKind = "<"; break;
        case CURLINFO_DATA_OUT:
            LogUtil::getInstance()->writeLog(LEVEL_DEBUG, "curl", "> %zu bytes of body", nSize);
            return 0;
        case CURLINFO_DATA_IN:
            LogUtil::getInstance()->writeLog(LEVEL_DEBUG, "curl", "< %zu bytes of body", nSize);
            return 0;
        default:
            return 0;  // TLS records: nothing readable
    }
    // libcurl does not null-terminate pData, so the length must be passed.
    std::string strText(pData, nSize);
    while (!strText.empty() && (strText.back() == '\n' || strText.back() == '\r')) strText.pop_back();
    LogUtil::getInstance()->writeLog(LEVEL_DEBUG, "curl", "%s %s", pszKind, MaskSecrets(strText).c_str());
    return 0;
}

}  // namespace CurlDebug
