#include "core/LogUtil.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "engine/base/Clock.h"
#include "core/PrivateFiles.h"
#include "core/Utils.h"
#include "engine/fs/FileUtils.h"

LogUtil* LogUtil::pLog = nullptr;
engine::RefPtr<LogUtil> LogUtil::s_refLog;
std::atomic<LogUtil::BaseDirSource> LogUtil::s_pBaseDirSource{nullptr};

namespace {

// One message at most this long; longer ones are cut, the line still closes.
constexpr size_t kMessageCapacity = 2048;

// One writer at a time, whichever thread it is on: the bridge's lines come
// from the platform's threads. It also guards the writable directory the
// logger keeps for them (LogUtil::m_strWritableDir).
std::mutex g_mtxWrite;

bool WriteAllOf(int nFd, const std::string& strText) {
    const char* pBytes = strText.data();
    size_t nLeft = strText.size();
    while (nLeft > 0) {
        const ssize_t nWritten = write(nFd, pBytes, nLeft);
        if (nWritten < 0 && errno == EINTR) continue;
        if (nWritten <= 0) return false;
        pBytes += nWritten;
        nLeft -= static_cast<size_t>(nWritten);
    }
    return true;
}

const char* LevelName(int nLevel) {
    switch (nLevel) {
        case LEVEL_DEBUG: return "Debug";
        case LEVEL_INFO: return "Info";
        case LEVEL_WARNING: return "Warning";
        case LEVEL_ERROR: return "Error";
        default: return "";
    }
}

std::string FormatMessage(const char* pszFormat, va_list args) {
    char szMessage[kMessageCapacity];
    if (std::vsnprintf(szMessage, sizeof(szMessage), pszFormat, args) < 0) return std::string();
    return szMessage;
}

// Local time as the lines show it, e.g. 2016-03-09 14:05:07, or the date alone.
std::string LocalStamp(const char* pszFormat) {
    std::tm when{};
    char szText[64] = "";
    if (LocalTime(engine::Clock::nowSeconds(), when)) std::strftime(szText, sizeof(szText), pszFormat, &when);
    return szText;
}

void Console(const char* pszFormat, const std::string& strText) {
    std::fprintf(stderr, pszFormat, strText.c_str());
}

}  // namespace

LogUtil* LogUtil::getInstance() {
    if (!pLog) {
        s_refLog = engine::Factory::make<LogUtil>();
        pLog = s_refLog.get();
    }
    return pLog;
}

void LogUtil::Destroy() {
    pLog = nullptr;
    s_refLog.reset();
}

bool LogUtil::init() {
    getDirPath();  // makes sure the directory exists from the start
    return true;
}

void LogUtil::RememberWritableDir() {
    // Main thread only: the engine's file utilities are not safe elsewhere.
    const std::string strDir = engine::FileUtils::instance().writablePath();
    std::lock_guard<std::mutex> lock(g_mtxWrite);
    m_strWritableDir = strDir;
}

void LogUtil::SetBaseDirSource(BaseDirSource pSource) { s_pBaseDirSource.store(pSource); }

void LogUtil::WriteForeignLine(int nLevel, const char* pszTag, const char* pszMessage) {
    LogUtil* pLogger = pLog;
    const LEVEL_TYPE eLevel = static_cast<LEVEL_TYPE>(nLevel);
    // Straight to the file: the main-thread step that refreshes the writable
    // directory must not run here.
    if (pLogger && pszMessage && pLogger->Passes(eLevel, "%s")) pLogger->WriteTagged(eLevel, pszTag, pszMessage);
}

bool LogUtil::WantsForeignLine(int nLevel) {
    const LogUtil* pLogger = pLog;
    return pLogger && pLogger->Passes(static_cast<LEVEL_TYPE>(nLevel), "%s");
}

bool LogUtil::Passes(LEVEL_TYPE eLevel, const char* pszFormat) const {
    return pszFormat && *pszFormat && m_bEnable && eLevel >= m_eLevel;
}

std::string LogUtil::getDirPath() {
    RememberWritableDir();
    std::lock_guard<std::mutex> lock(g_mtxWrite);
    return DirPathLocked();
}

