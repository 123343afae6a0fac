#pragma once
// Console diagnostics of the engine itself (the application has its own file logger).

#include <string>

namespace engine {

void logWarning(const std::string& message);
// Prints a warning only the first time `key` is seen, so per-frame faults do not flood.
void logWarningOnce(const std::string& key, const std::string& message);

}  // namespace engine
