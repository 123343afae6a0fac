// Shared by the roll-call tests: a fresh temporary writable directory with a
// real key-value store per test, the clock under the test's hand, a fixed time
// zone, every singleton the model and the store touch put back to its start,
// an owner that records what the model asks of the screen, and builders for
// the replies and detection lists the model reads.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/sqliteDB.h"
#include "fs/FileUtils.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "notify/NotificationCenter.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallModel.h"
#include "rollcall/TimeoutLevel.h"
#include "scene/Director.h"

namespace rolltest {

namespace fs = std::filesystem;

// 2023-11-14 22:13:20 UTC, a Wednesday; 2023-11-15 06:13:20 in Taipei.
constexpr double kStartTime = 1700000000.0;

inline void SetTimeZone(const char* pszZone) {
    setenv("TZ", pszZone, 1);
    tzset();
}

// The Unix time of a local date and time in the test's zone.
inline int64_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    std::tm when{};
    when.tm_year = nYear - 1900;
    when.tm_mon = nMonth - 1;
    when.tm_mday = nDay;
    when.tm_hour = nHour;
    when.tm_min = nMinute;
    when.tm_sec = nSecond;
    when.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&when));
}

inline void ResetRollCallSingletons() {
    RollCallModel::SetBleCheckHook(nullptr);
    OfflineManager::Destroy();
    Network::Destroy();
    CCObjCalls::Destroy();
    ObjCalls::ResetAll();
    sqliteDB::Destroy();
    GameData::Destroy();
    Configuration::Destroy();
    TimeoutLevel::Reset();
    g_bOnlineMode = true;
    SetInternetProbe(nullptr);
    engine::Director::instance().reset();
    engine::NotificationCenter::instance().reset();
}

// The stored text of a key, read with a connection of its own; none when the
// key has no row.
inline std::optional<std::string> RawValue(const std::string& strDb, const std::string& strKey) {
    sqlite3* pDB = nullptr;
    std::optional<std::string> value;
    if (sqlite3_open_v2(strDb.c_str(), &pDB, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* pStmt = nullptr;
        sqlite3_prepare_v2(pDB, "select val from valDB where val_name = ?", -1, &pStmt, nullptr);
        sqlite3_bind_text(pStmt, 1, strKey.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(pStmt) == SQLITE_ROW)
            value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 0)),
                                static_cast<size_t>(sqlite3_column_bytes(pStmt, 0)));
        sqlite3_finalize(pStmt);
    }
    sqlite3_close_v2(pDB);
    return value;
}

// Everything the model asked of its screen, in order.
class RecordingOwner : public RollCallModelOwner {
public:
    struct Alert {
        std::string strTitle;
        std::string strMessage;
        int nTag;
        bool operator==(const Alert& o) const {
            return strTitle == o.strTitle && strMessage == o.strMessage && nTag == o.nTag;
        }
    };

    void ShowLoading() override {
        ++m_nShown;
        m_bLoading = true;
        m_vecCalls.push_back("show");
    }
    void HideLoading() override {
        ++m_nHidden;
        m_bLoading = false;
        m_vecCalls.push_back("hide");
    }
    void ShowAlert(const std::string& strTitle, const std::string& strMessage, int nTag) override {
        m_vecAlerts.push_back({strTitle, strMessage, nTag});
        m_vecCalls.push_back("alert");
    }
    void RedrawList() override {
        ++m_nRedraws;
        m_vecCalls.push_back("redraw");
    }

    void Clear() { *this = RecordingOwner(); }

    int m_nShown = 0;
    int m_nHidden = 0;
    bool m_bLoading = false;
    int m_nRedraws = 0;
    std::vector<Alert> m_vecAlerts;
    std::vector<std::string> m_vecCalls;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingOwner::Alert& a) {
    return os << "(" << a.strTitle << ", " << a.strMessage << ", " << a.nTag << ")";
}

// ---- replies and detection lists

struct Tourist {
    std::string strUserId;
    Json::Value disable;  // null: left out
    std::string strName;
    std::string strDesc = "";
    std::string strGender = "1";
};

inline std::string TouristReply(const std::vector<Tourist>& vecTourists, bool bSuccess = true) {
    Json::Value root(Json::objectValue);
    root["success"] = bSuccess;
    Json::Value tourists(Json::arrayValue);
    for (const Tourist& t : vecTourists) {
        Json::Value object(Json::objectValue);
        object["user_id"] = t.strUserId;
        if (!t.disable.isNull()) object["is_disable"] = t.disable;
        object["name"] = t.strName;
        object["desc"] = t.strDesc;
        object["gender"] = t.strGender;
        tourists.append(object);
    }
    root["tourists"] = tourists;
    return JsonUtil::WriteCompact(root);
}

struct Student {
    std::string strId;
    std::string strUuid;
    std::string strMajor;
    std::string strMinor;
};

inline std::string StudentReply(const std::vector<Student>& vecStudents) {
    Json::Value root(Json::arrayValue);
    for (const Student& s : vecStudents) {
        Json::Value object(Json::objectValue);
        object["id"] = s.strId;
        object["uuid"] = s.strUuid;
        object["major"] = s.strMajor;
        object["minor"] = s.strMinor;
        root.append(object);
    }
    return JsonUtil::WriteCompact(root);
}

struct Detection {
    std::string strBeaconId;
    int nDis;
    int nRssi = -60;
};

// The detection list as the pump writes it.
inline std::string DetectionList(const std::vector<Detection>& vecDetections) {
    Json::Value root(Json::objectValue);
    for (size_t i = 0; i < vecDetections.size(); ++i) {
        Json::Value object(Json::objectValue);
        object["beacon_id"] = vecDetections[i].strBeaconId;
        object["dis"] = vecDetections[i].nDis;
        object["rssi"] = vecDetections[i].nRssi;
        root[std::to_string(i)] = object;
    }
    root["count"] = static_cast<int>(vecDetections.size());
    const std::string strNearest = vecDetections.empty() ? "" : vecDetections[0].strBeaconId;
    root["nearest_beacon"] = strNearest;
    root["nearest_beacon_name"] = strNearest;
    return JsonUtil::WriteCompact(root);
}

// ---- the fixture

class RollCallTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-rollcall-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        SetTimeZone("Asia/Taipei");
        engine::Clock::setManual(kStartTime);
        ResetRollCallSingletons();
        engine::FileUtils::instance().reset();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        GameData::Share()->m_nAccountUin = 7;
        GameData::Share()->m_PlayerInfo.m_strName = "Chen Mei-ling";
    }

    void TearDown() override {
        ResetRollCallSingletons();
        engine::FileUtils::instance().reset();
        engine::Clock::useSystemTime();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    void At(double dSeconds) { engine::Clock::setManual(dSeconds); }
    std::string DbPath() const { return m_strDir + "UserData.db"; }
    std::optional<std::string> Raw(const std::string& strKey) const { return RawValue(DbPath(), strKey); }

    std::string m_strDir;  // ends with '/'
};

}  // namespace rolltest
