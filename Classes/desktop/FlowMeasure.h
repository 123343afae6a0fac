// How long the application takes to show what happened: from a member's
// beacon heard near by the platform layer to the member drawn in the present
// section (in frames and seconds of the application's clock), and from the
// launcher's start to the main menu on the stage (wall seconds).
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/FlowOutside.h"
#include "desktop/FlowScreen.h"

class FlowMeasure {
public:
    // The platform layer's reports handed over in frame nFrame.
    void OnDeliveries(const std::vector<BeaconDelivery>& vecDeliveries, long nFrame);
    // What the roll-call screen draws in frame nFrame, at fNow; none: no such screen.
    void OnDrawn(const std::vector<FlowScreen::DrawnMember>& vecMembers, long nFrame, double fNow);
    // The roll-call screen left or a new one came: its members start again.
    void ForgetScreen();

    size_t GetSampleCount() const { return m_vecFrames.size(); }
    // "flow-measure KEY VALUE" lines, one a measurement.
    void Print(std::FILE* pOut) const;

private:
    struct Heard {
        double fTime;
        long nFrame;
    };
    std::map<std::string, Heard> m_mapFirstHeard;  // by beacon, lower case, since its member was last drawn absent
    std::set<int> m_setPresent;                    // members drawn present now
    std::vector<long> m_vecFrames;
    std::vector<double> m_vecSeconds;
};
