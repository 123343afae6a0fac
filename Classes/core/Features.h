#pragma once
// Additions to the screens that a teacher can do without. Each one is switched
// in the settings file's "features" section and is on when the file does not
// name it; switched off, its screen behaves as it did before the addition.

class Features {
public:
    // A banner over the roll-call list while the scanner has gone quiet.
    static bool SilentScanner();
    // How long ago an absent member's beacon was last heard near.
    static bool LastHeard();
    // A mark on members whose beacon has not been heard since the screen opened.
    static bool TagCheck();
    // The number of roll calls waiting on the device, and the check that a
    // roll call whose reply was lost is not sent twice by accident.
    static bool WaitingRollCalls();
    // The roll call's confirmation names the members it will submit as absent.
    static bool ConfirmNames();
    // In team-assistant mode a member who times out is first shown as not
    // heard, and warns only once it has stayed absent for a confirmation time.
    static bool ConfirmedWarning();
    // In team-assistant mode a banner over the list names the members that
    // show the warning, with how long each has been gone.
    static bool MissingBanner();
    // The banner's button answers the warning: the sound stops for the
    // members it names until one of them is lost again.
    static bool Acknowledge();
    // In roll-call mode the absent header says so in green once every member
    // counted is present.
    static bool AllPresent();
    // A long press on a member's cell opens a card with the whole remark,
    // the tag and when it was last heard near.
    static bool MemberCard();
};
