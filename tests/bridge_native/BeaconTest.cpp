// Beacon reports through both tables: the bridge table and its once-per-second
// summary, the pump table and its detection walk, on a clock the test moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

namespace {

// The identifier goes in unescaped, so tests must pass ones without quotes or backslashes.
std::string ReportOf(const std::string& strUuid, int nRssi, int nDist) {
    return "{\"uuid\":\"" + strUuid + "\",\"rssi\":" + std::to_string(nRssi) + ",\"dist\":" + std::to_string(nDist) +
           "}";
}

// One beacon object of the shared shape, as JsonCpp's compact writer puts it.
std::string Entry(int nIndex, const std::string& strId, int nDis, int nRssi) {
    // The members stand in key order, beacon_id, dis, rssi, because the result is compared as
    // text.
    return "\"" + std::to_string(nIndex) + "\":{\"beacon_id\":\"" + strId + "\",\"dis\":" + std::to_string(nDis) +
           ",\"rssi\":" + std::to_string(nRssi) + "}";
}

// Every entry can take a trailing comma because count always follows. The caller passes entries in
// the text order of their indices. The closing newline belongs to the expected text, as the
// comparisons are exact.
std::string List(const std::vector<std::string>& vecEntries, const std::string& strNearest) {
    std::string strText = "{";
    for (const std::string& strEntry : vecEntries) strText += strEntry + ",";
    return strText + "\"count\":" + std::to_string(vecEntries.size()) + ",\"nearest_beacon\":\"" + strNearest +
           "\",\"nearest_beacon_name\":\"" + strNearest + "\"}\n";
}

}  // namespace

class Beacons : public BridgeTest {
protected:
    // The default of -100 lies below the table's own starting threshold of -60, so that the usual
    // test strengths, such as -70, are strong enough to be detected.
    void Open(std::vector<std::string> vecIds, int nThreshold = -100) {
        CCObjCalls::Share()->OpenBeacons(vecIds, nThreshold);
    }
    void Report(const std::string& strUuid, int nRssi, int nDist) {
        ObjCalls::BeaconReport(ReportOf(strUuid, nRssi, nDist).c_str());
    }
    // Offsets count from kStartTime and do not add up: At(5) followed by At(10) leaves the clock
    // at +10, not +15.
    void At(double dSecondsAfterStart) { engine::Clock::setManual(kStartTime + dSecondsAfterStart); }
    // A missing beacon fails the expectation but does not stop the test; the caller then gets a
    // record that the lookup reported as not found.
    iBeaconData BridgeRecord(const std::string& strId) {
        iBeaconData record;
        EXPECT_TRUE(ObjCalls::FindBeacon(strId, record)) << strId;
        return record;
    }
    // Returns 0 for a missing beacon, so the test fails on the expectation instead of
    // dereferencing null.
    int PumpRssi(const std::string& strId) {
        const BeaconData* pBeacon = CCObjCalls::Share()->FindBeacon(strId);
        EXPECT_NE(pBeacon, nullptr) << strId;
        return pBeacon ? pBeacon->m_nRssi : 0;
    }
    std::vector<Posted> Detections() { return m_pLog->Named("OBJCALLS_BLE_DETECT"); }
};

// ---------------------------------------------------------------- the bridge table

TEST_F(Beacons, AReportInCapitalsUpdatesTheRecordRegisteredInSmallLetters) {
    Open({"ab:1:2"});
    Report("AB:1:2", -61, 1);
    iBeaconData record = BridgeRecord("ab:1:2");
    EXPECT_EQ(record.m_nRssi, -61);
    EXPECT_EQ(record.proximity, 1);
    // The stamp is one past the second of the report. This matches the summary tests, where a
    // report made at +0 keeps its distance class at +1.5 and loses it at +2.0.
    EXPECT_EQ(record.m_nLastReport, static_cast<int64_t>(kStartTime) + 1);
}

