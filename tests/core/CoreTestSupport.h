// Shared by the core tests: a fresh temporary directory per test that serves
// as writable directory and resource root, every core singleton and the
// platform wiring reset before and after, a chosen time zone, and a raw look
// at the database file that does not go through the code under test.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "PlatformWiring.h"
#include "bridge/BridgeLog.h"
#include "bridge/ObjCalls.h"
#include "engine/base/Clock.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Music.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "support/TestFiles.h"

namespace coretest {

using testfiles::RawValue;
using testfiles::ReadText;
using testfiles::SetTimeZone;
using testfiles::WriteText;

namespace fs = std::filesystem;

inline void ResetCoreSingletons() {
    sqliteDB::Destroy();
    GameData::Destroy();
    LocalizedString::Destroy();
    LogUtil::Destroy();
    ResetMusicState();
    ObjCalls::SetSDCardPath("");
    // What WirePlatformIntoCore installs: a test that wants the platform
    // behind the core wires it itself.
    GameData::SetSecretProtector(nullptr, nullptr);
    LogUtil::SetBaseDirSource(nullptr);
    BridgeLog::SetSink(nullptr);
}

// One statement on the file with a connection of its own; the first column
// of the first row as text ("" when none).
inline std::string RawQuery(const std::string& strDb, const std::string& strSql) {
    sqlite3* pDB = nullptr;
    std::string strResult;
    if (sqlite3_open_v2(strDb.c_str(), &pDB, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        if (sqlite3_prepare_v2(pDB, strSql.c_str(), -1, &pStmt, nullptr) == SQLITE_OK &&
            sqlite3_step(pStmt) == SQLITE_ROW && sqlite3_column_text(pStmt, 0))
            strResult = reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0));
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDB);
    return strResult;
}

class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-core-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        ResetCoreSingletons();
        engine::FileUtils::instance().reset();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        engine::FileUtils::instance().setResourceRoot(m_strDir);
        SetTimeZone("Asia/Taipei");
    }

    void TearDown() override {
        ResetCoreSingletons();
        engine::FileUtils::instance().reset();
        engine::Clock::useSystemTime();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    std::string DbPath() const { return m_strDir + "UserData.db"; }

    std::string m_strDir;  // ends with '/'
};

}  // namespace coretest
