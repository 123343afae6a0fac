// The file logger: one line per call, appended to one file per local day in
// the "log" directory below the SD-card path the platform reported (through
// SetBaseDirSource, which start-up calls). Start-up switches it off, so by
// default nothing is written.
//
// Never pass it a password, a cookie or a signature: what it writes is plain
// text on shared storage.
#pragma once

#include <atomic>
#include <string>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

enum LEVEL_TYPE {
    LEVEL_NONE = 0,
    LEVEL_DEBUG = 1,
    LEVEL_INFO = 2,
    LEVEL_WARNING = 3,
    LEVEL_ERROR = 4,
};

class LogUtil : public engine::Ref {
public:
    static LogUtil* getInstance();
    // Drops the instance (tests); the next getInstance() makes a new one.
    static void Destroy();

    // Held here from the first getInstance(); null before.
    static LogUtil* pLog;

    // The directory the "log" directory goes below; "" while the platform has
    // not reported one. Kept across Destroy(): it belongs to the process.
    using BaseDirSource = std::string (*)();
    // Null (the default) or an empty answer: the writable directory.
    static void SetBaseDirSource(BaseDirSource pSource);

    // A line of another layer with its own level and tag, e.g. the platform
    // bridge's diagnostics: through the same switch and threshold as our own,
    // dropped while no logger exists. Safe on any thread: it never calls into
    // the engine, and before the platform reports its directory the line
    // goes below the writable directory as the main thread last saw it.
    // Every other member is for the main thread.
    static void WriteForeignLine(int nLevel, const char* pszTag, const char* pszMessage);
    // Whether WriteForeignLine would write a line of that level now; safe on any thread.
    static bool WantsForeignLine(int nLevel);

    void setEnable(bool bEnable) { m_bEnable = bEnable; }
    bool getEnable() const { return m_bEnable; }
    void setLevelCtrl(LEVEL_TYPE eLevel) { m_eLevel = eLevel; }
    LEVEL_TYPE getLevelCtrl() const { return m_eLevel; }

    // The message, or "" when the logger is off, the level is below the
    // threshold or the format is empty.
    std::string formatLog(LEVEL_TYPE eLevel, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    // "[time][Level]:message"
    void putLog(LEVEL_TYPE eLevel, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
    // "[time]-[Level]-[tag]-[Msg:message]", also printed to the console.
    void writeLog(LEVEL_TYPE eLevel, const char* pszTag, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));
    // putLog with the place of the call: "[(file:line)(function)] message",
    // the message formatted at the same level. Use it through LOG_AT.
    void putLogAt(LEVEL_TYPE eLevel, const char* pszFile, int nLine, const char* pszFunction, const char* pszFormat,
                  ...) __attribute__((format(printf, 6, 7)));
    // Level Info and tag "non", written even when the logger is off.
    void writeLog(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

    // The log directory with a trailing "/", created (0700) when missing.
    // Files in it are made 0600: the lines are the teacher's business.
    std::string getDirPath();
    // Today's file (local date).
    std::string getFilePath();

private:
    friend struct engine::Factory;
    LogUtil() = default;
    bool init();

    bool Passes(LEVEL_TYPE eLevel, const char* pszFormat) const;
    // Main thread: keeps the engine's writable directory for every thread.
    void RememberWritableDir();
    // The log directory, made when missing; the write lock must be held.
    std::string DirPathLocked() const;
    // Any thread: one whole line appended under the write lock.
    void AppendLine(const std::string& strLine);
    void WriteTagged(LEVEL_TYPE eLevel, const char* pszTag, const std::string& strMessage);

    std::string m_strWritableDir;  // guarded by the write lock
    mutable bool m_bPathShown = false;  // the storage path went to the console; guarded by the write lock

    // Atomic because the bridge's lines arrive on platform threads.
    std::atomic<bool> m_bEnable{true};
    std::atomic<LEVEL_TYPE> m_eLevel{LEVEL_NONE};

    static engine::RefPtr<LogUtil> s_refLog;
    // Atomic because foreign lines ask for the directory on their own threads.
    static std::atomic<BaseDirSource> s_pBaseDirSource;
};

// Logs a message with the source file and line of the call and the given
// function name.
#define LOG_AT(level, function, ...) \
    LogUtil::getInstance()->putLogAt((level), __FILE__, __LINE__, (function), __VA_ARGS__)