TEST_F(Beacons, RegisteredRecordsStartUnheard) {
    Open({"Fresh"});
    iBeaconData record = BridgeRecord("fresh");
    // The identifier is stored in small letters, whatever the case it was opened with.
    EXPECT_EQ(record.m_strId, "fresh");
    EXPECT_EQ(record.m_nLastReport, 0);
    // An unheard beacon is told apart by a last report of 0; -999 and -1 are the strength and
    // distance class it holds until a report comes.
    EXPECT_EQ(record.m_nRssi, -999);
    EXPECT_EQ(record.proximity, -1);
}

TEST_F(Beacons, OpeningWithIdentifiersThatDifferOnlyInCaseMakesOneRecord) {
    Open({"Dup:1:1", "dup:1:1", "DUP:1:1"});
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 1u);
    EXPECT_EQ(CCObjCalls::Share()->GetBeaconCount(), 1u);
}

TEST_F(Beacons, ReportsOfUnregisteredBeaconsAreDropped) {
    Open({"known"});
    Report("stranger", -40, 0);
    iBeaconData record;
    EXPECT_FALSE(ObjCalls::FindBeacon("stranger", record));
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 1u);
}

TEST_F(Beacons, TheLaterOfTwoReportsWithinOneSecondWins) {
    Open({"b"});
    Report("b", -50, 0);
    At(0.5);
    Report("b", -65, 2);
    // Both reports fall before the first drain, so the single summary shows only what the record
    // holds by then: the second strength and distance class.
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"beacons", 1, List({Entry(0, "b", 2, -65)}, "b")}}));
}

TEST_F(Beacons, AtMostOneSummaryIsMadePerSecond) {
    Open({"b"});
    Report("b", -50, 0);
    const struct {
        double dAt;
        size_t nSummaries;
    } kDrains[] = {{0.0, 1}, {0.5, 0}, {0.99, 0}, {1.0, 1}, {1.9, 0}, {2.0, 1}, {5.5, 1}, {5.9, 0}};
    // Draining is what makes a summary, at most one per second. The jump from +2.0 to +5.5 yields
    // one summary, not three: skipped seconds are not made up.
    for (const auto& drain : kDrains) {
        At(drain.dAt);
        EXPECT_EQ(DrainEvents().size(), drain.nSummaries) << "at +" << drain.dAt << " s";
    }
}

TEST_F(Beacons, ANeverReportedBeaconIsLeftOutOfTheSummary) {
    Open({"heard", "silent"});
    Report("heard", -70, 1);
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"beacons", 1, List({Entry(0, "heard", 1, -70)}, "heard")}}));
}

TEST_F(Beacons, WithNoBeaconEverReportedTheSummaryIsEmptyAndTheDetectionHasNoObject) {
    Open({"silent"});
    // With no reported beacon the summary event still comes, but with code 0 and no text.
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"beacons", 0, ""}}));
    // The drain above already took this second's summary, so the same event is queued by hand for
    // the frame to handle.
    ObjCalls::AddEvents("beacons", 0, "");
    Frame();
    EXPECT_EQ(Detections(), (std::vector<Posted>{None("OBJCALLS_BLE_DETECT")}));
}

TEST_F(Beacons, TheSummaryListsTheStrongestFirstAndOlderReportsWithDisMinusOne) {
    Open({"near", "far"});
    // The far beacon reports at +0 and the summary is made at +5, so its distance class turns to
    // -1 while its strength of -80 is kept and still decides its place.
    Report("far", -80, 2);
    At(5);
    Report("near", -70, 1);
    EXPECT_EQ(DrainEvents(),
              (std::vector<Event>{{"beacons", 1, List({Entry(0, "near", 1, -70), Entry(1, "far", -1, -80)}, "near")}}));
}

