// The entries kept beside the summary and the detection list: the bridge's
// summary carries the entries its text was written from, the pump takes them
// instead of parsing, and offers its own list's entries to whoever is handed
// that list. Whichever way a text is read, what is posted and what the pump
// table holds are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bridge_support/BridgeFixture.h"
#include "core/JsonUtil.h"

using namespace bridgetest;

namespace {

// A platform report; the identifier quoted as JSON wants it.
std::string ReportOf(const std::string& strUuid, int nRssi, int nDist) {
    std::string strQuoted = JsonUtil::WriteCompact(Json::Value(strUuid));
    strQuoted.pop_back();  // the writer's line break
    return "{\"uuid\":" + strQuoted + ",\"rssi\":" + std::to_string(nRssi) + ",\"dist\":" + std::to_string(nDist) +
           "}";
}

// Twelve identifiers, registered in capitals as a student list names them:
// more than ten, so the texts' members come in the text order of their
// indices ("0", "1", "10", "11", "2", ...).
std::vector<std::string> TwelveIds() {
    std::vector<std::string> vecIds;
    for (int i = 0; i < 12; ++i) vecIds.push_back("FDA50693-A4E2:10001:" + std::to_string(i));
    return vecIds;
}

std::string Lower(std::string strId) { return LowerBeaconId(strId); }

// The events of one drain, kept whole (DrainEvents copies only the texts).
std::vector<std::unique_ptr<ObjCalls::CallEvent>> DrainWhole() {
    std::deque<ObjCalls::CallEvent*> queEvents;
    ObjCalls::GetEvents(queEvents);
    return std::vector<std::unique_ptr<ObjCalls::CallEvent>>(queEvents.begin(), queEvents.end());
}

// Everything the pump shows after a frame.
struct PumpState {
    std::vector<Posted> vecPosted;
    std::string strLastResult;
    std::vector<std::string> vecRecords;  // "id rssi dis"
    bool operator==(const PumpState& o) const {
        return vecPosted == o.vecPosted && strLastResult == o.strLastResult && vecRecords == o.vecRecords;
    }
};

std::ostream& operator<<(std::ostream& os, const PumpState& s) {
    os << "last result [" << s.strLastResult << "], records";
    for (const std::string& strRecord : s.vecRecords) os << " {" << strRecord << "}";
    os << ", posted";
    for (const Posted& posted : s.vecPosted) os << " " << posted;
    return os;
}

}  // namespace

class BeaconEntries : public BridgeTest {
protected:
    void TearDown() override {
        SetBeaconFormsEnabled(true);
        BridgeTest::TearDown();
    }

    PumpState Snapshot(const std::vector<std::string>& vecIds) {
        PumpState state{m_pLog->Take(), CCObjCalls::Share()->GetLastResult(), {}};
        for (const std::string& strId : vecIds) {
            const BeaconData* pBeacon = CCObjCalls::Share()->FindBeacon(strId);
            state.vecRecords.push_back(pBeacon ? strId + " " + std::to_string(pBeacon->m_nRssi) + " " +
                                                     std::to_string(pBeacon->m_nDistance)
                                               : strId + " none");
        }
        return state;
    }

    // Seconds of reports and frames as a roll call meets them: strengths that
    // change every second and reorder the list, a threshold that cuts it,
    // beacons that go silent and decay, a camera result that takes the last
    // result over for a frame, and scanning opened again on fewer identifiers
    // with a threshold that lets every beacon in.
    std::vector<PumpState> Play(const std::vector<std::string>& vecIds) {
        std::vector<PumpState> vecStates;
        std::vector<std::string> vecOpen = vecIds;
        CCObjCalls::Share()->OpenBeacons(vecOpen, -80);
        for (int nSecond = 0; nSecond < 30; ++nSecond) {
            engine::Clock::setManual(kStartTime + nSecond);
            for (size_t i = 0; i < vecIds.size(); ++i) {
                if (i % 4 == 3 && nSecond > 5) continue;  // these go quiet after five seconds
                int nRssi = -40 - static_cast<int>((i * 7 + nSecond * 13) % 45);
                // After the reopening every beacon qualifies, so the list is
                // the summary; then the first is the strongest for a second
                // and reports no strength: the pump keeps its -30 and its
                // place, and only the strengths tell the two texts apart.
                if (i == 0 && nSecond == 23) nRssi = -30;
                if (i == 0 && nSecond == 24) nRssi = 0;
                ObjCalls::BeaconReport(ReportOf(vecIds[i], nRssi, static_cast<int>(i + nSecond) % 3).c_str());
            }
            if (nSecond == 20) {
                std::vector<std::string> vecFewer(vecIds.begin(), vecIds.begin() + 5);
                CCObjCalls::Share()->OpenBeacons(vecFewer, -100);
            }
            CCObjCalls::EventUpdate(0);  // the frame with the second's summary
            vecStates.push_back(Snapshot(vecIds));
            if (nSecond == 12) ObjCalls::AddEvents("camera", 1, "/photo.jpg");
            engine::Clock::setManual(kStartTime + nSecond + 0.5);
            CCObjCalls::EventUpdate(0);  // one that repeats the list
            vecStates.push_back(Snapshot(vecIds));
        }
        CCObjCalls::Share()->CloseBeacons(true);
        return vecStates;
    }

