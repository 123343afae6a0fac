// What the absent section's header says, decided without a screen. It tells
// the number of absent members; in roll-call mode, once every member the
// count label counts is present, it says so in green instead of a red bar
// with 0; and with the tag check it adds, as a phrase of its own, how many
// tags have not been heard since the screen opened.
#pragma once

#include <string>

struct AbsentHeaderFacts {
    bool bRollCallMode = true;
    bool bAllPresentSwitch = false;  // the "all_present" addition
    bool bTagCheck = false;          // the tag check shows on this screen
    int nAbsent = 0;
    int nPresent = 0;
    int nCounted = 0;  // every member the count label counts ("present/counted")
    int nNotHeard = 0;
};

struct AbsentHeaderLook {
    bool bAllPresent = false;  // a green bar that says everyone is here
    std::string strTitle;      // at the bar's left
    std::string strCount;      // right of the title; empty: none
    std::string strNotHeard;   // the tag check's phrase at the bar's right end; empty: none
};

AbsentHeaderLook LookOfAbsentHeader(const AbsentHeaderFacts& facts);
