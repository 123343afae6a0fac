/*
 * Turns numbers, times and bytes into text and back, without keeping state between calls. The date
 * formatters each break a time down through LocalTime and give an empty text when that fails.
 * Encoder and decoder rest on one alphabet: the decode table is computed from it at compile time,
 * and base64_decode and IsBase64Text both read that table through Base64Value. Null pointers are
 * answered with an empty text or zero before anything is read.
 */
#include "core/Utils.h"

#include <array>
#include <cctype>
#include <cstdarg>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A character's position is its six-bit value. The encoder indexes this text and the decode table
// is filled from it, so reordering it changes both and makes stored texts unreadable.
constexpr const char kUrlSafeAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The value of every byte in either alphabet, -1 for all others.
constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    // Zero cannot mark a foreign character, since it is the value of "A".
    for (auto& value : table) value = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kUrlSafeAlphabet[i])] = static_cast<int8_t>(i);
    // The standard alphabet's two own characters share the values of "-" and "_", which lets one
    // table read both alphabets.
    table['+'] = 62;
    table['/'] = 63;
    return table;
}
constexpr std::array<int8_t, 256> kDecodeTable = MakeDecodeTable();

// The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
int Base64Value(char c) { return kDecodeTable[static_cast<unsigned char>(c)]; }

}  // namespace

std::string int2str(int nValue, const char* pszFormat) {
    char szText[1024];
    // snprintf cuts a long result at the buffer's size and still terminates it; only a negative
    // return, a formatting error, gives the empty text.
    int nLength = std::snprintf(szText, sizeof(szText), pszFormat ? pszFormat : "%d", nValue);
    return nLength < 0 ? std::string() : std::string(szText);
}

std::string FormatText(const char* pszFormat, ...) {
    if (!pszFormat) return std::string();
    va_list args;
    va_start(args, pszFormat);
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy taken
    // beforehand.
    va_copy(again, args);
    const int nLength = std::vsnprintf(nullptr, 0, pszFormat, args);
    va_end(args);
    std::string strText;
    if (nLength > 0) {
        // One character more than the text, for the terminator vsnprintf writes, and cut off again
        // afterwards: "%d-%d" with 12 and 3 measures 4, writes into 5 and ends as "12-3".
        strText.resize(static_cast<size_t>(nLength) + 1);
        std::vsnprintf(&strText[0], strText.size(), pszFormat, again);
        strText.resize(static_cast<size_t>(nLength));
    }
    va_end(again);
    return strText;
}

int str2int(const char* pszText) {
    if (!pszText) return 0;
    // strtoll with base 0 reads the sign and the "0x" and "0" prefixes.
    long long nValue = std::strtoll(pszText, nullptr, 0);
    // Only the low 32 bits survive: "4294967295" becomes -1 and "4294967297" becomes 1.
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned long long>(nValue)));
}

double str2double(const char* pszText) {
    if (!pszText) return 0.0;
    while (std::isspace(static_cast<unsigned char>(*pszText))) ++pszText;
    const bool bPlus = *pszText == '+';
    if (bPlus) ++pszText;
    const char* pszEnd = pszText + std::strlen(pszText);
    double dValue = 0.0;
    // from_chars ignores the locale, unlike strtod, and takes no "+" itself.
    auto result = std::from_chars(pszText, pszEnd, dValue, std::chars_format::general);
    // Without the second test "+-5" would be read as -5, because the plus is already skipped. A
    // number out of range also gives 0, while text after the number is ignored: "3.5kg" gives 3.5.
    if (result.ec != std::errc() || (bPlus && *pszText == '-')) return 0.0;
    return dValue;
}

int64_t str2time(const char* pszText, const char* pszFormat) {
    if (!pszText || !pszFormat || std::strcmp(pszText, "0") == 0) return 0;
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0;
    // The format may hold at most five conversions, all for int, in the order of these variables.
    if (std::sscanf(pszText, pszFormat, &nYear, &nMonth, &nDay, &nHour, &nMinute) < 1) return 0;
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so "2016-03-09" read with "%d-%d-%d" is
    // stored as 116, 2 and 9.
    when.tm_year = nYear - 1900;
    when.tm_mon = nMonth - 1;
    when.tm_mday = nDay;
    when.tm_hour = nHour;
    when.tm_min = nMinute;
    when.tm_sec = 0;
    when.tm_isdst = -1;  // the zone's rules decide whether daylight saving applies
    return static_cast<int64_t>(std::mktime(&when));
}