    std::vector<PumpState> PlayParsing(const std::vector<std::string>& vecIds) {
        SetBeaconFormsEnabled(false);
        std::vector<PumpState> vecStates = Play(vecIds);
        SetBeaconFormsEnabled(true);
        return vecStates;
    }

    void Restart() {
        TearDown();
        SetUp();
    }
};

TEST_F(BeaconEntries, TheSummaryCarriesTheEntriesItsTextWasWrittenFrom) {
    std::vector<std::string> vecIds = TwelveIds();
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    for (size_t i = 0; i < vecIds.size(); ++i)
        if (i != 4) ObjCalls::BeaconReport(ReportOf(vecIds[i], -40 - 3 * static_cast<int>(i), 1).c_str());
    engine::Clock::setManual(kStartTime + 2);  // those reports are two seconds old now
    ObjCalls::BeaconReport(ReportOf(vecIds[7], -39, 2).c_str());
    std::vector<std::unique_ptr<ObjCalls::CallEvent>> vecEvents = DrainWhole();
    ASSERT_EQ(vecEvents.size(), 1u);
    ObjCalls::CallEvent& event = *vecEvents[0];
    ASSERT_NE(event.m_pSummary, nullptr);
    const BeaconSummary& summary = *event.m_pSummary;
    EXPECT_TRUE(summary.IsPlain());
    // Nobody has read the text yet: it is not written.
    EXPECT_TRUE(event.m_strData.empty());

    // The text, once read, names exactly the entries, index by index.
    Json::Value root;
    ASSERT_TRUE(JsonUtil::Parse(event.Data(), root));
    ASSERT_EQ(JsonUtil::GetInt(root, "count"), 11);
    ASSERT_EQ(summary.Size(), 11u);
    for (unsigned i = 0; i < summary.Size(); ++i) {
        const Json::Value* pBeacon = JsonUtil::ObjectMember(root, std::to_string(i).c_str());
        ASSERT_NE(pBeacon, nullptr) << i;
        EXPECT_EQ(JsonUtil::GetString(*pBeacon, "beacon_id"), summary.IdAt(i)) << i;
        EXPECT_EQ(JsonUtil::GetInt(*pBeacon, "rssi"), summary.RssiAt(i)) << i;
        EXPECT_EQ(JsonUtil::GetInt(*pBeacon, "dis"), summary.DisAt(i)) << i;
    }
    EXPECT_EQ(summary.IdAt(0), Lower(vecIds[7]));  // -39, the strongest, reported in this second
    EXPECT_EQ(summary.DisAt(0), 2);
    EXPECT_EQ(summary.IdAt(1), Lower(vecIds[0]));  // -40, two seconds old
    EXPECT_EQ(summary.DisAt(1), -1);
    EXPECT_EQ(summary.RssiAt(10), -40 - 3 * 11);
}

TEST_F(BeaconEntries, OnlySummariesWhoseTextReadsBackToThemCarryEntries) {
    const struct {
        const char* szName;
        std::string strId;
        bool bFormsOn;
        bool bEntries;
    } kCases[] = {
        {"a plain identifier", "fda50693:1:2", true, true},
        {"one JSON must escape", "fda\"50693:1:2", true, false},
        {"a byte outside ASCII", "fda\xc3\xa9:1:2", true, false},
        {"with entries switched off", "fda50693:1:2", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        Restart();
        SetBeaconFormsEnabled(c.bFormsOn);
        std::vector<std::string> vecIds{c.strId, "other:1:1"};
        CCObjCalls::Share()->OpenBeacons(vecIds, -100);
        ObjCalls::BeaconReport(("{\"uuid\":" + JsonUtil::WriteCompact(Json::Value(c.strId)) +
                                ",\"rssi\":-50,\"dist\":1}")
                                   .c_str());
        std::vector<std::unique_ptr<ObjCalls::CallEvent>> vecEvents = DrainWhole();
        ASSERT_EQ(vecEvents.size(), 1u);
        EXPECT_EQ(vecEvents[0]->m_nStatus, 1);
        EXPECT_EQ(vecEvents[0]->m_pSummary != nullptr, c.bEntries);
    }
    // Nothing heard: no text, no entries.
    Restart();
    std::vector<std::string> vecIds{"silent:1:1"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    std::vector<std::unique_ptr<ObjCalls::CallEvent>> vecEvents = DrainWhole();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0]->m_nStatus, 0);
    EXPECT_EQ(vecEvents[0]->m_pSummary, nullptr);
}