TEST_F(Beacons, AReportOfThePreviousSecondStillCarriesItsDistanceClass) {
    Open({"b"});
    Report("b", -70, 1);
    // +1.5 lies in the second after the report, which still counts as recent; from +2.0 on the
    // class is given as -1.
    At(1.5);
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"beacons", 1, List({Entry(0, "b", 1, -70)}, "b")}}));
    At(2.0);
    EXPECT_EQ(DrainEvents(), (std::vector<Event>{{"beacons", 1, List({Entry(0, "b", -1, -70)}, "b")}}));
}

TEST_F(Beacons, SummaryIndicesSortAsTextInTheCompactForm) {
    std::vector<std::string> vecIds;
    for (int i = 0; i < 11; ++i) vecIds.push_back("b" + std::to_string(i));
    Open(vecIds);
    // Strengths fall by one per beacon, from -40 to -50, so the strongest-first order gives beacon
    // i the index i and the expected entries can be written directly.
    for (int i = 0; i < 11; ++i) Report("b" + std::to_string(i), -40 - i, 0);
    std::vector<Event> vecEvents = DrainEvents();
    ASSERT_EQ(vecEvents.size(), 1u);
    // JsonCpp writes members in key order: "0", "1", "10", "2", ...
    const std::string& strText = vecEvents[0].strData;
    EXPECT_LT(strText.find(Entry(1, "b1", 0, -41)), strText.find(Entry(10, "b10", 0, -50)));
    EXPECT_LT(strText.find(Entry(10, "b10", 0, -50)), strText.find(Entry(2, "b2", 0, -42)));
    EXPECT_NE(strText.find("\"count\":11"), std::string::npos);
}

// ---------------------------------------------------------------- opening and closing

TEST_F(Beacons, ClosingPostsCloseOnlyWhenOpenAndEmptiesBothTables) {
    // Nothing is open yet, so even a close that asks for notification posts nothing.
    CCObjCalls::Share()->CloseBeacons(true);
    EXPECT_TRUE(m_pLog->Take().empty());
    Open({"b"});
    EXPECT_TRUE(CCObjCalls::Share()->IsOpneBle());
    CCObjCalls::Share()->CloseBeacons(true);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{None("OBJCALLS_BLE_CLOSE")}));
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 0u);
    EXPECT_EQ(CCObjCalls::Share()->GetBeaconCount(), 0u);
}

TEST_F(Beacons, ClosingWithoutNotificationPostsNothing) {
    Open({"b"});
    CCObjCalls::Share()->CloseBeacons(false);
    EXPECT_TRUE(m_pLog->Take().empty());
    EXPECT_FALSE(CCObjCalls::Share()->IsOpneBle());
}

TEST_F(Beacons, OpeningAgainClosesFirstAndReplacesTheIdentifiers) {
    Open({"old"}, -60);
    Report("old", -50, 0);
    // Opening while open closes first, which posts the close message and clears both tables; the
    // old identifier must not survive in either one.
    Open({"new"}, -80);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{None("OBJCALLS_BLE_CLOSE")}));
    iBeaconData record;
    EXPECT_FALSE(ObjCalls::FindBeacon("old", record));
    EXPECT_TRUE(ObjCalls::FindBeacon("new", record));
    EXPECT_EQ(CCObjCalls::Share()->FindBeacon("old"), nullptr);
    EXPECT_EQ(CCObjCalls::Share()->GetRssiThreshold(), -80);
}

TEST_F(Beacons, WhileClosedReportsAreDroppedAndNoSummaryIsMade) {
    Open({"b"});
    CCObjCalls::Share()->CloseBeacons(true);
    m_pLog->Take();
    // The report finds no registered record after the close, so it cannot bring the beacon back.
    Report("b", -50, 0);
    EXPECT_EQ(ObjCalls::GetBeaconCount(), 0u);
    EXPECT_TRUE(DrainEvents().empty());
    Frame();
    EXPECT_TRUE(m_pLog->Take().empty());
}

