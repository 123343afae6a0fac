#include "desktop/FlowChecks.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "core/LocalizedString.h"
#include "desktop/FlowScreen.h"

namespace {

// The process's peak resident memory so far (VmHWM), in MiB; -1 when unknown.
long PeakResidentMiB() {
    std::ifstream status("/proc/self/status");
    // The number starts after the six characters of the label; atol skips the blanks before it and
    // stops at the unit. The kernel counts in kB, so 204800 gives 200, and a part of a MiB is
    // dropped.
    for (std::string strLine; std::getline(status, strLine);)
        if (strLine.rfind("VmHWM:", 0) == 0) return std::atol(strLine.c_str() + 6) / 1024;
    // Reached when the status file cannot be opened or has no such line.
    return -1;
}

const char* PlaceName(FlowMemberPlace ePlace) {
    switch (ePlace) {
        case FlowMemberPlace::Present: return "present";
        case FlowMemberPlace::Absent: return "absent";
        case FlowMemberPlace::InView: return "in view";
        default: return "missing";
    }
}

std::string Quoted(const std::string& strText) { return "\"" + strText + "\""; }

// A warning or a sound, looked at once: whether it is as the step wants it.
bool OnOff(bool bIsOn, bool bWanted, const char* pszOn, const char* pszOff, std::string& strExpected,
           std::string& strFound) {
    strExpected = bWanted ? pszOn : pszOff;
    strFound = bIsOn ? pszOn : pszOff;
    // Equality lets a step ask for the off state too: wanted off and found off holds.
    return bIsOn == bWanted;
}

}  // namespace

bool FlowChecks::Holds(const FlowStep& step, FlowWorld& world, std::string& strExpected, std::string& strFound) {
    switch (step.eKind) {
        case FlowStepKind::ExpectScreen: {
            strExpected = "the screen " + step.strArg;
            // While a transition runs the name alone is not enough: the step fails for now and the
            // report says which screen the transition concerns.
            const bool bSettled = FlowScreen::IsSettled();
            const std::string strScreen = FlowScreen::RunningName();
            strFound = bSettled ? strScreen : "a transition to " + strScreen;
            return bSettled && strScreen == step.strArg;
        }
        case FlowStepKind::ExpectText:
        case FlowStepKind::ExpectKey: {
            // A key is turned into its text first, so the search and the report both use the words
            // on the screen.
            const std::string strText =
                step.eKind == FlowStepKind::ExpectKey ? LocalText(step.strArg.c_str()) : step.strArg;
            strExpected = "a visible label " + Quoted(strText);
            strFound = FlowScreen::VisibleTexts();
            return FlowScreen::FindLabel(strText) != nullptr;
        }
        case FlowStepKind::ExpectNoText:
            strExpected = "no visible label " + Quoted(step.strArg);
            // Written before the search, so it is set even when the step holds; it only means
            // something after a false.
            strFound = "one";
            return FlowScreen::FindLabel(step.strArg) == nullptr;
        case FlowStepKind::ExpectMember: {
            strExpected = Quoted(step.strArg) + " " + PlaceName(step.ePlace);
            // Without a roll-call screen no member has a place, so even a step that wants one
            // absent fails, and the report names the screen that runs instead.
            if (!FlowScreen::RollCall()) {
                strFound = "the screen " + FlowScreen::RunningName();
                return false;
            }
            if (step.ePlace == FlowMemberPlace::InView) {
                const bool bInView = FlowScreen::MemberInView(step.strArg);
                strFound = bInView ? "in view" : "out of view";
                return bInView;
            }
            const FlowMemberPlace ePlace = FlowScreen::MemberPlace(step.strArg);
            strFound = PlaceName(ePlace);
            return ePlace == step.ePlace;
        }
        case FlowStepKind::ExpectCount: {
            strExpected = "the count " + Quoted(step.strArg);
            if (!FlowScreen::RollCall()) {
                strFound = "the screen " + FlowScreen::RunningName();
                return false;
            }
            // Compared as text, so the step must spell the count exactly as the screen does.
            const std::string strCount = FlowScreen::CountText();
            strFound = Quoted(strCount);
            return strCount == step.strArg;
        }
        case FlowStepKind::ExpectWarning:
            return OnOff(FlowScreen::WarningShown(), step.bOn, "the warning blinking", "no warning", strExpected,
                         strFound);
        case FlowStepKind::ExpectSound:
            return OnOff(FlowScreen::SoundPlaying(), step.bOn, "the warning sound playing", "no sound", strExpected,
                         strFound);
        case FlowStepKind::ExpectQuiet:
            return OnOff(FlowScreen::QuietShown(), step.bOn, "a quiet not-heard mark", "no quiet mark", strExpected,
                         strFound);
        case FlowStepKind::ExpectMemory: {
            // The launcher's JVM and the library are one process: its peak is the application's.
            const long nPeak = PeakResidentMiB();
            strExpected = "a peak resident memory below " + std::to_string(step.nCount) + " MiB";
            strFound = std::to_string(nPeak) + " MiB";
            // The limit itself is too much: with 300, a peak of 299 holds and 300 does not. An
            // unknown peak of -1 would pass as small, hence the lower bound. Being a peak, it does
            // not come down by waiting.
            return nPeak >= 0 && nPeak < step.nCount;
        }
        default: return HoldsOnServer(step, world, strExpected, strFound);
    }
}

