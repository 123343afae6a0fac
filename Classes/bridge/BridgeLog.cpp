/*
 * Formats printf-style lines and hands them to an installed function, after an optional filter has
 * accepted the level.
 */
#include "bridge/BridgeLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace BridgeLog {

namespace {
std::atomic<Sink> g_pSink{nullptr};
std::atomic<Wants> g_pWants{nullptr};
constexpr const char* kTag = "ObjCalls";
}  // namespace

void SetSink(Sink pSink, Wants pWants) {
    // The filter is stored before the sink and Write loads them in the opposite order, so a thread
    // that finds the first sink finds its filter too.
    g_pWants.store(pWants);
    g_pSink.store(pSink);
}

bool IsOn() { return g_pSink.load() != nullptr; }

void Write(int nLevel, const char* pszFormat, ...) {
    Sink pSink = g_pSink.load();
    if (!pSink || !pszFormat) return;
    const Wants pWants = g_pWants.load();
    if (pWants && !pWants(nLevel)) return;
    va_list args;
    va_start(args, pszFormat);
    va_list argsCopy;
    va_copy(argsCopy, args);
    // Measured on a copy, because formatting uses up the argument list that the second call needs.
    int nLength = std::vsnprintf(nullptr, 0, pszFormat, argsCopy);
    va_end(argsCopy);
    if (nLength >= 0) {
        std::string strLine(static_cast<size_t>(nLength) + 1, '\0');
        std::vsnprintf(&strLine[0], strLine.size(), pszFormat, args);
        strLine.resize(static_cast<size_t>(nLength));
        pSink(nLevel, kTag, strLine.c_str());
    }
    va_end(args);
}

}  // namespace BridgeLog
