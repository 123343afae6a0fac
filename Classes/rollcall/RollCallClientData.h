// One member of a roll call, as the roll-call screen keeps it while it is
// open, and the member list it owns. The offline store copies the members it
// needs out of this list when a roll call is saved.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Roll-call states of a member.
enum {
    ROLLCALL_STATE_NONE = 0,     // named by the tourist list only: no beacon, not drawn
    ROLLCALL_STATE_PRESENT = 1,
    ROLLCALL_STATE_ABSENT = 2,
};

// What the screen heard of a member's beacon since it opened; kept across a
// reload of the class for the same beacon.
struct stBeaconHearing {
    bool m_bHeard = false;     // named by a detection list, near or not
    int64_t m_nLastNear = 0;   // seconds since 1970 of the latest near detection; 0 never
};

struct RollCallClientData {
    explicit RollCallClientData(int32_t nId = 0) : m_nId(nId) {}

    int32_t m_nId;                 // the member's user id; -1 drops it while the tourist list is read
    std::string m_strName;
    std::string m_strDesc;         // remark
    int32_t m_nGender = 0;         // 1 male, anything else female
    std::string m_strBeaconId;     // "uuid:major:minor"; empty until the student list names the member
    int32_t m_nState = ROLLCALL_STATE_NONE;
    int64_t m_nLastNearTime = 0;   // seconds since 1970: last near detection, or the student list's arrival
    bool m_bManual = false;        // set by hand: detections and timeouts leave it alone
    int32_t blin = 0;              // > 0: the blinking warning icon is shown
    bool m_bLocked = false;        // locked present by the lock button
    bool playWarning = false;      // start the warning sound at the next redraw
    int64_t m_nQuietSince = 0;     // seconds since 1970: timed out, its warning waits for confirmation; 0 none
    int64_t m_nAbsentSince = 0;    // seconds since 1970 when the timeout last turned it absent; 0 never
    stBeaconHearing m_hearing;
};

// Owned members in the order of the tourist list.
using RollCallClientList = std::vector<std::unique_ptr<RollCallClientData>>;
