#include "rollcall/WarningConfirmation.h"

#include "core/Configuration.h"
#include "core/Features.h"

WarningConfirmation WarningConfirmation::FromSettings() {
    const long long nSeconds = Configuration::Share()->GetInt("warning_confirm_seconds", kDefaultSeconds);
    // A value no roll call could wait for is taken as the default, not as "never".
    const bool bUsable = nSeconds >= 0 && nSeconds <= 3600;
    return WarningConfirmation(Features::ConfirmedWarning(), bUsable ? static_cast<int>(nSeconds) : kDefaultSeconds);
}

void WarningConfirmation::OnTimedOut(RollCallClientData& client, int64_t nNow) const {
    if (!m_bConfirm) {
        StartWarning(client);
        return;
    }
    // A time of 0 means "not quiet"; the clock never reads it on a roll call.
    client.m_nQuietSince = nNow;
    client.blin = 0;
    client.playWarning = false;
}

bool WarningConfirmation::ConfirmAt(RollCallClientData& client, int64_t nNow) const {
    if (!IsQuiet(client) || nNow - client.m_nQuietSince < m_nSeconds) return false;
    EndQuiet(client);
    StartWarning(client);
    return true;
}

bool WarningConfirmation::IsQuiet(const RollCallClientData& client) {
    return client.m_nQuietSince != 0 && client.m_nState == ROLLCALL_STATE_ABSENT && !client.m_bManual;
}

void WarningConfirmation::StartWarning(RollCallClientData& client) {
    client.blin = 1;
    client.playWarning = true;
}
