// Diagnostic lines of the bridge ("text = ..." for every beacon report, the
// stored distance class). Start-up installs the file logger as the sink
// (WirePlatformIntoCore), with the question whether it keeps a level; without
// a sink, or for a level it would drop, nothing is formatted, so the platform
// threads that deliver reports pay nothing for lines nobody keeps.
#pragma once

namespace BridgeLog {

enum Level { kDebug = 1, kInfo = 2, kWarn = 3, kError = 4 };

// Receives each line on the thread that wrote it; must be thread-safe.
using Sink = void (*)(int nLevel, const char* pszTag, const char* pszMessage);
// Whether the sink would keep a line of that level now; asked on the writing thread, so thread-safe.
using Wants = bool (*)(int nLevel);

// Null switches the lines off; without pWants every line is formatted for the sink.
void SetSink(Sink pSink, Wants pWants = nullptr);
bool IsOn();
void Write(int nLevel, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

}  // namespace BridgeLog
