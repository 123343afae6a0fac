// A screen's world with the school platform behind it: a writable directory
// of its own holding the real store, the stand-in server reset and every base
// URL pointing at it, an API client stepped by the frames, the device's
// connection under the test's hand, and the demo teacher logged in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "core/sqliteDB.h"
#include "engine/input/TextInput.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "net_support/StandInServer.h"
#include "rollcall/OfflineManager.h"
#include "support/UiTestSupport.h"

namespace uitest {

// The stand-in answers the next request of the path with this body, status 200.
inline std::string BodyFault(const char* pszPath, const std::string& strBody) {
    Json::Value fault;
    fault["path"] = pszPath;
    fault["mode"] = "body";
    fault["body"] = strBody;
    return JsonUtil::WriteCompact(fault);
}

// The stand-in misbehaves in this mode (see server/faults.py) for the next
// request of the path.
inline std::string ModeFault(const char* pszPath, const char* pszMode) {
    Json::Value fault;
    fault["path"] = pszPath;
    fault["mode"] = pszMode;
    return JsonUtil::WriteCompact(fault);
}

class ServerScreenTest : public ::testing::Test {
protected:
    // bFreshDemoData: the stand-in's data made anew, for tests that change it.
    explicit ServerScreenTest(engine::Size window, bool bFreshDemoData = false)
        : m_world(window), m_bFreshDemoData(bFreshDemoData) {}
    engine::HeadlessBackend& Backend() { return m_world.Backend(); }
    static nettest::StandInServer& Server() { return nettest::StandInServer::Http(); }
    std::string StorePath() const { return m_strDir + "UserData.db"; }

    void SetUp() override {
        nettest::StandInServer& server = Server();
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
        ASSERT_TRUE(server.Reset(m_bFreshDemoData));
        std::string strPattern = (std::filesystem::temp_directory_path() / "qt-screen-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        engine::FileUtils::instance().setWritablePath(m_strDir);
        ResetStore();
        LogUtil::getInstance()->setEnable(false);  // as start-up leaves it
        ASSERT_TRUE(server.ApplyClientSettings());
        SetInternetProbe([this] { return m_bInternet; });
        g_bOnlineMode = true;
        GameData::Share()->m_nAccountUin = kTeacher;
        Network::Create()->start(0);
    }

    void TearDown() override {
        engine::TextInput::instance().release(engine::TextInput::instance().focused());
        Network::Destroy();
        engine::Director::instance().reset();
        ResetStore();
        LogUtil::Destroy();
        SetInternetProbe({});
        g_bOnlineMode = true;
        std::error_code ignored;
        std::filesystem::remove_all(m_strDir, ignored);
    }

    static constexpr int kTeacher = 7;  // the stand-in's demo teacher

    UiWorld m_world;
    std::string m_strDir;
    bool m_bInternet = true;

private:
    static void ResetStore() {
        OfflineManager::Destroy();
        sqliteDB::Destroy();
        GameData::Destroy();
    }

    bool m_bFreshDemoData;
};

}  // namespace uitest
