// The file logger: one line per call, appended to one file per local day in
// the "log" directory below the SD-card path the platform reported. Start-up
// switches it off, so by default nothing is written.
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

    // The log directory with a trailing "/", created when missing.
    std::string getDirPath();
    // Today's file (local date).
    std::string getFilePath();

private:
    friend struct engine::Factory;
    LogUtil() = default;
    bool init();

    bool Passes(LEVEL_TYPE eLevel, const char* pszFormat) const;
    void AppendLine(const std::string& strLine);
    void WriteTagged(LEVEL_TYPE eLevel, const char* pszTag, const std::string& strMessage);
    static void BridgeSink(int nLevel, const char* pszTag, const char* pszMessage);

    // Atomic because the bridge's lines arrive on platform threads.
    std::atomic<bool> m_bEnable{true};
    std::atomic<LEVEL_TYPE> m_eLevel{LEVEL_NONE};

    static engine::RefPtr<LogUtil> s_refLog;
};

// Logs a message with the source file and line of the call and the given
// function name.
#define LOG_AT(level, function, ...) \
    LogUtil::getInstance()->putLogAt((level), __FILE__, __LINE__, (function), __VA_ARGS__)
