// The one way application code reads and writes JSON. JsonCpp throws on a
// read of the wrong type (asInt of a text, operator[] on an array) and past its
// nesting limit; these helpers check types first and catch what the parser
// throws, so texts from the platform or a server can never raise out of our
// code. A missing member, or one of the wrong type, reads as the default.
#pragma once

#include <json/json.h>

#include <cstddef>
#include <string>

namespace JsonUtil {

// Deeper texts are refused: nothing we read nests more than a few levels, and
// a deep text would only cost stack.
constexpr int kMaxDepth = 16;

// Parses one complete JSON text (nothing but white space may follow it).
// False, with `out` null, when the text is not JSON or nests too deep.
bool Parse(const char* pBegin, std::size_t nLength, Json::Value& out);
bool Parse(const std::string& strText, Json::Value& out);
// A null text does not parse.
bool ParseText(const char* pszText, Json::Value& out);

// The member, or null when `object` is not an object or has no such key.
const Json::Value* Member(const Json::Value& object, const char* pszKey);
// The element, or null when `array` is not an array or is shorter.
const Json::Value* Element(const Json::Value& array, unsigned nIndex);
// Members of one kind only: null when missing or of another kind.
const Json::Value* ObjectMember(const Json::Value& object, const char* pszKey);
const Json::Value* ArrayMember(const Json::Value& object, const char* pszKey);

// A value read as a number: integers in range as they are, other numbers
// truncated toward zero when they fit, everything else (texts, booleans,
// null, numbers out of range) is the default.
int AsInt(const Json::Value& value, int nDefault = 0);
long long AsInt64(const Json::Value& value, long long nDefault = 0);
double AsDouble(const Json::Value& value, double dDefault = 0);
// A value read as text, as JsonCpp reads one: a text as it is, a number in
// its decimal form (3 gives "3", 2.5 gives "2.5"), a boolean as "true" or
// "false", null as an empty text; objects and arrays, where JsonCpp would
// throw, also read as an empty text. Servers send ids and beacon parts as
// texts or as numbers, and both must name the same thing.
std::string AsString(const Json::Value& value);
// Only booleans read as booleans.
bool AsBool(const Json::Value& value, bool bDefault = false);

// True when the member exists and reads as a 32-bit number.
bool HasInt(const Json::Value& object, const char* pszKey);
int GetInt(const Json::Value& object, const char* pszKey, int nDefault = 0);
long long GetInt64(const Json::Value& object, const char* pszKey, long long nDefault = 0);
double GetDouble(const Json::Value& object, const char* pszKey, double dDefault = 0);
// The member read as text (AsString); the default only when it is missing.
std::string GetString(const Json::Value& object, const char* pszKey, const std::string& strDefault = "");
bool GetBool(const Json::Value& object, const char* pszKey, bool bDefault = false);

// JsonCpp's compact form: no spaces or line breaks inside, one line break at
// the end, members in key order, non-ASCII characters escaped as \uXXXX.
std::string WriteCompact(const Json::Value& value);

}  // namespace JsonUtil
