// Shared by the bridge test programs: a fixture that puts every bridge
// singleton and the engine's clock, notification centre and director back to
// their start, and a log of the notifications the bridge posts.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "bridge/CCObjCalls.h"
#include "bridge/MapCalls.h"
#include "bridge/ObjCalls.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"

namespace bridgetest {

constexpr double kStartTime = 1700000000.0;

struct Posted {
    std::string strName;
    bool bHasText;
    std::string strText;
    std::string strVersion;  // for "OBJCALLS_GETVER_SUCCESS": the pump's version text during the post
    bool operator==(const Posted& o) const {
        return strName == o.strName && bHasText == o.bHasText && strText == o.strText;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Posted& p) {
    return os << p.strName << (p.bHasText ? "[" + p.strText + "]" : std::string(" (none)"));
}

inline Posted Text(const char* pszName, const std::string& strText) { return {pszName, true, strText, ""}; }
inline Posted None(const char* pszName) { return {pszName, false, "", ""}; }

// A bare engine object, as a scheduler target or an extra observer.
struct Observer : engine::Ref {};

// Observes every notification the bridge posts, in order. The version text
// does not travel with "OBJCALLS_GETVER_SUCCESS"; the log reads it from the
// pump during the post, as the screens do.
class NotificationLog : public engine::Ref {
public:
    NotificationLog() {
        static const char* const kNames[] = {
            "OBJCALLS_BLE_DETECT", "OBJCALLS_BLE_STATE", "OBJCALLS_BLE_CLOSE", "OBJCALLS_GETVER_SUCCESS",
            "OBJCALLS_SCANCODE_GETSTRING", "OBJCALLS_SCANCODE_CLOSE", "OBJCALLS_CAMERA_SUCCESS",
            "OBJCALLS_CAMERA_CLOSE", "OBJCALLS_OPEN_ALBUM_SUCCESS", "OBJCALLS_OPEN_ALBUM_CANCEL",
            "OBJCALLS_AUDIO_RECORDING_GETPATH", "OBJCALLS_VIDEO_GETPATH", "OBJCALLS_VIDEO_CLOSE",
            "NOTIFICATION_MAP_TAP_MARKER", "NOTIFICATION_MAP_LOCATION_UPDATE"};
        for (const char* pszName : kNames) {
            std::string strName = pszName;
            engine::NotificationCenter::instance().addObserver(this, strName, [this, strName](auto& payload) {
                const char* pszText = payload.text();
                const bool bVersion = strName == "OBJCALLS_GETVER_SUCCESS";
                m_vecPosted.push_back({strName, pszText != nullptr, pszText ? pszText : "",
                                       bVersion ? CCObjCalls::Share()->GetAppVersion() : ""});
            });
        }
    }
    ~NotificationLog() override { engine::NotificationCenter::instance().removeAllObservers(this); }

    std::vector<Posted> Take() {
        std::vector<Posted> vecOut;
        vecOut.swap(m_vecPosted);
        return vecOut;
    }
    std::vector<Posted> Named(const std::string& strName) const {
        std::vector<Posted> vecOut;
        for (const Posted& p : m_vecPosted)
            if (p.strName == strName) vecOut.push_back(p);
        return vecOut;
    }

private:
    std::vector<Posted> m_vecPosted;
};

// A copy of one queued event, for comparing.
struct Event {
    std::string strType;
    int nStatus;
    std::string strData;
    bool operator==(const Event& o) const {
        return strType == o.strType && nStatus == o.nStatus && strData == o.strData;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "(" << e.strType << ", " << e.nStatus << ", \"" << e.strData << "\")";
}

// Drains the bridge queue as the pump does, without dispatching.
inline std::vector<Event> DrainEvents() {
    std::deque<ObjCalls::CallEvent*> queEvents;
    ObjCalls::GetEvents(queEvents);
    std::vector<Event> vecOut;
    for (ObjCalls::CallEvent* pEvent : queEvents) {
        vecOut.push_back({pEvent->m_strType, pEvent->m_nStatus, pEvent->Data()});
        delete pEvent;
    }
    return vecOut;
}

// Every bridge singleton and the engine state the bridge uses, from scratch.
inline void ResetBridge() {
    CCObjCalls::Destroy();
    ObjCalls::ResetAll();
    MapCalls::Reset();
    engine::Director::instance().reset();
    engine::NotificationCenter::instance().reset();
}

// What several sending threads got through the pump. Each thread sends the
// result texts "k:0", "k:1", ... and a beacon report per result for
// "beacon-k" with rssi -(i % 90) - 1; all must arrive, each thread's in order.
class ThreadResults {
public:
    void Collect(NotificationLog& log) {
        for (const Posted& posted : log.Take()) {
            std::string strText = posted.strText;
            if (posted.strName == "OBJCALLS_GETVER_SUCCESS") strText = posted.strVersion;
            else if (posted.strName != "OBJCALLS_SCANCODE_GETSTRING" && posted.strName != "OBJCALLS_CAMERA_SUCCESS")
                continue;
            const size_t nColon = strText.find(':');
            m_mapSeen[std::stoi(strText.substr(0, nColon))].push_back(std::stoi(strText.substr(nColon + 1)));
            ++m_nPosted;
        }
    }

    void ExpectEveryResultInOrder(int nThreads, int nEach) {
        EXPECT_EQ(m_nPosted, nThreads * nEach);
        for (int k = 0; k < nThreads; ++k) {
            const std::vector<int>& vecSeen = m_mapSeen[k];
            ASSERT_EQ(vecSeen.size(), static_cast<size_t>(nEach)) << "thread " << k;
            for (int i = 0; i < nEach; ++i) ASSERT_EQ(vecSeen[i], i) << "thread " << k;
            iBeaconData record;
            ASSERT_TRUE(ObjCalls::FindBeacon("beacon-" + std::to_string(k), record));
            EXPECT_EQ(record.m_nRssi, -((nEach - 1) % 90) - 1) << "the last report wins";
        }
    }

private:
    std::map<int, std::vector<int>> m_mapSeen;  // sequence numbers per sending thread
    int m_nPosted = 0;
};

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::setManual(kStartTime);
        ResetBridge();
        ObjCalls_Init();
        m_pLog = std::make_unique<NotificationLog>();
    }
    void TearDown() override {
        m_pLog.reset();
        ResetBridge();
        engine::Clock::useSystemTime();
    }

    // One frame of the pump after `dSeconds` of time.
    void Frame(double dSeconds = 1.0 / 60) {
        engine::Clock::advance(dSeconds);
        CCObjCalls::EventUpdate(static_cast<float>(dSeconds));
    }

    std::unique_ptr<NotificationLog> m_pLog;
};

}  // namespace bridgetest
