// The bridge converts between Java's UTF-16 and UTF-8 itself, because JNI's
// own "UTF" functions use a modified UTF-8 that differs beyond the BMP.
#include <gtest/gtest.h>

#include <string>

#include "bridge/JniHelper.h"

namespace {

// The cast relies on jchar and char16_t both being unsigned 16-bit types. The length is passed
// along, so a zero character inside the text does not end it.
std::string ToUtf8(const std::u16string& str) {
    return JniHelper::Utf16ToUtf8(reinterpret_cast<const jchar*>(str.data()), str.size());
}

}  // namespace

TEST(Utf8Conversion, RoundTripsEveryPlaneOfUnicode) {
    // The emoji takes two UTF-16 units and four UTF-8 bytes. The last row is built with an
    // explicit length of 3, because a plain literal would stop at the zero; JNI's modified form
    // would write that zero as two bytes, here it stays one.
    const struct {
        std::u16string strUtf16;
        std::string strUtf8;
    } kCases[] = {
        {u"", ""},
        {u"abc:1:2", "abc:1:2"},
        {u"\u00e9", "\xc3\xa9"},
        {u"\u20ac", "\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ToUtf8(c.strUtf16), c.strUtf8);
        EXPECT_EQ(JniHelper::Utf8ToUtf16(c.strUtf8), c.strUtf16);
    }
}

TEST(Utf8Conversion, LoneSurrogatesBecomeTheReplacementCharacter) {
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xd83d')), "\xef\xbf\xbd");
    // The first text starts with a lone low surrogate, the next with a high one that has no
    // partner. Just the surrogate is replaced, and the "x" after it must survive.
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xde00') + u"x"), "\xef\xbf\xbdx");
    EXPECT_EQ(ToUtf8(std::u16string(1, u'\xd83d') + u"x"), "\xef\xbf\xbdx");
}

TEST(Utf8Conversion, InvalidUtf8BytesBecomeTheReplacementCharacter) {
    // Each rejected byte gives its own replacement character, so the decoder moves on by one byte
    // after an error. The cut sequence e2 82 gives two, and the four bytes beyond U+10FFFF give
    // four. In the first row the "z" after the bad byte is still read normally.
    const struct {
        const char* szName;
        std::string strUtf8;
        std::u16string strUtf16;
    } kCases[] = {
        {"a stray continuation byte", "a\x80z", u"a\ufffdz"},
        {"a sequence cut short", "a\xe2\x82", u"a\ufffd\ufffd"},
        {"an overlong slash", "\xc0\xaf", u"\ufffd\ufffd"},
        {"an encoded surrogate", "\xed\xa0\x80", u"\ufffd\ufffd\ufffd"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", u"\ufffd\ufffd\ufffd\ufffd"},
        {"a lead byte never used", "\xff", u"\ufffd"},
        {"a package name cut inside a character", std::string("pkg\xe2\x82", 5), u"pkg\ufffd\ufffd"},
    };
    for (const auto& c : kCases) EXPECT_EQ(JniHelper::Utf8ToUtf16(c.strUtf8), c.strUtf16) << c.szName;
}

TEST(SafeTextOfNull, IsEmpty) {
    EXPECT_EQ(SafeText(nullptr), "");
    EXPECT_EQ(SafeText("x"), "x");
}