// Read before any opening, since Open would replace the value with its own threshold.
TEST_F(Beacons, ThresholdStartsAtMinus60) { EXPECT_EQ(CCObjCalls::Share()->GetRssiThreshold(), -60); }

// ---------------------------------------------------------------- detection

TEST_F(Beacons, AFrameWithASummaryPostsTheDetectionListOnce) {
    Open({"b"});
    Report("b", -70, 1);
    Frame();
    EXPECT_EQ(Detections(),
              (std::vector<Posted>{Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", 1, -70)}, "b"))}));
    EXPECT_EQ(CCObjCalls::Share()->GetLastResult(), List({Entry(0, "b", 1, -70)}, "b"));
}

TEST_F(Beacons, TheDetectionListIsPostedInEveryFrameWhileScanning) {
    Open({"b"});
    Report("b", -70, 1);
    // The detection list is posted per frame, not per summary, so five frames give five equal
    // posts.
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(Detections(),
              std::vector<Posted>(5, Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", 1, -70)}, "b"))));
}

TEST_F(Beacons, ANewStrengthShowsInTheNextSecondsDetectionList) {
    Open({"b"});
    Report("b", -70, 1);
    Frame();
    Report("b", -55, 0);
    At(1.0);
    Frame(0);
    EXPECT_EQ(Detections().back(), Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", 0, -55)}, "b")));
}

TEST_F(Beacons, ABeaconThatWentQuietStaysDetectedWithDisMinusOne) {
    Open({"b"});
    Report("b", -70, 1);
    // The bridge table goes on naming the beacon in each summary with its last strength, and each
    // summary counts as an update in the pump table. The decay after ten silent seconds therefore
    // never begins here; only the distance class drops to -1.
    for (int i = 0; i < 60 * 20; ++i) Frame();
    EXPECT_EQ(Detections().back(), Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", -1, -70)}, "b")));
}

TEST_F(Beacons, TheWalkWritesOnlyBeaconsStrongerThanTheThreshold) {
    const struct {
        int nRssi;
        // The comparison is strict: with a threshold of -100, -99 is written and -100 is not.
        bool bDetected;
    } kCases[] = {{-99, true}, {-100, false}, {-101, false}, {-30, true}};
    for (const auto& c : kCases) {
        Open({"b"}, -100);
        // Drops the posts of the previous round, so that exactly one detection is expected below.
        m_pLog->Take();
        Report("b", c.nRssi, 1);
        // The element's position in the table gives offsets of 0, 10, 20 and 30 seconds. The
        // report is made before the clock moves, so in later rounds it is already old; the test
        // looks only at whether the detection has text, which the strength decides.
        At(static_cast<double>(&c - kCases) * 10);  // a new second: a new summary
        Frame(0);
        std::vector<Posted> vecDetections = Detections();
        ASSERT_EQ(vecDetections.size(), 1u);
        EXPECT_EQ(vecDetections[0].bHasText, c.bDetected) << "rssi " << c.nRssi;
    }
}

TEST_F(Beacons, ABeaconAtTheThresholdEndsTheWalk) {
    Open({"strong", "edge", "weak"}, -100);
    // The walk goes from strongest to weakest and stops at the first beacon not above the
    // threshold, so "edge" at -100 ends it and "weak" is not listed either.
    Report("strong", -99, 1);
    Report("edge", -100, 1);
    Report("weak", -101, 1);
    Frame();
    EXPECT_EQ(Detections(),
              (std::vector<Posted>{Text("OBJCALLS_BLE_DETECT", List({Entry(0, "strong", 1, -99)}, "strong"))}));
}

TEST_F(Beacons, ASilentBeaconDecaysOnEveryWalkUntilItIsPinnedAtMinus999) {
    Open({"b"});
    // Feeding the pump table directly bypasses the bridge table, whose summaries would otherwise
    // keep renewing the beacon.
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "b", 1, -70)}, "b").c_str());
    m_pLog->Take();
    At(12);
    // Each walk takes off 5 for every silent second, here 12 * 5 = 60: -70 becomes -130, then
    // -190. The next step would give -250, but the strength is set to -999 instead and stays
    // there.
    const int kExpected[] = {-130, -190, -999, -999};
    for (int nExpected : kExpected) {
        // A null summary brings no new readings but still runs the walk, and so the decay.
        CCObjCalls::Share()->onBeaconUpdate(nullptr);
        EXPECT_EQ(PumpRssi("b"), nExpected);
    }
    EXPECT_EQ(Detections(), std::vector<Posted>(4, None("OBJCALLS_BLE_DETECT")));
}

TEST_F(Beacons, DecayStartsOnlyAfterTenSilentSeconds) {
    Open({"b"});
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "b", 1, -70)}, "b").c_str());
    At(9.99);
    CCObjCalls::Share()->onBeaconUpdate(nullptr);
    EXPECT_EQ(PumpRssi("b"), -70);
    // Ten seconds exactly is already silent: the strength falls by 10 * 5 = 50, from -70 to -120.
    // At 9.99 nothing is taken off.
    At(10);
    CCObjCalls::Share()->onBeaconUpdate(nullptr);
    EXPECT_EQ(PumpRssi("b"), -120);
}

