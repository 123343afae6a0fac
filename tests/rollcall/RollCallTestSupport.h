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

#include "engine/base/Clock.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"
#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/JsonUtil.h"
#include "core/sqliteDB.h"
#include "engine/fs/FileUtils.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "engine/notify/NotificationCenter.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/RollCallModel.h"
#include "rollcall/TimeoutLevel.h"
#include "engine/scene/Director.h"
#include "support/TestFiles.h"

namespace rolltest {

using testfiles::RawValue;
using testfiles::SetTimeZone;

namespace fs = std::filesystem;

// 2023-11-14 22:13:20 UTC, a Wednesday; 2023-11-15 06:13:20 in Taipei.
constexpr double kStartTime = 1700000000.0;

// The Unix time of a local date and time in the test's zone.
inline int64_t LocalTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond) {
    // std::tm counts years from 1900 and months from 0, so 15 November 2023 goes in as 123, 10,
    // 15.
    std::tm when{};
    when.tm_year = nYear - 1900;
    when.tm_mon = nMonth - 1;
    when.tm_mday = nDay;
    when.tm_hour = nHour;
    when.tm_min = nMinute;
    when.tm_sec = nSecond;
    // -1 leaves it to mktime to decide whether daylight saving holds. mktime works in the zone the
    // process has at the call, so the zone must be set first: with Asia/Taipei, 2023-11-15
    // 06:13:20 gives 1700000000, which is kStartTime.
    when.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&when));
}

// The fixture calls this both before and after a test, so a test starts from the same state even
// if one before it in the process left something behind. A new singleton that keeps state between
// tests belongs in this list.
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
    // Put back by assignment: a test that switched to offline work would otherwise hand that mode
    // on to the next.
    g_bOnlineMode = true;
    SetInternetProbe(nullptr);
    engine::Director::instance().reset();
    engine::NotificationCenter::instance().reset();
}

constexpr int P = ROLLCALL_STATE_PRESENT;
constexpr int A = ROLLCALL_STATE_ABSENT;
constexpr int N = ROLLCALL_STATE_NONE;

// One member of a roll call handed to the offline store.
struct Member {
    int nId;
    int nState;
    // Reads nId, which works because members are initialised in the order of their declaration, so
    // nId must stay above it. Member{5, P} is named "member 5".
    std::string strName = "member " + std::to_string(nId);
    int nGender = 1;
};

inline RollCallClientList Members(const std::vector<Member>& vecMembers) {
    RollCallClientList list;
    for (const Member& m : vecMembers) {
        auto pClient = std::make_unique<RollCallClientData>(m.nId);
        pClient->m_strName = m.strName;
        pClient->m_nGender = m.nGender;
        pClient->m_nState = m.nState;
        list.push_back(std::move(pClient));
    }
    return list;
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
        // A flag, not a depth: show, show, hide leaves it false with m_nShown at 2 and m_nHidden
        // at 1, so a test for balanced calls has to compare the counters.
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

    // Assigning a fresh object resets the counters, the flag and both vectors at once. A field
    // added later is covered too, as long as it has an initialiser.
    void Clear() { *this = RecordingOwner(); }

    int m_nShown = 0;
    int m_nHidden = 0;
    bool m_bLoading = false;
    int m_nRedraws = 0;
    std::vector<Alert> m_vecAlerts;
    std::vector<std::string> m_vecCalls;
};

// Found by argument-dependent lookup, so a failed comparison of alerts prints the texts and the
// tag instead of raw bytes.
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
        // A default-made Json::Value is null, so leaving disable unset drops the key altogether;
        // the reply never carries is_disable as a JSON null.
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
    // The root is a bare array, unlike the object of TouristReply. Naming the type makes an empty
    // list write [] where a default Json::Value would write null.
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
    // The keys are positions as text. Json::Value sorts its keys as text, so "10" is written
    // before "2": a reader has to look entries up by number up to count, not take them in the
    // order of the text.
    for (size_t i = 0; i < vecDetections.size(); ++i) {
        Json::Value object(Json::objectValue);
        object["beacon_id"] = vecDetections[i].strBeaconId;
        object["dis"] = vecDetections[i].nDis;
        object["rssi"] = vecDetections[i].nRssi;
        root[std::to_string(i)] = object;
    }
    root["count"] = static_cast<int>(vecDetections.size());
    // The first entry counts as the nearest, whatever its dis: {"b1", 9}, {"b2", 2} names b1.
    // Callers must list the nearest first. An empty list gives count 0 and an empty nearest
    // beacon.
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
        // mkdtemp writes the real name over the X's in place, hence the non-const data(). If it
        // fails, the test body is skipped but TearDown still runs, with m_strDir empty and nothing
        // to remove.
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        SetTimeZone("Asia/Taipei");
        engine::Clock::setManual(kStartTime);
        ResetRollCallSingletons();
        engine::FileUtils::instance().reset();
        // The singletons are already gone here, so the next store to be made finds this directory,
        // the one DbPath looks in.
        engine::FileUtils::instance().setWritablePath(m_strDir);
        GameData::Share()->m_nAccountUin = 7;
        GameData::Share()->m_PlayerInfo.m_strName = "Chen Mei-ling";
    }

    void TearDown() override {
        ResetRollCallSingletons();
        engine::FileUtils::instance().reset();
        engine::Clock::useSystemTime();
        // The overload with an error_code does not throw, so a failed clean-up cannot fail a test
        // that passed.
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    void At(double dSeconds) { engine::Clock::setManual(dSeconds); }
    std::string DbPath() const { return m_strDir + "UserData.db"; }
    std::optional<std::string> Raw(const std::string& strKey) const { return RawValue(DbPath(), strKey); }

    std::string m_strDir;  // ends with '/'
};

#ifdef QT_PROJECT_DIR
// The English string table of the sources, for rules that make texts.
class EnglishTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::FileUtils::instance().setResourceRoot(QT_PROJECT_DIR "/assets/strings/");
        // Create is given a bare file name, so the resource root has to be set before it.
        ASSERT_TRUE(LocalizedString::Create(0, "StringEN.txt"));
    }
    void TearDown() override {
        LocalizedString::Destroy();
        engine::FileUtils::instance().reset();
    }
};
#endif

}  // namespace rolltest
