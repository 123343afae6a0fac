// For the rules of a screen that need no screen, only the store: a writable
// directory of its own holding a real store, the store's and the settings'
// singletons made anew before and after, the logger off as start-up leaves
// it, and a look at a stored row that does not go through the code under test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "core/GameData.h"
#include "core/LogUtil.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "support/TestFiles.h"

namespace uitest {

class ScratchStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strPattern = (std::filesystem::temp_directory_path() / "qt-rules-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        ResetStore();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        LogUtil::getInstance()->setEnable(false);
    }

    void TearDown() override {
        ResetStore();
        engine::FileUtils::instance().reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_strDir, ignored);
    }

    // The row of the key as the file holds it; none when there is no row.
    std::optional<std::string> Stored(const char* pszKey) const {
        return testfiles::RawValue(m_strDir + "UserData.db", pszKey);
    }

    std::string m_strDir;  // ends with '/'

private:
    static void ResetStore() {
        sqliteDB::Destroy();
        GameData::Destroy();
        LogUtil::Destroy();
    }
};

}  // namespace uitest