std::string LogUtil::DirPathLocked() const {
    const BaseDirSource pSource = s_pBaseDirSource.load();
    std::string strBase = pSource ? pSource() : std::string();
    // Told once: the path does not change while the logger lives, and a line
    // per written line would bury everything else on the console.
    if (!m_bPathShown) Console("SDCARD=%s\n", strBase);
    m_bPathShown = true;
    // Before the platform reports its path, the writable directory is the one
    // place we know is ours; the working directory may be anywhere.
    if (strBase.empty()) strBase = m_strWritableDir;
    if (strBase.empty()) return std::string();  // nowhere known yet: the line is dropped
    if (strBase.back() != '/') strBase += '/';
    const std::string strDir = strBase + "log";
    if (!MakePrivateDirectory(strDir)) Console("access failed! %s\n", strDir);
    return strDir + "/";
}

std::string LogUtil::getFilePath() { return getDirPath() + LocalStamp("%Y-%m-%d") + ".txt"; }

void LogUtil::AppendLine(const std::string& strLine) {
    std::lock_guard<std::mutex> lock(g_mtxWrite);
    // Open, append, close: each line is whole on disk before the call returns,
    // in one write, so lines of several threads never interleave.
    const std::string strDir = DirPathLocked();
    if (strDir.empty()) return;
    const int nFd = OpenPrivateForAppend(strDir + LocalStamp("%Y-%m-%d") + ".txt");
    if (nFd < 0) return;
    WriteAllOf(nFd, strLine);
    close(nFd);
}

std::string LogUtil::formatLog(LEVEL_TYPE eLevel, const char* pszFormat, ...) {
    if (!Passes(eLevel, pszFormat)) return std::string();
    va_list args;
    va_start(args, pszFormat);
    std::string strMessage = FormatMessage(pszFormat, args);
    va_end(args);
    return strMessage;
}

void LogUtil::putLog(LEVEL_TYPE eLevel, const char* pszFormat, ...) {
    if (!Passes(eLevel, pszFormat)) return;
    va_list args;
    va_start(args, pszFormat);
    std::string strMessage = FormatMessage(pszFormat, args);
    va_end(args);
    RememberWritableDir();
    AppendLine("[" + LocalStamp("%Y-%m-%d %T") + "][" + LevelName(eLevel) + "]:" + strMessage + "\n");
}

void LogUtil::putLogAt(LEVEL_TYPE eLevel, const char* pszFile, int nLine, const char* pszFunction,
                       const char* pszFormat, ...) {
    if (!Passes(eLevel, pszFormat)) return;
    va_list args;
    va_start(args, pszFormat);
    const std::string strMessage = FormatMessage(pszFormat, args);
    va_end(args);
    putLog(eLevel, "[(%s:%d)(%s)] %s", pszFile, nLine, pszFunction ? pszFunction : "", strMessage.c_str());
}

void LogUtil::WriteTagged(LEVEL_TYPE eLevel, const char* pszTag, const std::string& strMessage) {
    const std::string strLine = "[" + LocalStamp("%Y-%m-%d %T") + "]-[" + LevelName(eLevel) + "]-[" +
                                (pszTag ? pszTag : "") + "]-[Msg:" + strMessage + "]\n";
    AppendLine(strLine);
    Console("%s", strLine);
}

void LogUtil::writeLog(LEVEL_TYPE eLevel, const char* pszTag, const char* pszFormat, ...) {
    if (!Passes(eLevel, pszFormat)) return;
    va_list args;
    va_start(args, pszFormat);
    std::string strMessage = FormatMessage(pszFormat, args);
    va_end(args);
    RememberWritableDir();
    WriteTagged(eLevel, pszTag, strMessage);
}

void LogUtil::writeLog(const char* pszFormat, ...) {
    if (!pszFormat) return;  // the one condition: there must be something to format
    va_list args;
    va_start(args, pszFormat);
    std::string strMessage = FormatMessage(pszFormat, args);
    va_end(args);
    RememberWritableDir();
    WriteTagged(LEVEL_INFO, "non", strMessage);
}