TEST_F(BeaconEntries, ThePumpPostsAndHoldsTheSameWithEntriesAsByParsing) {
    const std::vector<std::string> vecIds = TwelveIds();
    const std::vector<PumpState> vecParsed = PlayParsing(vecIds);
    Restart();
    const std::vector<PumpState> vecTaken = Play(vecIds);
    ASSERT_EQ(vecTaken.size(), vecParsed.size());
    for (size_t i = 0; i < vecTaken.size(); ++i) EXPECT_EQ(vecTaken[i], vecParsed[i]) << "frame " << i;
    // The scenario is worth comparing: lists were posted, the camera result
    // took the last result over in between, and scanning opened again.
    size_t nLists = 0;
    std::vector<Posted> vecOthers;
    for (const PumpState& state : vecTaken)
        for (const Posted& posted : state.vecPosted) {
            if (posted.strName == "OBJCALLS_BLE_DETECT")
                nLists += posted.bHasText ? 1 : 0;
            else
                vecOthers.push_back(posted);
        }
    EXPECT_GT(nLists, 40u);
    EXPECT_EQ(vecOthers, (std::vector<Posted>{Text("OBJCALLS_CAMERA_SUCCESS", "/photo.jpg"), None("OBJCALLS_BLE_CLOSE")}));
}

TEST_F(BeaconEntries, TheDetectionListsEntriesGoToWhoeverIsHandedThatList) {
    std::vector<std::string> vecIds = TwelveIds();
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    for (size_t i = 0; i < vecIds.size(); ++i)
        ObjCalls::BeaconReport(ReportOf(vecIds[i], -40 - static_cast<int>(i), 1).c_str());
    CCObjCalls::EventUpdate(0);
    CCObjCalls* pPump = CCObjCalls::Share();
    const std::string strList = pPump->GetLastResult();
    ASSERT_FALSE(strList.empty());

    CCObjCalls::DetectionEntries entries;
    ASSERT_TRUE(pPump->GetDetectionEntries(pPump->GetLastResult().c_str(), entries));
    ASSERT_NE(entries.pEntries, nullptr);
    EXPECT_EQ(WriteBeaconList(*entries.pEntries), strList);
    ASSERT_EQ(entries.pPlaces->size(), entries.pEntries->size());
    EXPECT_TRUE(pPump->HoldsDetections(pPump->GetLastResult().c_str(), entries.nVersion));

    const std::string strCopy = strList;  // the same text in another buffer
    std::string strOther = strList;
    strOther[strOther.find("-41")] = '7';  // one byte apart
    const std::string strPrefix = strList.substr(0, strList.size() - 2);
    const struct {
        const char* szName;
        const char* pszText;
        bool bEntries;
        bool bHeld;
    } kCases[] = {
        {"the same text elsewhere", strCopy.c_str(), true, false},
        {"a text one byte apart", strOther.c_str(), false, false},
        {"its prefix", strPrefix.c_str(), false, false},
        {"no text", nullptr, false, false},
    };
    for (const auto& c : kCases) {
        CCObjCalls::DetectionEntries found;
        EXPECT_EQ(pPump->GetDetectionEntries(c.pszText, found), c.bEntries) << c.szName;
        EXPECT_EQ(pPump->HoldsDetections(c.pszText, entries.nVersion), c.bHeld) << c.szName;
    }

    // A new list is a new version; the old one is no longer held.
    ObjCalls::BeaconReport(ReportOf(vecIds[11], -30, 0).c_str());
    engine::Clock::advance(1);
    CCObjCalls::EventUpdate(0);
    EXPECT_NE(pPump->GetLastResult(), strList);
    EXPECT_FALSE(pPump->HoldsDetections(pPump->GetLastResult().c_str(), entries.nVersion));
    CCObjCalls::DetectionEntries newer;
    ASSERT_TRUE(pPump->GetDetectionEntries(pPump->GetLastResult().c_str(), newer));
    EXPECT_NE(newer.nVersion, entries.nVersion);
    EXPECT_EQ(newer.nTableVersion, entries.nTableVersion);

    // Switched off, nobody is offered entries.
    SetBeaconFormsEnabled(false);
    CCObjCalls::DetectionEntries none;
    EXPECT_FALSE(pPump->GetDetectionEntries(pPump->GetLastResult().c_str(), none));
}

