// The one parse helper and the type-checked readers every module uses.
#include <gtest/gtest.h>

#include <string>

#include "core/JsonUtil.h"

namespace {

// The check is an EXPECT because gtest's ASSERT macros need a function that returns void. A text
// that fails to parse is therefore reported with its content, and the caller goes on with whatever
// root Parse left.
Json::Value Parsed(const std::string& strText) {
    Json::Value root;
    EXPECT_TRUE(JsonUtil::Parse(strText, root)) << strText;
    return root;
}

}  // namespace

TEST(JsonUtilParse, AcceptsOneCompleteTextWithSurroundingWhiteSpace) {
    Json::Value root;
    EXPECT_TRUE(JsonUtil::Parse(std::string(" {\"a\":1}\n"), root));
    EXPECT_EQ(JsonUtil::GetInt(root, "a"), 1);
}

TEST(JsonUtilParse, RefusesWhatIsNotOneJsonText) {
    // The refused texts cover empty and unfinished input, a second value or stray letters after a
    // complete object, single quotes, a trailing comma, a comment, NaN, and 1e400, which is beyond
    // the largest double of about 1.8e308.
    const char* const kTexts[] = {"", "{", "{\"a\":1} {\"b\":2}", "{\"a\":1} x", "{'a':1}", "{\"a\":1,}",
                                  "// note\n{}", "{\"a\":NaN}", "{\"a\":1e400}"};
    for (const char* pszText : kTexts) {
        // Starting from 7 rather than null makes the isNull check meaningful: a refusal has to
        // clear the output, not just leave it alone.
        Json::Value root(7);
        EXPECT_FALSE(JsonUtil::Parse(std::string(pszText), root)) << pszText;
        EXPECT_TRUE(root.isNull()) << pszText;
    }
}

TEST(JsonUtilParse, LimitsNestingTo16Levels) {
    Json::Value root;
    // Each bracket opens one array inside the previous one, so 16 pairs sit exactly on the limit
    // and 17 are one level over it.
    const std::string strDeepest = std::string(16, '[') + std::string(16, ']');
    const std::string strTooDeep = std::string(17, '[') + std::string(17, ']');
    EXPECT_TRUE(JsonUtil::Parse(strDeepest, root));
    EXPECT_FALSE(JsonUtil::Parse(strTooDeep, root));
    EXPECT_TRUE(JsonUtil::Parse(strDeepest, root)) << "the reader recovers after refusing";
}

TEST(JsonUtilParse, ANullTextDoesNotParse) {
    Json::Value root;
    EXPECT_FALSE(JsonUtil::ParseText(nullptr, root));
    // A length of 3 with a null pointer must be refused before any byte is read.
    EXPECT_FALSE(JsonUtil::Parse(nullptr, 3, root));
    EXPECT_TRUE(JsonUtil::ParseText("[1]", root));
}

// The value is raw JSON source, pasted in after "v":, so a JSON string needs its own escaped
// quotes.
struct IntCase {
    const char* szValue;
    int nExpected;
};

TEST(JsonUtilRead, IntReadsNumbersAndDefaultsEverythingElse) {
    // An expected 9 means the reader fell back, since 9 is the default passed below. 2147483648 is
    // one past the int range and gives 9 instead of wrapping round, while -50.9 drops its fraction
    // towards zero and gives -50. The smallest int is written as a subtraction because 2147483648
    // by itself does not fit an int.
    const IntCase kCases[] = {{"-70", -70},          {"0", 0},           {"2147483647", 2147483647},
                              {"-2147483648", -2147483647 - 1},
                              {"2147483648", 9},     {"-50.9", -50},     {"50.9", 50},
                              {"1e10", 9},           {"\"12\"", 9},      {"true", 9},
                              {"null", 9},           {"[1]", 9},         {"{}", 9}};
    for (const IntCase& c : kCases) {
        Json::Value root = Parsed(std::string("{\"v\":") + c.szValue + "}");
        EXPECT_EQ(JsonUtil::GetInt(root, "v", 9), c.nExpected) << c.szValue;
    }
}

TEST(JsonUtilRead, MissingMembersAndNonObjectsGiveTheDefault) {
    // JsonCpp treats looking up a name in an array, string or number as an error, so the readers
    // have to check the root's kind first. Most of the defaults below differ from the type's zero
    // value, which shows that the caller's default came back.
    const char* const kRoots[] = {"{}", "[]", "[1,2]", "\"text\"", "null", "5"};
    for (const char* pszRoot : kRoots) {
        Json::Value root = Parsed(pszRoot);
        EXPECT_EQ(JsonUtil::GetInt(root, "v"), 0) << pszRoot;
        EXPECT_EQ(JsonUtil::GetInt64(root, "v", 4), 4) << pszRoot;
        EXPECT_EQ(JsonUtil::GetString(root, "v", "d"), "d") << pszRoot;
        EXPECT_TRUE(JsonUtil::GetBool(root, "v", true)) << pszRoot;
        EXPECT_EQ(JsonUtil::GetDouble(root, "v", 1.5), 1.5) << pszRoot;
        EXPECT_EQ(JsonUtil::Member(root, "v"), nullptr) << pszRoot;
        EXPECT_EQ(JsonUtil::ObjectMember(root, "v"), nullptr) << pszRoot;
        EXPECT_EQ(JsonUtil::ArrayMember(root, "v"), nullptr) << pszRoot;
        EXPECT_FALSE(JsonUtil::HasInt(root, "v")) << pszRoot;
    }
}

