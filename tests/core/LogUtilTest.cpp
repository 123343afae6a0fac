// The file logger, wired to the platform bridge as start-up wires it, with
// the SD-card path in a temporary directory and the clock under the test's
// hand.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "bridge/BridgeLog.h"
#include "core/CoreTestSupport.h"

namespace coretest {
namespace {

// 2016-03-09 14:05:07 in Taipei.
constexpr double kAfternoon = 1457503507;
// 2016-03-09 23:59:59 in Taipei.
constexpr double kBeforeMidnight = 1457539199;

// CoreTest has already destroyed the logger singleton, so the switch and threshold that one test
// sets do not carry over into the next.
class LogUtilTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        // CoreTest::SetUp clears the directory source, the bridge sink and the SD-card path, so
        // the wiring and the path must come after it; in the other order the logger would fall
        // back to the writable directory.
        WirePlatformIntoCore();
        m_strSdCard = m_strDir + "sdcard/";
        fs::create_directories(m_strSdCard);
        ObjCalls::SetSDCardPath(m_strSdCard.c_str());
        // The clock stands still from here on, which lets the tests spell out whole lines: each
        // one is stamped 14:05:07 until a test moves the clock.
        engine::Clock::setManual(kAfternoon);
    }

    std::string LogDir() const { return m_strSdCard + "log/"; }
    std::string LogFile(const char* pszDate) const { return LogDir() + pszDate + ".txt"; }
    // "Today" is the manual clock's date, not the calendar's. A test that moves the clock past
    // midnight has to name its files through LogFile.
    std::string Today() const { return ReadText(LogFile("2016-03-09")); }
    size_t FileCount() const {
        // Iterating over a missing directory would throw, so a log directory that was never made
        // counts as holding no files.
        if (!fs::exists(LogDir())) return 0;
        return static_cast<size_t>(std::distance(fs::directory_iterator(LogDir()), fs::directory_iterator()));
    }

    // The logger as start-up leaves it, then switched on with threshold 0.
    LogUtil* On() {
        LogUtil* pLog = LogUtil::getInstance();
        pLog->setEnable(true);
        pLog->setLevelCtrl(LEVEL_NONE);
        return pLog;
    }

    std::string m_strSdCard;
};

