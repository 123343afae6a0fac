/*
 * Turns text into JsonCpp values and reads members out with the types checked first. The text and
 * string forms of parsing end in the pointer form, which touches the result only to clear it and
 * to hand over a finished tree. Lookups return pointers into the caller's value, valid only while
 * that value is unchanged. The Get functions find a member and pass it to the matching As
 * function, which holds the type rules.
 */
#include "core/JsonUtil.h"

#include <cmath>
#include <limits>
#include <memory>

namespace JsonUtil {

namespace {

// JsonCpp by default accepts comments and text after the value, so both are switched off. A
// repeated key is accepted and the last value wins. The root may be of any kind, a bare 5
// included, so callers that need an object must check for one.
std::unique_ptr<Json::CharReader> NewReader() {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    builder["allowComments"] = false;
    builder["failIfExtra"] = true;
    builder["allowTrailingCommas"] = false;
    builder["allowSingleQuotes"] = false;
    builder["allowDroppedNullPlaceholders"] = false;
    builder["allowNumericKeys"] = false;
    builder["rejectDupKeys"] = false;
    builder["allowSpecialFloats"] = false;
    builder["stackLimit"] = kMaxDepth;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// For int this accepts values above -2147483649 and below 2147483648, so 2147483647.9 passes and
// truncates to 2147483647. The upper limit is the negated minimum because the maximum of long long
// has no exact double.
template <class T>
bool FitsIn(double dValue) {
    // Compare as doubles with limits that are exactly representable, so the
    // cast below cannot overflow.
    return std::isfinite(dValue) && dValue > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
           dValue < -static_cast<double>(std::numeric_limits<T>::min());
}

}  // namespace

// The text must not be stored inside out, which is cleared before the text is read.
bool Parse(const char* pBegin, std::size_t nLength, Json::Value& out) {
    out = Json::Value();
    if (!pBegin) return false;
    // One reader per thread: platform threads parse beacon reports
    // concurrently, and building a reader for every report is wasted work.
    thread_local std::unique_ptr<Json::CharReader> s_pReader = NewReader();
    // Parsing into a local keeps a half-built tree from reaching the caller when the text turns
    // out to be malformed.
    Json::Value root;
    std::string strErrors;
    bool bParsed = false;
    try {
        bParsed = s_pReader->parse(pBegin, pBegin + nLength, &root, &strErrors);
    } catch (...) {
        // The nesting limit and malformed numbers raise instead of reporting;
        // start the next text with a fresh reader rather than trust its state.
        s_pReader = NewReader();
        bParsed = false;
    }
    if (!bParsed) return false;
    out.swap(root);
    return true;
}

bool Parse(const std::string& strText, Json::Value& out) { return Parse(strText.data(), strText.size(), out); }

bool ParseText(const char* pszText, Json::Value& out) {
    if (!pszText) {
        out = Json::Value();
        return false;
    }
    // The length ends at the first zero byte; the other two forms pass on zero bytes within their
    // length.
    return Parse(pszText, std::char_traits<char>::length(pszText), out);
}

// The kind is checked first because JsonCpp's find throws on texts, numbers and arrays. A member
// holding JSON null is found: the result is then a pointer to a null value, not a null pointer.
const Json::Value* Member(const Json::Value& object, const char* pszKey) {
    if (!object.isObject() || !pszKey) return nullptr;
    return object.find(pszKey, pszKey + std::char_traits<char>::length(pszKey));
}

const Json::Value* Element(const Json::Value& array, unsigned nIndex) {
    if (!array.isArray() || nIndex >= array.size()) return nullptr;
    return &array[nIndex];
}

const Json::Value* ObjectMember(const Json::Value& object, const char* pszKey) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue && pValue->isObject() ? pValue : nullptr;
}

const Json::Value* ArrayMember(const Json::Value& object, const char* pszKey) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue && pValue->isArray() ? pValue : nullptr;
}

int AsInt(const Json::Value& value, int nDefault) {
    if (value.isInt()) return value.asInt();
    if (value.isDouble() && FitsIn<int>(value.asDouble())) return static_cast<int>(value.asDouble());
    return nDefault;
}

// The same rules with 64-bit limits: 9223372036854775808, one above the maximum, gives the
// default.
long long AsInt64(const Json::Value& value, long long nDefault) {
    if (value.isInt64()) return value.asInt64();
    if (value.isDouble() && FitsIn<long long>(value.asDouble())) return static_cast<long long>(value.asDouble());
    return nDefault;
}

double AsDouble(const Json::Value& value, double dDefault) {
    // Integers beyond 2^53 may lose their last digits as doubles; AsInt64 keeps them exact.
    return value.isNumeric() ? value.asDouble() : dDefault;
}

std::string AsString(const Json::Value& value) {
    if (value.isString() || value.isNumeric() || value.isBool()) return value.asString();
    return std::string();
}

bool AsBool(const Json::Value& value, bool bDefault) { return value.isBool() ? value.asBool() : bDefault; }

// Accepts exactly what AsInt converts, so a caller can tell a stored 0 from a default. The two
// conditions must change together.
bool HasInt(const Json::Value& object, const char* pszKey) {
    const Json::Value* pValue = Member(object, pszKey);
    if (!pValue) return false;
    return pValue->isInt() || (pValue->isDouble() && FitsIn<int>(pValue->asDouble()));
}

int GetInt(const Json::Value& object, const char* pszKey, int nDefault) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue ? AsInt(*pValue, nDefault) : nDefault;
}

long long GetInt64(const Json::Value& object, const char* pszKey, long long nDefault) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue ? AsInt64(*pValue, nDefault) : nDefault;
}

double GetDouble(const Json::Value& object, const char* pszKey, double dDefault) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue ? AsDouble(*pValue, dDefault) : dDefault;
}

// With the default "x", a missing member gives "x", but a member that is null, an object or an
// array gives an empty text.
std::string GetString(const Json::Value& object, const char* pszKey, const std::string& strDefault) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue ? AsString(*pValue) : strDefault;
}

bool GetBool(const Json::Value& object, const char* pszKey, bool bDefault) {
    const Json::Value* pValue = Member(object, pszKey);
    return pValue ? AsBool(*pValue, bDefault) : bDefault;
}

std::string WriteCompact(const Json::Value& value) {
    // JsonCpp's stream writer without indentation writes the compact form but
    // no final line break; the formats we exchange end with one.
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    try {
        return Json::writeString(builder, value) + "\n";
    } catch (...) {
        // An empty result means the writer threw, since even a null value is written as "null" and
        // a line break.
        return std::string();
    }
}

}  // namespace JsonUtil