TEST(JsonUtilRead, EachNumberAndBooleanReaderTakesOnlyItsOwnKind) {
    Json::Value root = Parsed(
        "{\"s\":\"text\",\"n\":12,\"b\":true,\"o\":{\"x\":1},\"a\":[4,5],\"big\":9007199254740993,\"r\":2.5}");
    EXPECT_EQ(JsonUtil::GetString(root, "s"), "text");
    EXPECT_TRUE(JsonUtil::GetBool(root, "b"));
    // The number 12 is not taken as true; GetBool falls back to false.
    EXPECT_FALSE(JsonUtil::GetBool(root, "n"));
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. A detour through
    // double would return 9007199254740992.
    EXPECT_EQ(JsonUtil::GetInt64(root, "big"), 9007199254740993LL);
    EXPECT_EQ(JsonUtil::GetInt(root, "big", -1), -1);
    EXPECT_DOUBLE_EQ(JsonUtil::GetDouble(root, "r"), 2.5);
    EXPECT_DOUBLE_EQ(JsonUtil::GetDouble(root, "s", -1), -1);
    // An ASSERT is needed here, as the next line dereferences the pointer.
    ASSERT_NE(JsonUtil::ObjectMember(root, "o"), nullptr);
    EXPECT_EQ(JsonUtil::GetInt(*JsonUtil::ObjectMember(root, "o"), "x"), 1);
    EXPECT_EQ(JsonUtil::ObjectMember(root, "a"), nullptr);
    const Json::Value* pArray = JsonUtil::ArrayMember(root, "a");
    ASSERT_NE(pArray, nullptr);
    ASSERT_NE(JsonUtil::Element(*pArray, 1), nullptr);
    EXPECT_EQ(JsonUtil::AsInt(*JsonUtil::Element(*pArray, 1)), 5);
    // The array holds two elements, so index 2 is the first one past its end and gives null.
    EXPECT_EQ(JsonUtil::Element(*pArray, 2), nullptr);
    // The root is an object, and Element gives null for it even at index 0.
    EXPECT_EQ(JsonUtil::Element(root, 0), nullptr);
    EXPECT_TRUE(JsonUtil::HasInt(root, "n"));
    EXPECT_FALSE(JsonUtil::HasInt(root, "s"));
}

struct TextCase {
    const char* szValue;
    const char* szExpected;
};

// Ids and beacon parts arrive as texts from one server and as numbers from
// another; both must read as the same text, and nothing may throw.
TEST(JsonUtilRead, TextReadsAnyScalarInItsTextFormAndContainersAsEmpty) {
    // 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed
    // one. A member that is present but null or a container reads as empty, not as the default, so
    // "default" must not show up in any row.
    const TextCase kCases[] = {{"\"text\"", "text"},   {"\"\"", ""},
                               {"3", "3"},              {"-7", "-7"},
                               {"101", "101"},          {"9007199254740993", "9007199254740993"},
                               {"18446744073709551615", "18446744073709551615"},
                               {"2.5", "2.5"},          {"true", "true"},
                               {"false", "false"},      {"null", ""},
                               {"{\"x\":1}", ""},       {"[1,2]", ""},
                               {"[]", ""}};
    for (const TextCase& c : kCases) {
        Json::Value root = Parsed(std::string("{\"v\":") + c.szValue + "}");
        EXPECT_EQ(JsonUtil::GetString(root, "v", "default"), c.szExpected) << c.szValue;
        EXPECT_EQ(JsonUtil::AsString(root["v"]), c.szExpected) << c.szValue;
    }
}

TEST(JsonUtilWrite, CompactFormHasNoSpacesAndEndsWithOneLineBreak) {
    Json::Value root;
    root["b"] = "x y";
    root["a"]["n"] = -70;
    // The first append turns the null member into an array.
    root["list"].append(1);
    root["list"].append("\xc3\xa9\"");
    EXPECT_EQ(JsonUtil::WriteCompact(root), "{\"a\":{\"n\":-70},\"b\":\"x y\",\"list\":[1,\"\\u00e9\\\"\"]}\n");
}

TEST(JsonUtilWrite, WhatItWritesParsesBackToTheSameValue) {
    Json::Value root;
    root["id"] = "AB:\xe2\x82\xac:\xf0\x9f\x98\x80\n\t\x01";
    root["n"] = 2147483647;
    Json::Value parsed;
    ASSERT_TRUE(JsonUtil::Parse(JsonUtil::WriteCompact(root), parsed));
    // JsonCpp's equality compares the kinds of the values too, so the number has to come back as
    // an integer and not as a double.
    EXPECT_EQ(parsed, root);
}