TEST_F(LogUtilTest, CreationMakesTheDirectoryAndStartsOnWithThresholdZero) {
    ASSERT_FALSE(fs::exists(LogDir()));
    // Under mask 022 a directory made with the usual mode 0777 ends up as 0755, open to group and
    // others. The owner-only check below therefore proves that the logger narrows the mode itself.
    // The mask belongs to the whole process, so it is put back at once.
    const mode_t nMask = umask(022);
    LogUtil* pLog = LogUtil::getInstance();
    umask(nMask);
    EXPECT_EQ(LogUtil::pLog, pLog);
    EXPECT_TRUE(fs::is_directory(LogDir()));
    // The lines are the teacher's business: the directory is the user's alone.
    EXPECT_EQ(fs::status(LogDir()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(pLog->getEnable());
    EXPECT_EQ(pLog->getLevelCtrl(), LEVEL_NONE);
    EXPECT_EQ(pLog->getDirPath(), LogDir());
    EXPECT_EQ(pLog->getFilePath(), LogFile("2016-03-09"));
}

// putLog gives [time][level]:text, while writeLog with a level and a tag gives
// [time]-[level]-[tag]-[Msg:text]. writeLog with only a format fills in Info and the tag "non".
TEST_F(LogUtilTest, LinesHaveTheirThreeFormats) {
    LogUtil* pLog = On();
    pLog->putLog(LEVEL_ERROR, "code %d", 42);
    pLog->writeLog(LEVEL_INFO, "Network", "sent %s", "form");
    pLog->writeLog("plain %s", "line");
    // LEVEL_NONE equals the threshold and so passes; its name is empty, which leaves the bare []
    // in the expected line.
    pLog->putLog(LEVEL_NONE, "no level");
    // formatLog returns its text without writing a line of its own. The returned string is a
    // temporary that lives until the whole putLog call has finished, so its c_str() stays valid
    // for that long.
    pLog->putLog(LEVEL_DEBUG, "[(%s:%d)(%s)] %s", "File.cpp", 12, "Func",
                 pLog->formatLog(LEVEL_DEBUG, "at %d", 3).c_str());
    pLog->putLog(LEVEL_WARNING, "w");
    EXPECT_EQ(Today(),
              "[2016-03-09 14:05:07][Error]:code 42\n"
              "[2016-03-09 14:05:07]-[Info]-[Network]-[Msg:sent form]\n"
              "[2016-03-09 14:05:07]-[Info]-[non]-[Msg:plain line]\n"
              "[2016-03-09 14:05:07][]:no level\n"
              "[2016-03-09 14:05:07][Debug]:[(File.cpp:12)(Func)] at 3\n"
              "[2016-03-09 14:05:07][Warning]:w\n");
}

TEST_F(LogUtilTest, SwitchedOffNothingIsWrittenButTheUnconditionalLine) {
    LogUtil* pLog = LogUtil::getInstance();
    pLog->setEnable(false);
    pLog->setLevelCtrl(LEVEL_NONE);
    pLog->putLog(LEVEL_ERROR, "dropped");
    pLog->writeLog(LEVEL_ERROR, "Network", "dropped");
    EXPECT_EQ(pLog->formatLog(LEVEL_ERROR, "dropped %d", 1), "");
    // Creating the logger makes the directory but no file. This has to be checked before the next
    // call, whose line creates the day's file.
    EXPECT_EQ(FileCount(), 0u);
    pLog->writeLog("kept");
    EXPECT_EQ(Today(), "[2016-03-09 14:05:07]-[Info]-[non]-[Msg:kept]\n");
}

// The threshold is inclusive: at LEVEL_WARNING a warning still passes, while info and debug are
// dropped. formatLog follows the same rule and answers a dropped level with an empty string.
TEST_F(LogUtilTest, LinesBelowTheThresholdAreDropped) {
    LogUtil* pLog = On();
    pLog->setLevelCtrl(LEVEL_WARNING);
    pLog->putLog(LEVEL_INFO, "info");
    pLog->writeLog(LEVEL_DEBUG, "t", "debug");
    EXPECT_EQ(pLog->formatLog(LEVEL_INFO, "info"), "");
    EXPECT_EQ(pLog->formatLog(LEVEL_WARNING, "warn %d", 3), "warn 3");
    pLog->putLog(LEVEL_ERROR, "error");
    pLog->writeLog(LEVEL_WARNING, "t", "warning");
    EXPECT_EQ(Today(),
              "[2016-03-09 14:05:07][Error]:error\n"
              "[2016-03-09 14:05:07]-[Warning]-[t]-[Msg:warning]\n");
}

// The logger is on and the level is LEVEL_ERROR, so neither switch nor threshold can explain the
// missing lines. Even the writeLog form that ignores the switch writes nothing for a null format.
TEST_F(LogUtilTest, EmptyOrMissingFormatsWriteNothing) {
    LogUtil* pLog = On();
    const char* pszEmpty = "";
    pLog->putLog(LEVEL_ERROR, pszEmpty);
    pLog->putLog(LEVEL_ERROR, nullptr);
    pLog->writeLog(LEVEL_ERROR, "t", pszEmpty);
    pLog->writeLog(nullptr);
    EXPECT_EQ(pLog->formatLog(LEVEL_ERROR, pszEmpty), "");
    EXPECT_EQ(FileCount(), 0u);
}

TEST_F(LogUtilTest, LongMessagesAreCutAndTheLineStillCloses) {
    LogUtil* pLog = On();
    const std::string strLong(3000, 'x');
    pLog->writeLog(LEVEL_INFO, "t", "%s", strLong.c_str());
    pLog->putLog(LEVEL_INFO, "%s", strLong.c_str());
    // Of the 3000 characters 2047 remain, as many as a 2048-byte buffer holds beside its
    // terminator. The cut applies to the message alone: the closing "]" and the line feed still
    // follow, so the next line starts on its own.
    const std::string strCut(2047, 'x');
    EXPECT_EQ(Today(), "[2016-03-09 14:05:07]-[Info]-[t]-[Msg:" + strCut + "]\n" +
                           "[2016-03-09 14:05:07][Info]:" + strCut + "\n");
    EXPECT_EQ(pLog->formatLog(LEVEL_INFO, "%s", strLong.c_str()), strCut);
}

// One logger writes both lines, two seconds apart, so the file name has to follow the clock at
// each line and cannot be fixed when the logger is created.
TEST_F(LogUtilTest, ANewFileBeginsAtLocalMidnight) {
    LogUtil* pLog = On();
    engine::Clock::setManual(kBeforeMidnight);
    pLog->putLog(LEVEL_INFO, "late");
    engine::Clock::advance(2);
    pLog->putLog(LEVEL_INFO, "early");
    EXPECT_EQ(ReadText(LogFile("2016-03-09")), "[2016-03-09 23:59:59][Info]:late\n");
    EXPECT_EQ(ReadText(LogFile("2016-03-10")), "[2016-03-10 00:00:01][Info]:early\n");
    EXPECT_EQ(FileCount(), 2u);
}

TEST_F(LogUtilTest, MidnightFollowsTheZoneAndItsDaylightSaving) {
    SetTimeZone("Europe/London");
    LogUtil* pLog = On();
    // 2016-06-30 23:59:59 BST is 22:59:59 UTC: in UTC both lines would share a date.
    engine::Clock::setManual(1467327599);
    pLog->putLog(LEVEL_INFO, "late");
    engine::Clock::advance(2);
    pLog->putLog(LEVEL_INFO, "early");
    EXPECT_EQ(ReadText(LogFile("2016-06-30")), "[2016-06-30 23:59:59][Info]:late\n");
    EXPECT_EQ(ReadText(LogFile("2016-07-01")), "[2016-07-01 00:00:01][Info]:early\n");
}

// Plain concatenation would give "sdcardlog/" beside the card's directory instead of "sdcard/log/"
// inside it.
TEST_F(LogUtilTest, APathWithoutItsSeparatorStillGivesTheLogDirectoryInside) {
    ObjCalls::SetSDCardPath((m_strDir + "sdcard").c_str());
    EXPECT_EQ(LogUtil::getInstance()->getDirPath(), LogDir());
}

TEST_F(LogUtilTest, TheConsoleShowsTheStoragePathOnceNotAtEveryLine) {
    // Capturing starts before On() creates the logger, so a path printed during creation counts
    // too. The exact comparison then fails if any of the three lines or getDirPath() prints it
    // again.
    testing::internal::CaptureStderr();
    LogUtil* pLog = On();
    for (const char* pszLine : {"one", "two", "three"}) pLog->putLog(LEVEL_INFO, "%s", pszLine);
    pLog->getDirPath();
    const std::string strConsole = testing::internal::GetCapturedStderr();
    EXPECT_EQ(strConsole, "SDCARD=" + m_strSdCard + "\n");
}

TEST_F(LogUtilTest, BeforeThePlatformReportsItsPathLogsGoToTheWritableDirectory) {
    // An empty path stands for "not reported yet". It replaces the one from SetUp and must do so
    // before On() creates the logger.
    ObjCalls::SetSDCardPath("");
    LogUtil* pLog = On();
    pLog->putLog(LEVEL_INFO, "early");
    EXPECT_EQ(pLog->getDirPath(), m_strDir + "log/");
    EXPECT_EQ(ReadText(m_strDir + "log/2016-03-09.txt"), "[2016-03-09 14:05:07][Info]:early\n");
}

// Opening a directory for writing fails, so both calls must return quietly, and the directory must
// still be there afterwards.
TEST_F(LogUtilTest, AFileThatCannotBeOpenedDropsTheLine) {
    LogUtil* pLog = On();
    fs::create_directories(LogFile("2016-03-09"));  // a directory where the file should be
    pLog->putLog(LEVEL_INFO, "lost");
    pLog->writeLog("lost too");
    EXPECT_TRUE(fs::is_directory(LogFile("2016-03-09")));
}

TEST_F(LogUtilTest, TheBridgesLinesFollowTheSwitchAndTheThreshold) {
    LogUtil* pLog = LogUtil::getInstance();
    pLog->setEnable(false);
    // Unlike writeLog with only a format, a line from the bridge obeys the switch, although it
    // also arrives without the caller touching the logger.
    BridgeLog::Write(BridgeLog::kDebug, "text = %s", "{}");
    EXPECT_EQ(FileCount(), 0u);
    pLog->setEnable(true);
    pLog->setLevelCtrl(LEVEL_INFO);
    BridgeLog::Write(BridgeLog::kDebug, "text = %s", "dropped");
    BridgeLog::Write(BridgeLog::kInfo, "text = %s", "{\"uuid\":\"a\"}");
    EXPECT_EQ(Today(), "[2016-03-09 14:05:07]-[Info]-[ObjCalls]-[Msg:text = {\"uuid\":\"a\"}]\n");
    // Without a logger the lines are dropped; they do not make one.
    LogUtil::Destroy();
    BridgeLog::Write(BridgeLog::kError, "text = %s", "after");
    EXPECT_EQ(LogUtil::pLog, nullptr);
    // Destroying the logger leaves its file in place, so reading it again shows that "after" was
    // not appended.
    EXPECT_EQ(Today(), "[2016-03-09 14:05:07]-[Info]-[ObjCalls]-[Msg:text = {\"uuid\":\"a\"}]\n");
}

TEST_F(LogUtilTest, WithoutThePlatformsDirectoryLogsGoToTheWritableDirectory) {
    LogUtil::SetBaseDirSource(nullptr);  // the SD-card path stays reported, but nobody asks for it
    LogUtil* pLog = On();
    pLog->putLog(LEVEL_INFO, "own");
    EXPECT_EQ(pLog->getDirPath(), m_strDir + "log/");
    EXPECT_EQ(ReadText(m_strDir + "log/2016-03-09.txt"), "[2016-03-09 14:05:07][Info]:own\n");
    // SetUp made only "sdcard/" itself, so a log directory inside it could come only from a logger
    // still using the reported path.
    EXPECT_FALSE(fs::exists(LogDir()));
}

}  // namespace
}  // namespace coretest
