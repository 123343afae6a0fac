#include "core/Features.h"

#include "core/Configuration.h"

namespace {

bool IsOn(const char* pszKey) { return Configuration::Share()->GetBool(pszKey, true); }

}  // namespace

bool Features::SilentScanner() { return IsOn("features.silent_scanner"); }
bool Features::LastHeard() { return IsOn("features.last_heard"); }
bool Features::TagCheck() { return IsOn("features.tag_check"); }
bool Features::WaitingRollCalls() { return IsOn("features.waiting_roll_calls"); }
bool Features::ConfirmNames() { return IsOn("features.confirm_names"); }
bool Features::ConfirmedWarning() { return IsOn("features.confirmed_warning"); }
bool Features::MissingBanner() { return IsOn("features.missing_banner"); }
bool Features::Acknowledge() { return IsOn("features.acknowledge"); }
bool Features::AllPresent() { return IsOn("features.all_present"); }
bool Features::MemberCard() { return IsOn("features.member_card"); }
