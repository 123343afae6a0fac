// What the absent section's header says, without a screen.
#include <gtest/gtest.h>

#include <string>

#include "rollcall/HearingRules.h"
#include "screens/rollcall/AbsentHeader.h"
#include "screens/rollcall/ScreenParts.h"
#include "support/UiTestSupport.h"

namespace {

using rollcallui::FormatNumbers;

// Checks a function that turns roll-call facts into three header texts: title, absent count and
// unheard tags. One test runs a table of facts through it and builds the expected texts from the
// same phrase keys, so it pins which phrase is chosen. The other compares finished text literally,
// which pins the wording too.
class AbsentHeaderTest : public uitest::UiTest {};

struct HeaderCase {
    const char* pszWhat;
    AbsentHeaderFacts facts;
    bool bAllPresent;
    const char* pszTitleKey;   // formatted with the present members
    const char* pszCountKey;   // formatted with the absent members; null: the bare number; "": none
    int nNotHeardPhrase;       // 0: none
};

// Two rows show why zero absent is not enough: with 7 present of 8 counted, one member is still
// unplaced, and with 0 of 0 the numbers match but nobody is there.
TEST_F(AbsentHeaderTest, ItSaysEveryoneIsHereOnlyInRollCallModeWithTheSwitchOnAndEveryCountedMemberPresent) {
    // roll call, switch, tag check, absent, present, counted, not heard
    const HeaderCase kCases[] = {
        {"all present", {true, true, false, 0, 8, 8, 0}, true, "rollcall_all_present", "", 0},
        {"switched off", {true, false, false, 0, 8, 8, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"team assistant", {false, true, false, 0, 8, 8, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"an empty class", {true, true, false, 0, 0, 0, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"one never placed", {true, true, false, 0, 7, 8, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"one absent", {true, true, false, 1, 7, 8, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"tags not heard", {true, true, true, 3, 5, 8, 2}, false, "rollcall_no_attend", "rollcall_absent_then", 2},
        {"every tag heard", {true, true, true, 3, 5, 8, 0}, false, "rollcall_no_attend", nullptr, 0},
        {"tag check off", {true, true, false, 3, 5, 8, 2}, false, "rollcall_no_attend", nullptr, 0},
        {"all present, one set by hand unheard", {true, true, true, 0, 8, 8, 1}, true, "rollcall_all_present", "", 1},
    };
    for (const HeaderCase& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        const AbsentHeaderLook look = LookOfAbsentHeader(c.facts);
        EXPECT_EQ(look.bAllPresent, c.bAllPresent);
        EXPECT_EQ(look.strTitle, FormatNumbers(LocalText(c.pszTitleKey), c.facts.nPresent, 0));
        // The null test must come first, because the next one reads the key's first character. For
        // 3 absent, null gives "3", an empty key gives no text, and a real key gives its phrase
        // with 3 filled in.
        const std::string strCount = !c.pszCountKey ? std::to_string(c.facts.nAbsent)
                                     : *c.pszCountKey ? FormatNumbers(LocalText(c.pszCountKey), c.facts.nAbsent, 0)
                                                      : "";
        EXPECT_EQ(look.strCount, strCount);
        // The unheard phrase is independent of the all-present title: the last row expects both.
        // With the tag check off, 2 unheard tags give no text.
        EXPECT_EQ(look.strNotHeard, c.nNotHeardPhrase ? HearingRules::NotHeardText(c.nNotHeardPhrase) : "");
    }
}

TEST_F(AbsentHeaderTest, TheTextsReadAsPhrasesInTheScreensLanguage) {
    const AbsentHeaderLook all = LookOfAbsentHeader({true, true, false, 0, 8, 8, 0});
    EXPECT_EQ(all.strTitle, "全部 8 人已到");
    const AbsentHeaderLook tags = LookOfAbsentHeader({true, true, true, 3, 5, 8, 1});
    EXPECT_EQ(tags.strCount + " " + tags.strNotHeard, "3 人未到 · 1 個標籤未偵測到");
}

}  // namespace