TEST_F(Beacons, ASilentStrongestBeaconEndsTheWalkThenSinksBelowTheOthers) {
    Open({"a", "b"});
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "a", 1, -50), Entry(1, "b", 1, -60)}, "a").c_str());
    m_pLog->Take();
    At(10);
    // The order is settled before the decay. "a" is still first with -50, drops by 50 to -100
    // during the walk and, now at the threshold, ends it before "b" is reached, so the detection
    // has no text. On the next walk "b" comes first with -60 and is written; "a" then sinks to
    // -150.
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "b", 1, -60)}, "b").c_str());
    EXPECT_EQ(PumpRssi("a"), -100);
    CCObjCalls::Share()->onBeaconUpdate(nullptr);
    EXPECT_EQ(PumpRssi("a"), -150);
    EXPECT_EQ(Detections(), (std::vector<Posted>{None("OBJCALLS_BLE_DETECT"),
                                                 Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", 1, -60)}, "b"))}));
}

TEST_F(Beacons, ASummaryWithoutRssiKeepsTheStrengthButCountsAsAnUpdate) {
    Open({"b"});
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "b", 1, -70)}, "b").c_str());
    At(9);
    // Only the distance class changes, to 3. Had this not counted as an update, the beacon would
    // be 15 seconds silent at the next walk and would fall by 75, to -145.
    CCObjCalls::Share()->onBeaconUpdate("{\"0\":{\"beacon_id\":\"b\",\"dis\":3},\"count\":1}");
    At(15);  // 6 s after the update without rssi: still fresh
    CCObjCalls::Share()->onBeaconUpdate(nullptr);
    EXPECT_EQ(PumpRssi("b"), -70);
    EXPECT_EQ(CCObjCalls::Share()->FindBeacon("b")->m_nDistance, 3);
    EXPECT_EQ(Detections().back(), Text("OBJCALLS_BLE_DETECT", List({Entry(0, "b", 3, -70)}, "b")));
}

TEST_F(Beacons, ASummaryNamingABeaconInCapitalsUpdatesIt) {
    Open({"b:1:1"});
    // The pump table matches identifiers regardless of case, as the bridge table does for reports.
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "B:1:1", 0, -42)}, "B:1:1").c_str());
    EXPECT_EQ(PumpRssi("b:1:1"), -42);
}

TEST_F(Beacons, WithScanningClosedTheWalkPostsNothing) {
    // Nothing has been opened, so a summary that names a beacon neither registers it nor starts
    // detection.
    CCObjCalls::Share()->onBeaconUpdate(List({Entry(0, "b", 1, -70)}, "b").c_str());
    EXPECT_TRUE(m_pLog->Take().empty());
}
