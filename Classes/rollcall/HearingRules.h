// What the roll-call screen tells about each member's beacon beyond present
// and absent: how long ago an absent member was last heard near, and which
// members' tags have not been heard at all since the screen opened (a dead
// battery is best found before the bus leaves). The model notes every
// detection in the member's hearing record; these rules read it.
#pragma once

#include <cstdint>
#include <string>

#include "rollcall/RollCallClientData.h"

class HearingRules {
public:
    // One detection list entry named the member's beacon.
    static void NoteDetection(RollCallClientData& client, bool bNear, int64_t nNow);

    // Absent, and heard near at least once: its cell says how long ago.
    static bool ShowsLastHeard(const RollCallClientData& client);
    // "45 s" for the first minute, "2 min" for the first hour, then "3 h";
    // whole units, rounded down. A time ahead of the clock reads as 0 s.
    static std::string LastHeardText(int64_t nSecondsAgo);
    // The first whole second after nNow at which the text for a member last
    // heard near at nLastNear reads differently, so the refresh can leave the
    // texts of members heard minutes ago alone for a minute.
    static int64_t LastHeardChangesAt(int64_t nLastNear, int64_t nNow);

    // Drawn (present or absent) and its beacon never heard since the screen
    // opened: the tag may be dead or missing.
    static bool IsNotHeard(const RollCallClientData& client);
    static int CountNotHeard(const RollCallClientList& vecClients);
    // "1 tag not heard", "3 tags not heard"
    static std::string NotHeardText(int nCount);
};
