// What the member card says, decided without a screen. A member's remark
// holds what a teacher must not miss ("asthma, carries an inhaler"), and the
// list's cell shows two lines of it at most; the card, opened by a long press
// on the cell, shows the whole remark, the tag's id and when the tag was last
// heard near. It only reads the member: opening, ticking and closing it change
// nothing of the roll call.
#pragma once

#include <cstdint>
#include <string>

#include "rollcall/RollCallClientData.h"

struct MemberCardText {
    std::string strName;
    std::string strRemark;     // the whole remark, or the text for none
    std::string strTag;        // "Tag: uuid:major:minor", or the text for none
    std::string strLastHeard;  // how long ago and at what time, or never since the screen opened
};

class MemberCard {
public:
    static MemberCardText TextOf(const RollCallClientData& client, int64_t nNow);
    // The first whole second after nNow at which the last-heard line reads
    // differently, while the member is not heard again.
    static int64_t LastHeardChangesAt(const RollCallClientData& client, int64_t nNow);
    static std::string LastHeardLine(const RollCallClientData& client, int64_t nNow);
};
