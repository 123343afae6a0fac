// Shared by the tests of the API client, its operations and the blocking
// calls: the stand-in server reset before every test, every base URL pointing
// at it, a fresh writable directory (store, cookie file), every singleton of
// the client side reset before and after, a headless engine to step frames,
// a switch for the device's network connection, and a log of the
// notifications the client posts.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Utils.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "net/Network.h"
#include "net/PhpCalls.h"
#include "net/QorSchoolObject.h"
#include "net/Reachability.h"
#include "net/ServerTime.h"
#include "net_support/StandInServer.h"
#include "engine/notify/NotificationCenter.h"

namespace apitest {

constexpr double kDeviceTime = 1700000000.0;

// Form fields in the order sent, as the server decoded them.
using Fields = std::vector<std::pair<std::string, std::string>>;

// One posted notification as an observer saw it during delivery.
struct Posted {
    std::string strName;
    engine::NotificationPayload::Kind eKind;
    std::string strText;
    engine::Ref* pObject;
};

inline const char* const kClientNames[] = {
    "PostGetClassList",        "PostGetTouristCheckInList",      "PostGetTouristCheckInDetail",
    "PostGetTouristInfoByClassId", "PostGetTouristInfoByClassId1", "PostGetStudentListByClassId",
    "PostSubmitTouristChekIn", "PostSubmitTouristChekInOffline", "PostGenTouristCode",
    "PostSetTouristInfo",      "QORS_LOGIN_SUCCESS",             "QORS_LOGIN_FAILED",
};

class PostedLog : public engine::Ref {
public:
    PostedLog() {
        for (const char* pszName : kClientNames) {
            std::string strName = pszName;
            engine::NotificationCenter::instance().addObserver(this, strName, [this, strName](auto& payload) {
                m_vecPosted.push_back({strName, payload.kind(), payload.text() ? payload.text() : "",
                                       payload.object()});
            });
        }
    }
    ~PostedLog() override { engine::NotificationCenter::instance().removeAllObservers(this); }

    const std::vector<Posted>& All() const { return m_vecPosted; }
    size_t Count() const { return m_vecPosted.size(); }
    std::vector<std::string> Names() const {
        std::vector<std::string> vecNames;
        for (const Posted& p : m_vecPosted) vecNames.push_back(p.strName);
        return vecNames;
    }

private:
    std::vector<Posted> m_vecPosted;
};

class ApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        nettest::StandInServer& server = Server();
        ASSERT_TRUE(server.IsRunning()) << server.GetError();
        ASSERT_TRUE(server.Reset(ResetsData()));
        ResetSingletons();
        // As at start-up: nothing is written to log files.
        LogUtil::getInstance()->setEnable(false);
        m_strDir = MakeTempDir();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        ASSERT_TRUE(server.ApplyClientSettings(ExtraSettings()));
        m_pBackend = std::make_unique<engine::HeadlessBackend>(engine::Size(640, 1136), kDeviceTime);
        phpSetBasicParamstr(server.PhpBase().c_str(), Configuration::Share()->GetString("api_key").c_str());
        m_nProbes = 0;
        m_bInternet = true;
        SetInternetProbe([this] {
            ++m_nProbes;
            return m_bInternet;
        });
        g_bOnlineMode = true;
        m_pLog = std::make_unique<PostedLog>();
        Network::Create()->start(0);
    }

    void TearDown() override {
        m_pLog.reset();
        ResetSingletons();
        m_pBackend.reset();
        SetInternetProbe({});
        phpSetTimeouts(0, 0);
        phpSetBasicParamstr("", "");
        g_bOnlineMode = true;
        engine::FileUtils::instance().reset();
        std::error_code error;
        std::filesystem::remove_all(m_strDir, error);
    }

    // Suites that change the server's data start from the demo school again.
    virtual bool ResetsData() const { return false; }
    virtual Json::Value ExtraSettings() const { return Json::Value(Json::objectValue); }
    virtual nettest::StandInServer& Server() const { return nettest::StandInServer::Http(); }

    static void ResetSingletons() {
        Network::Destroy();
        QorSchoolObject::Destroy();
        ServerTime::Destroy();
        sqliteDB::Destroy();
        GameData::Destroy();
        LocalizedString::Destroy();
        LogUtil::Destroy();
        Configuration::Destroy();
        engine::NotificationCenter::instance().reset();
    }

    static std::string MakeTempDir() {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "qt-api-XXXXXX").string();
        const char* pszDir = mkdtemp(strTemplate.data());
        return pszDir ? std::string(pszDir) + "/" : std::string();
    }

    // Steps frames until `nCount` notifications have been posted in all.
    bool WaitForPosted(size_t nCount, double dSeconds = 10.0) {
        return nettest::StepFramesUntil(*m_pBackend, [&] { return m_pLog->Count() >= nCount; }, dSeconds);
    }

    // The one request the server recorded for the path (null, and a failure,
    // when there is not exactly one).
    Json::Value OnlyRequest(const std::string& strPath) {
        Json::Value requests = Server().Requests(strPath);
        EXPECT_TRUE(requests.isArray());
        EXPECT_EQ(requests.size(), 1u) << strPath;
        return requests.isArray() && requests.size() == 1 ? requests[0] : Json::Value();
    }

    size_t RequestCount(const std::string& strPath = "") {
        Json::Value requests = Server().Requests(strPath);
        return requests.isArray() ? requests.size() : 0;
    }

    static Fields Form(const Json::Value& request) {
        Fields vecForm;
        const Json::Value* pForm = JsonUtil::ArrayMember(request, "form");
        if (!pForm) return vecForm;
        for (const Json::Value& pair : *pForm)
            vecForm.emplace_back(JsonUtil::AsString(pair[0u]), JsonUtil::AsString(pair[1u]));
        return vecForm;
    }

    static Json::Value Parsed(const std::string& strText) {
        Json::Value value;
        JsonUtil::Parse(strText, value);
        return value;
    }

    std::string m_strDir;
    std::unique_ptr<engine::HeadlessBackend> m_pBackend;
    std::unique_ptr<PostedLog> m_pLog;
    bool m_bInternet = true;
    int m_nProbes = 0;
};

}  // namespace apitest