// Counts the class's roll calls for one kind of step, or searches them for a single matching one
// for the other. The expected text is written before the read, so a failed read is reported in
// full.
bool FlowChecks::HoldsOnServer(const FlowStep& step, FlowWorld& world, std::string& strExpected,
                               std::string& strFound) {
    std::string strError;
    Json::Value data;
    strExpected = step.eKind == FlowStepKind::ExpectServerRollCalls
                      ? std::to_string(step.nCount) + " roll calls of class " + std::to_string(step.nClass)
                      : "a roll call of class " + std::to_string(step.nClass) + " at " + Quoted(step.strValue) +
                            " with " + std::to_string(step.nPresent) + " present and " +
                            std::to_string(step.nAbsent) + " absent";
    // Each look fetches the whole data set over HTTP, which is why FlowPlayer::Expect spaces these
    // looks some frames apart. A failed read is just a look that did not hold.
    if (!world.ReadServerData(data, strError)) {
        strFound = "no answer from the stand-in (" + strError + ")";
        return false;
    }
    int nRollCalls = 0;
    std::string strSeen;
    for (const Json::Value& checkin : data["checkin"]) {
        if (checkin["class_id"].asInt() != step.nClass) continue;
        ++nRollCalls;
        int nPresent = 0, nAbsent = 0;
        // The statuses of all roll calls lie in one list and are matched by id, so three of them
        // with present 1, 1 and 0 make 2/1. The ids are compared as JSON values: a number does not
        // equal the same digits in a string.
        for (const Json::Value& status : data["checkin_status"]) {
            if (status["checkin_id"] != checkin["id"]) continue;
            (status["present"].asInt() ? nPresent : nAbsent) += 1;
        }
        strSeen += (strSeen.empty() ? "" : ", ") + Quoted(checkin["location"].asString()) + " " +
                   std::to_string(nPresent) + "/" + std::to_string(nAbsent);
        // One roll call with the right place and both numbers is enough, whatever others the class
        // has; the found text is left unwritten then.
        if (step.eKind == FlowStepKind::ExpectServerRollCall && checkin["location"].asString() == step.strValue &&
            nPresent == step.nPresent && nAbsent == step.nAbsent)
            return true;
    }
    strFound = std::to_string(nRollCalls) + " roll calls" + (strSeen.empty() ? "" : " (present/absent: " + strSeen + ")");
    // A search for a single roll call that gets here matched none, so the kind makes it false. A
    // count must be exact: one too many fails as well.
    return step.eKind == FlowStepKind::ExpectServerRollCalls && nRollCalls == step.nCount;
}
