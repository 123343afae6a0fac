// Number and date texts and Base64, shared by every screen and service.
// Times are seconds since 1970 and are always shown in the system's local
// time zone, with its daylight-saving rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

// `nValue` through a printf format with one int ("%d" when none), at most
// 1023 characters; builds per-user keys such as "%d_offline_data".
std::string int2str(int nValue, const char* pszFormat = nullptr);

// printf into a text of whatever length the result has; an empty text for a
// null format. String-table formats are checked against their callers'
// arguments by the string tables' tests.
std::string FormatText(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// The leading integer of the text: optional sign, "0x" hexadecimal, a leading
// "0" octal; 0 when there is none. Kept to 32 bits the way a C cast keeps them.
int str2int(const char* pszText);
inline int str2int(const std::string& strText) { return str2int(strText.c_str()); }

// The leading decimal number of the text (0 when there is none), read the
// same whatever locale the platform set.
double str2double(const char* pszText);

// 0 when the text is exactly "0" (or nothing in it matches the format).
// Otherwise year, month, day, hour and minute scanned with `pszFormat`
// (missing fields stay 0), seconds 0, as local time.
int64_t str2time(const char* pszText, const char* pszFormat);

// The broken-down local time; false when the time cannot be converted.
bool LocalTime(int64_t nTime, std::tm& out);

std::string GetDateStr(int64_t nTime);                        // 2016-03-09
std::string GetDateClockStr(int64_t nTime, bool bWithDate);   // [2016-03-09 ]14:05:07
std::string GetDateClockStr1(int64_t nTime, bool bWithSeconds);  // 14:05[:07]

// Every "/n" and every backslash followed by "n" becomes a line feed; string
// tables and long texts write line breaks this way.
std::string ExpandLineBreaks(const std::string& strText);

// URL-safe alphabet ("-" for 62, "_" for 63) with "=" padding.
std::string base64_encode(const unsigned char* pBytes, size_t nLength);
inline std::string base64_encode(const std::string& strBytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(strBytes.data()), strBytes.size());
}
// Reads both the URL-safe and the standard alphabet; stops at the first "="
// or at any other character outside them.
std::string base64_decode(const std::string& strText);
// True when the whole text is Base64 in either alphabet: its characters,
// then at most two "=" at the end.
bool IsBase64Text(const std::string& strText);
