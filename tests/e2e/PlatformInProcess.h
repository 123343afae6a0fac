// The desktop platform layer (platform.jar) in this process's JVM, with the
// application library loaded from Java as the launcher loads it.
#pragma once

#include <json/json.h>

#include <string>

namespace e2etest {

// The shipped settings file with the platform section's members replaced by
// those given, written to a file of the test's own; its path.
std::string WriteShippedSettings(const std::string& strName, const Json::Value& platformMembers);

// Starts the JVM and loads the library the first time; every time, points
// the platform layer at that settings file.
void UsePlatform(const std::string& strSettings);

}  // namespace e2etest