TEST_F(BeaconEntries, AnIdentifierJsonMustEscapeKeepsEveryListToTheParser) {
    std::vector<std::string> vecIds = TwelveIds();
    vecIds.push_back("quote\"d:1:1");
    const std::vector<PumpState> vecParsed = PlayParsing(vecIds);
    Restart();
    const std::vector<PumpState> vecRead = Play(vecIds);
    ASSERT_EQ(vecRead.size(), vecParsed.size());
    for (size_t i = 0; i < vecRead.size(); ++i) EXPECT_EQ(vecRead[i], vecParsed[i]) << "frame " << i;

    Restart();
    std::vector<std::string> vecOpen = vecIds;
    CCObjCalls::Share()->OpenBeacons(vecOpen, -100);
    ObjCalls::BeaconReport(ReportOf(vecIds[0], -50, 1).c_str());
    CCObjCalls::EventUpdate(0);
    CCObjCalls::DetectionEntries entries;
    ASSERT_FALSE(CCObjCalls::Share()->GetLastResult().empty());
    EXPECT_FALSE(CCObjCalls::Share()->GetDetectionEntries(CCObjCalls::Share()->GetLastResult().c_str(), entries));
}

TEST_F(BeaconEntries, TheDetectionListsTextIsWrittenOnlyWhenAnObserverReadsIt) {
    m_pLog.reset();  // it reads every text
    std::vector<std::string> vecIds = TwelveIds();
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    for (size_t i = 0; i < vecIds.size(); ++i)
        ObjCalls::BeaconReport(ReportOf(vecIds[i], -40 - static_cast<int>(i), 1).c_str());
    Observer observer;
    std::vector<BeaconListEntry> vecTaken;
    std::string strRead;
    bool bReadText = false;
    engine::NotificationCenter::instance().addObserver(&observer, "OBJCALLS_BLE_DETECT", [&](auto& payload) {
        CCObjCalls::DetectionEntries entries;
        ASSERT_TRUE(CCObjCalls::Share()->GetPostedDetections(payload, entries));
        vecTaken = *entries.pEntries;
        if (bReadText) strRead = payload.text();
    });
    CCObjCalls::EventUpdate(0);
    ASSERT_EQ(vecTaken.size(), 12u);
    EXPECT_FALSE(CCObjCalls::Share()->IsDetectionTextWritten());

    // The next frame repeats the list; a reader of its text finds it written then.
    bReadText = true;
    engine::Clock::setManual(kStartTime + 0.5);
    CCObjCalls::EventUpdate(0);
    EXPECT_TRUE(CCObjCalls::Share()->IsDetectionTextWritten());
    EXPECT_EQ(strRead, WriteBeaconList(vecTaken));
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), strRead);
    // A payload the pump did not post offers no entries.
    CCObjCalls::DetectionEntries entries;
    EXPECT_FALSE(CCObjCalls::Share()->GetPostedDetections(engine::NotificationPayload::text(strRead.c_str()), entries));
    engine::NotificationCenter::instance().removeAllObservers(&observer);
}

// Ties are common (strengths are whole decibels): both lists keep the order
// that sorting the table's records by strength, in the table's order, gives.
TEST_F(BeaconEntries, BeaconsOfEqualStrengthComeInTheOrderTheTableSortGives) {
    std::vector<std::string> vecIds;
    for (int i = 0; i < 40; ++i) vecIds.push_back("tie:" + std::to_string(i));
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    std::map<std::string, std::unique_ptr<iBeaconData>> mapTable;  // the reference: an ordered table
    for (int i = 0; i < 40; ++i) {
        const int nRssi = -50 - (i * 7) % 3;  // three strengths for forty beacons
        ObjCalls::BeaconReport(ReportOf(vecIds[i], nRssi, 1).c_str());
        auto pRecord = std::make_unique<iBeaconData>();
        pRecord->m_strId = vecIds[i];
        pRecord->m_nRssi = nRssi;
        mapTable.emplace(vecIds[i], std::move(pRecord));
    }
    std::vector<std::pair<const std::string*, iBeaconData*>> vecPairs;
    for (auto& entry : mapTable) vecPairs.emplace_back(&entry.first, entry.second.get());
    std::sort(vecPairs.begin(), vecPairs.end(), CmpByValue());
    std::vector<BeaconListEntry> vecExpected;
    for (const auto& pair : vecPairs) vecExpected.push_back({pair.first, pair.second->m_nRssi, 1});
    const std::string strExpected = WriteBeaconList(vecExpected);

    std::vector<std::unique_ptr<ObjCalls::CallEvent>> vecEvents = DrainWhole();
    ASSERT_EQ(vecEvents.size(), 1u);
    EXPECT_EQ(vecEvents[0]->Data(), strExpected);  // the summary
    ObjCalls::AddEvents("beacons", 1, vecEvents[0]->Data(), std::move(vecEvents[0]->m_pSummary));
    CCObjCalls::EventUpdate(0);
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), strExpected);  // the detection list
    // Parsed, the same text gives the same list.
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    CCObjCalls::Share()->onBeaconUpdate(strExpected.c_str());
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), strExpected);
}
