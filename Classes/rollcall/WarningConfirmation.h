// When a member who turned absent in team-assistant mode warns. A tag that
// is only briefly unheard (a body in the way, skipped advertisements) looks
// for a while exactly like one that left, and a warning that is mostly false
// is soon not listened to. So, with confirmed warnings, a member who times
// out first goes quiet: the cell shows that it is not heard, without icon or
// sound, and only once the member has stayed absent for the confirmation
// time does the warning start. Being heard near again in that time makes the
// member present by the usual rules and ends it without a warning.
// Switched off, a member warns the moment it times out.
#pragma once

#include <cstdint>

#include "rollcall/RollCallClientData.h"

class WarningConfirmation {
public:
    // The confirmation time when the settings file does not give one: the
    // shortest that keeps false warnings below one an hour at every level in
    // long traces of a class, also where tags go unheard for longer than
    // the recordings show (tests/beacon_traces/README.md).
    static constexpr int kDefaultSeconds = 20;

    // The feature switch and "warning_confirm_seconds" of the settings file.
    static WarningConfirmation FromSettings();
    WarningConfirmation(bool bConfirm, int nSeconds) : m_bConfirm(bConfirm), m_nSeconds(nSeconds < 0 ? 0 : nSeconds) {}

    bool IsConfirming() const { return m_bConfirm; }
    int GetSeconds() const { return m_nSeconds; }

    // The member has just turned absent by the timeout at nNow: it warns at
    // once, or goes quiet until the confirmation time has passed.
    void OnTimedOut(RollCallClientData& client, int64_t nNow) const;
    // At a refresh: a quiet member that is still absent and has been so for
    // the confirmation time starts to warn. True when it started now.
    bool ConfirmAt(RollCallClientData& client, int64_t nNow) const;

    // Absent, waiting for the confirmation: the cell's quiet mark.
    static bool IsQuiet(const RollCallClientData& client);
    // Heard again or set by hand: no confirmation is pending any more.
    static void EndQuiet(RollCallClientData& client) { client.m_nQuietSince = 0; }

private:
    static void StartWarning(RollCallClientData& client);

    bool m_bConfirm;
    int m_nSeconds;
};