bool LocalTime(int64_t nTime, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(nTime);
    // localtime_r fills the caller's structure, not a static one shared between calls.
    return localtime_r(&t, &out) != nullptr;
}

std::string GetDateStr(int64_t nTime) {
    std::tm when{};
    if (!LocalTime(nTime, when)) return std::string();
    char szText[64];
    std::snprintf(szText, sizeof(szText), "%d-%02d-%02d", when.tm_year + 1900, when.tm_mon + 1, when.tm_mday);
    return szText;
}

std::string GetDateClockStr(int64_t nTime, bool bWithDate) {
    std::tm when{};
    if (!LocalTime(nTime, when)) return std::string();
    char szText[64];
    if (bWithDate) {
        std::snprintf(szText, sizeof(szText), "%d-%02d-%02d %02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                      when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    } else {
        std::snprintf(szText, sizeof(szText), "%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
    }
    return szText;
}

std::string GetDateClockStr1(int64_t nTime, bool bWithSeconds) {
    std::tm when{};
    if (!LocalTime(nTime, when)) return std::string();
    char szText[32];
    if (bWithSeconds) {
        std::snprintf(szText, sizeof(szText), "%02d:%02d:%02d", when.tm_hour, when.tm_min, when.tm_sec);
    } else {
        std::snprintf(szText, sizeof(szText), "%02d:%02d", when.tm_hour, when.tm_min);
    }
    return szText;
}

std::string ExpandLineBreaks(const std::string& strText) {
    std::string strResult;
    strResult.reserve(strText.size());
    for (size_t i = 0; i < strText.size(); ++i) {
        // The bounds test keeps a slash or backslash at the very end as it is. Any "/n" counts,
        // even within a word: "a/new" becomes "a", a line feed and "ew".
        const bool bEscape = (strText[i] == '/' || strText[i] == '\\') && i + 1 < strText.size() &&
                             strText[i + 1] == 'n';
        if (bEscape) ++i;
        strResult += bEscape ? '\n' : strText[i];
    }
    return strResult;
}

std::string base64_encode(const unsigned char* pBytes, size_t nLength) {
    std::string strText;
    if (!pBytes) return strText;
    // Four characters for each started group of three bytes: 4 bytes reserve 8.
    strText.reserve((nLength + 2) / 3 * 4);
    for (size_t i = 0; i < nLength; i += 3) {
        const size_t nTake = nLength - i < 3 ? nLength - i : 3;
        // Bytes absent from the last group stay zero and their characters become "=". The single
        // byte 0x4D gives the values 19 and 16, hence "TQ==".
        uint32_t nGroup = uint32_t(pBytes[i]) << 16;
        if (nTake > 1) nGroup |= uint32_t(pBytes[i + 1]) << 8;
        if (nTake > 2) nGroup |= uint32_t(pBytes[i + 2]);
        strText += kUrlSafeAlphabet[(nGroup >> 18) & 63];
        strText += kUrlSafeAlphabet[(nGroup >> 12) & 63];
        strText += nTake > 1 ? kUrlSafeAlphabet[(nGroup >> 6) & 63] : '=';
        strText += nTake > 2 ? kUrlSafeAlphabet[nGroup & 63] : '=';
    }
    return strText;
}

std::string base64_decode(const std::string& strText) {
    std::string strBytes;
    strBytes.reserve(strText.size() / 4 * 3 + 2);
    uint32_t nBits = 0;
    int nBitCount = 0;
    for (char c : strText) {
        const int nValue = Base64Value(c);
        if (nValue < 0) break;  // "=" and every foreign character end the text
        // Older bits run off the top of the unsigned value harmlessly; just the lowest nBitCount
        // bits are still waiting.
        nBits = (nBits << 6) | uint32_t(nValue);
        nBitCount += 6;
        // "TQ" holds 12 bits: the upper 8 give 0x4D and the 4 left over are dropped.
        if (nBitCount >= 8) {
            nBitCount -= 8;
            strBytes += static_cast<char>((nBits >> nBitCount) & 0xFF);
        }
    }
    return strBytes;
}

bool IsBase64Text(const std::string& strText) {
    size_t nBody = 0;
    while (nBody < strText.size() && Base64Value(strText[nBody]) >= 0) ++nBody;
    const size_t nPadding = strText.size() - nBody;
    // All that follows the leading run of alphabet characters counts as padding, so "a=b" fails at
    // its "b". The length need not be a multiple of four, and an empty text passes.
    if (nPadding > 2) return false;
    for (size_t i = nBody; i < strText.size(); ++i)
        if (strText[i] != '=') return false;
    return true;
}
