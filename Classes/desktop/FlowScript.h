// A flow: a teacher's day written as one step a line, read whole before any
// of it is played. Reading checks every line (its step, its arguments, the
// files it names, the order of launch, kill and start), so a flow that is
// played cannot stop half-way on a typing error.
#pragma once

#include <string>
#include <vector>

enum class FlowStepKind {
    Launch,
    Kill,
    Start,
    Beacons,
    Setting,
    TapText,
    TapKey,
    TapTags,
    TapAt,
    Drag,
    Type,
    Erase,
    Return,
    Back,
    Wait,
    Background,
    Offline,
    Online,
    Fault,
    Png,
    Say,
    ExpectScreen,
    ExpectText,
    ExpectKey,
    ExpectNoText,
    ExpectMember,
    ExpectCount,
    ExpectServerRollCalls,
    ExpectServerRollCall,
    ExpectWarning,
    ExpectSound,
    ExpectQuiet,
    ExpectMemory,
};

// Where a member must be on the roll-call screen; InView: its cell lies in
// the part of the list the screen shows.
enum class FlowMemberPlace { Present, Absent, Missing, InView };

// How a tap step touches its target: a tap, a finger resting on it, or the
// mouse's right button.
enum class FlowTouch { Tap, LongPress, RightClick };

struct FlowStep {
    FlowStepKind eKind = FlowStepKind::Launch;
    int nLine = 0;
    std::string strText;       // the line as written, without surrounding blanks
    std::string strArg;        // the text, key, name, path, setting key or JSON the step names
    std::string strValue;      // a setting's value (JSON text), a roll call's location
    std::vector<int> vecTags;  // tap tags
    double fX = 0, fY = 0;     // tap at, and where a drag starts
    double fDX = 0, fDY = 0;   // how far a drag moves
    double fSeconds = 0;       // wait, background
    double fWithin = 10;       // an expectation's limit on the application's clock
    int nClass = 0, nPresent = 0, nAbsent = 0, nCount = 0;
    bool bOn = false;          // warning and sound
    FlowMemberPlace ePlace = FlowMemberPlace::Present;
    FlowTouch eTouch = FlowTouch::Tap;  // tap text, key, tags and at

    bool IsExpectation() const { return eKind >= FlowStepKind::ExpectScreen; }
};

class FlowScript {
public:
    static constexpr double kDefaultWithin = 10;

    // Reads the flow file; false with strError set to "flow FILE:LINE: message"
    // (or "flow FILE: message" when the file cannot be read).
    bool Load(const std::string& strPath, std::string& strError);
    // The same for a flow's text; files it names are taken relative to strDirectory.
    bool Parse(const std::string& strText, const std::string& strName, const std::string& strDirectory,
               std::string& strError);

    const std::vector<FlowStep>& GetSteps() const { return m_vecSteps; }
    const std::string& GetName() const { return m_strName; }
    // The index of the step on line nLine, which must be a start; -1 when it is not.
    int FindStartAt(int nLine) const;

private:
    bool ParseLine(const std::string& strLine, int nLine, const std::string& strDirectory, std::string& strError);
    bool CheckOrder(std::string& strError) const;
    std::string Where(int nLine) const;

    std::string m_strName;
    std::vector<FlowStep> m_vecSteps;
};
