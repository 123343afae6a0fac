#include "screens/rollcall/AbsentHeader.h"

#include "core/LocalizedString.h"
#include "rollcall/HearingRules.h"
#include "screens/rollcall/ScreenParts.h"

AbsentHeaderLook LookOfAbsentHeader(const AbsentHeaderFacts& facts) {
    AbsentHeaderLook look;
    const bool bNotHeard = facts.bTagCheck && facts.nNotHeard > 0;
    if (bNotHeard) look.strNotHeard = HearingRules::NotHeardText(facts.nNotHeard);
    // An empty class is not a class where everyone is here.
    look.bAllPresent = facts.bRollCallMode && facts.bAllPresentSwitch && facts.nCounted > 0 &&
                       facts.nPresent == facts.nCounted;
    if (look.bAllPresent) {
        look.strTitle = rollcallui::FormatNumbers(LocalText("rollcall_all_present"), facts.nPresent, 0);
        return look;
    }
    look.strTitle = LocalText("rollcall_no_attend");
    // Beside the tag check's phrase the bare number would read as a second
    // count of tags; it says what it counts.
    look.strCount = bNotHeard ? rollcallui::FormatNumbers(LocalText("rollcall_absent_then"), facts.nAbsent, 0)
                              : std::to_string(facts.nAbsent);
    return look;
}
