// The timeout level: how many whole seconds a present member may go without a
// near detection before turning absent, and how long after the last near
// detection a far one still counts. One value for the whole process, never
// stored: every roll-call model starts it at 15 and the level picker chooses
// 15, 20 or 30. Timeouts and far detections read it at the moment they run,
// so a new choice takes effect at once.
#pragma once

class TimeoutLevel {
public:
    static constexpr float kStartLevel = 15.0f;

    static float Get() { return s_fLevel; }
    // Back to the start level: a new roll-call model, or a test.
    static void Reset() { s_fLevel = kStartLevel; }
    // The picker's choice, the button's tag in seconds. Only the three
    // levels the picker offers are taken; false leaves the level as it was.
    static bool Set(int nSeconds);
    static bool IsChoice(int nSeconds) { return nSeconds == 15 || nSeconds == 20 || nSeconds == 30; }

private:
    static float s_fLevel;
};
