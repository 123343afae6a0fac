/*
 * Writes engine warnings to stderr.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace engine {

void logWarning(const std::string& message) {
    std::fprintf(stderr, "[engine] warning: %s\n", message.c_str());
}

void logWarningOnce(const std::string& key, const std::string& message) {
    static std::mutex mutex;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> lock(mutex);
    // The key decides, not the message: a second text under a known key stays silent. Keys are
    // kept until exit.
    if (seen.insert(key).second) logWarning(message);
}

}  // namespace engine
