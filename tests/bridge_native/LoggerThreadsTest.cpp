// The bridge's log lines reach the file logger on the platform's threads while
// the main thread logs too and start-up moves the writable directory: with the
// logger installed as the bridge's sink and switched on, every line arrives
// whole and ThreadSanitizer (scripts/tsan-bridge) sees no race.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bridge/BridgeLog.h"
#include "bridge/ObjCalls.h"
#include "core/LogUtil.h"
#include "engine/fs/FileUtils.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 4;
constexpr int kLinesEach = 400;

class LoggerOnPlatformThreads : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-logthreads-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strRoot = strPattern + "/";
        for (const char* pszName : {"first", "second", "sdcard"}) fs::create_directories(m_strRoot + pszName);
        engine::FileUtils::instance().setWritablePath(m_strRoot + "first");
        ObjCalls::SetSDCardPath("");
        // As start-up wires it (WirePlatformIntoCore).
        LogUtil::SetBaseDirSource(&GetSDCardPath);
        BridgeLog::SetSink(&LogUtil::WriteForeignLine);
        LogUtil::Destroy();
        LogUtil::getInstance()->setEnable(true);
        LogUtil::getInstance()->setLevelCtrl(LEVEL_NONE);
    }
    void TearDown() override {
        BridgeLog::SetSink(nullptr);
        LogUtil::SetBaseDirSource(nullptr);
        LogUtil::Destroy();
        ObjCalls::SetSDCardPath("");
        engine::FileUtils::instance().reset();
        std::error_code ignored;
        fs::remove_all(m_strRoot, ignored);
    }

    // Every line of every log file below the root.
    std::vector<std::string> AllLines() const {
        std::vector<std::string> vecLines;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_strRoot)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path());
            for (std::string strLine; std::getline(file, strLine);) vecLines.push_back(strLine);
        }
        return vecLines;
    }

    std::string m_strRoot;
};

TEST_F(LoggerOnPlatformThreads, EveryLineArrivesWholeWhileTheMainThreadLogsAndMovesItsDirectory) {
    std::atomic<int> nRunning{kThreads};
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < kThreads; ++t)
        vecThreads.emplace_back([t, &nRunning] {
            for (int i = 0; i < kLinesEach; ++i) BridgeLog::Write(BridgeLog::kInfo, "text = %d:%d", t, i);
            --nRunning;
        });
    int nMainLines = 0;
    while (nRunning.load() > 0) {
        LogUtil::getInstance()->putLog(LEVEL_INFO, "main %d", nMainLines++);
        // Start-up moves the writable directory, and the platform reports its
        // own directory later, while the platform's threads already log.
        if (nMainLines % 20 == 0)
            engine::FileUtils::instance().setWritablePath(m_strRoot + (nMainLines % 40 ? "second" : "first"));
        if (nMainLines % 50 == 0) ObjCalls::SetSDCardPath(nMainLines % 100 ? (m_strRoot + "sdcard").c_str() : "");
    }
    for (std::thread& thread : vecThreads) thread.join();

    const std::regex foreign(R"(\[[-0-9 :]{19}\]-\[Info\]-\[ObjCalls\]-\[Msg:text = (\d+):(\d+)\])");
    const std::regex own(R"(\[[-0-9 :]{19}\]\[Info\]:main \d+)");
    std::set<std::pair<int, int>> seen;
    int nOwn = 0;
    for (const std::string& strLine : AllLines()) {
        std::smatch match;
        if (std::regex_match(strLine, match, foreign))
            EXPECT_TRUE(seen.insert({std::stoi(match[1]), std::stoi(match[2])}).second) << "twice: " << strLine;
        else if (std::regex_match(strLine, own))
            ++nOwn;
        else
            ADD_FAILURE() << "torn or mixed: " << strLine;
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesEach));
    EXPECT_EQ(nOwn, nMainLines);
}

}  // namespace
