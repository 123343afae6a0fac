// The settings file a flow's application reads: the one the process was
// started with, and the values of the flow's setting steps over it.
#pragma once

#include <string>
#include <vector>

#include "desktop/FlowScript.h"

class FlowSettings {
public:
    static bool HasAny(const std::vector<FlowStep>& vecSteps);
    // Writes strTarget from strSource with every setting step of vecSteps
    // applied, in order; nothing when there is none. False with strError
    // when the source does not read as a JSON object or the target cannot be written.
    static bool Write(const std::vector<FlowStep>& vecSteps, const std::string& strSource,
                      const std::string& strTarget, std::string& strError);
};
