// What every replay of a beacon trace needs from the platform side: the one
// JVM of this program with the real platform layer (platform.jar), which
// loads libqortravel.so as the launcher does, and the settings file its
// scanner reads when the roll call opens scanning.
#pragma once

#include <string>

namespace tracetest {

// Starts the JVM once per process.
void StartJvm();

// The settings file's platform section for the next opening of the scanner:
// the trace to replay and the classifier's beacon_* members (JSON members
// without braces, "" for the defaults).
void WriteScannerSettings(const std::string& strTracePath, const std::string& strClassifierSettings);

}  // namespace tracetest
