// Reports and summaries that are not what they should be: each is dropped or
// read with the defaults, without a crash and without an exception.
#include <gtest/gtest.h>

#include <string>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

namespace {

// Gives nDepth arrays inside one another: Nested(2) is "[[]]". The depth must not be negative, as
// it becomes a string length.
std::string Nested(int nDepth) {
    return std::string(nDepth, '[') + std::string(nDepth, ']');
}

// Puts the arrays inside a report that names the beacon "b", so that only the nesting can be the
// reason for a drop. The object itself adds a level: 14 arrays make 15 levels, which are accepted,
// and 16 make 17, which are not.
std::string NestedUnder(const char* pszKey, int nDepth) {
    return "{\"uuid\":\"b\",\"" + std::string(pszKey) + "\":" + Nested(nDepth) + "}";
}

}  // namespace

// One row: a report and what the beacon "b" must hold afterwards. Rows that are dropped carry 0
// for both numbers, and the test does not look at them.
struct ReportCase {
    const char* szName;
    std::string strReport;
    // False means that the report leaves the record as it was when scanning opened.
    bool bStored;
    int nRssi;  // when stored
    // Compared with the record's proximity.
    int nDist;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const ReportCase& c, std::ostream* pOut) { *pOut << c.szName; }

class BadReports : public BridgeTest, public ::testing::WithParamInterface<ReportCase> {
protected:
    // The base fixture is set up first, then scanning is opened on "b", so the record exists
    // before any report arrives and a dropped report can be told from a missing beacon.
    void SetUp() override {
        BridgeTest::SetUp();
        std::vector<std::string> vecIds{"b"};
        CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    }
};

// The record is looked up in both outcomes, since dropping a report must not remove the beacon.
// -999 and -1 are what a beacon holds before its first report.
TEST_P(BadReports, AreDroppedOrReadWithDefaults) {
    const ReportCase& c = GetParam();
    EXPECT_NO_THROW(ObjCalls::BeaconReport(c.strReport.c_str()));
    iBeaconData record;
    ASSERT_TRUE(ObjCalls::FindBeacon("b", record));
    // The time of the last report is checked as well as the values: a report stored with both
    // numbers unreadable holds 0 and 0, while an untouched record holds -999 and -1.
    EXPECT_EQ(record.m_nLastReport != 0, c.bStored);
    EXPECT_EQ(record.m_nRssi, c.bStored ? c.nRssi : -999);
    EXPECT_EQ(record.proximity, c.bStored ? c.nDist : -1);
}

// A report is dropped whole when it cannot be parsed or names no known beacon, but a bad number
// alone only falls back to 0. So 3000000000, above the int limit of 2147483647, is stored as 0,
// and -50.7 is cut to -50, while 1e400, beyond the range of a double, loses the whole report. The
// identifier with an embedded zero must not match "b", as it would if compared as a C string. The
// valid row sends "B" and still finds "b", so case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, BadReports,
    ::testing::Values(
        ReportCase{"NotJson", "uuid=b rssi=-50", false, 0, 0},
        ReportCase{"Empty", "", false, 0, 0},
        ReportCase{"CutShort", "{\"uuid\":\"b\",\"rssi\":-5", false, 0, 0},
        ReportCase{"TrailingGarbage", "{\"uuid\":\"b\",\"rssi\":-50,\"dist\":1} and more", false, 0, 0},
        ReportCase{"JsonNull", "null", false, 0, 0},
        ReportCase{"AnArray", "[\"b\",-50,1]", false, 0, 0},
        ReportCase{"AText", "\"b\"", false, 0, 0},
        ReportCase{"NoUuid", "{\"rssi\":-50,\"dist\":1}", false, 0, 0},
        ReportCase{"NullUuid", "{\"uuid\":null,\"rssi\":-50,\"dist\":1}", false, 0, 0},
        ReportCase{"ObjectUuid", "{\"uuid\":{\"b\":1},\"rssi\":-50,\"dist\":1}", false, 0, 0},
        ReportCase{"UnknownBeacon", "{\"uuid\":\"c\",\"rssi\":-50,\"dist\":1}", false, 0, 0},
        ReportCase{"DeeplyNested", NestedUnder("rssi", 100000), false, 0, 0},
        ReportCase{"NestedPastTheLimit", NestedUnder("extra", 16), false, 0, 0},
        ReportCase{"NestedWithinTheLimit", NestedUnder("extra", 14), true, 0, 0},
        ReportCase{"Huge", "{\"uuid\":\"b\",\"rssi\":-50,\"dist\":1,\"pad\":\"" + std::string(1 << 20, 'x') + "\"}",
                   false, 0, 0},
        ReportCase{"NumberTooLargeToParse", "{\"uuid\":\"b\",\"rssi\":1e400,\"dist\":1}", false, 0, 0},
        ReportCase{"RssiAsText", "{\"uuid\":\"b\",\"rssi\":\"-50\",\"dist\":1}", true, 0, 1},
        ReportCase{"RssiAsBoolean", "{\"uuid\":\"b\",\"rssi\":true,\"dist\":1}", true, 0, 1},
        ReportCase{"RssiAsObject", "{\"uuid\":\"b\",\"rssi\":{},\"dist\":2}", true, 0, 2},
        ReportCase{"RssiOutOfRange", "{\"uuid\":\"b\",\"rssi\":3000000000,\"dist\":1}", true, 0, 1},
        ReportCase{"RssiWithFraction", "{\"uuid\":\"b\",\"rssi\":-50.7,\"dist\":1}", true, -50, 1},
        ReportCase{"DistMissing", "{\"uuid\":\"b\",\"rssi\":-50}", true, -50, 0},
        ReportCase{"DistAsNull", "{\"uuid\":\"b\",\"rssi\":-50,\"dist\":null}", true, -50, 0},
        ReportCase{"ControlCharactersInUuid", "{\"uuid\":\"b\\u0000\\n\",\"rssi\":-50,\"dist\":1}", false, 0, 0},
        ReportCase{"Valid", "{\"uuid\":\"B\",\"rssi\":-50,\"dist\":1}", true, -50, 1}),
    [](const auto& info) { return std::string(info.param.szName); });

using BadInput = BridgeTest;

TEST_F(BadInput, ANullReportIsIgnored) {
    std::vector<std::string> vecIds{"b"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    EXPECT_NO_THROW(ObjCalls::BeaconReport(nullptr));
    EXPECT_NO_THROW(ObjCalls::GetBeaconsInfo(nullptr));
    iBeaconData record;
    ASSERT_TRUE(ObjCalls::FindBeacon("b", record));
    // Still zero, so neither null call was taken for a report.
    EXPECT_EQ(record.m_nLastReport, 0);
}

// A platform that sends the identifier as a number names the beacon with
// that number's text.
TEST_F(BadInput, AUuidThatIsANumberOrABooleanIsReadAsItsText) {
    // Registered as the texts that the JSON values 7 and true are expected to turn into.
    std::vector<std::string> vecIds{"7", "true"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    ObjCalls::BeaconReport("{\"uuid\":7,\"rssi\":-50,\"dist\":1}");
    ObjCalls::BeaconReport("{\"uuid\":true,\"rssi\":-60,\"dist\":0}");
    iBeaconData number, boolean;
    ASSERT_TRUE(ObjCalls::FindBeacon("7", number));
    ASSERT_TRUE(ObjCalls::FindBeacon("true", boolean));
    EXPECT_EQ(number.m_nRssi, -50);
    EXPECT_EQ(boolean.m_nRssi, -60);
    // 0 is a reported distance here, distinct from the -1 of a beacon that was never reported.
    EXPECT_EQ(boolean.proximity, 0);
}

// Has no column for the outcome, because the rows share one: the record unchanged and a post
// without text.
struct SummaryCase {
    const char* szName;
    std::string strSummary;
};

// Names the case in test listings instead of dumping its bytes.
inline void PrintTo(const SummaryCase& c, std::ostream* pOut) { *pOut << c.szName; }

class BadSummaries : public BridgeTest, public ::testing::WithParamInterface<SummaryCase> {};

// The table is not updated, but the walk still runs and posts.
TEST_P(BadSummaries, LeaveThePumpTableAloneAndStillPost) {
    std::vector<std::string> vecIds{"b"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    // Discards whatever opening the scan posted, so that the last check sees only what the update
    // posts.
    m_pLog->Take();
    EXPECT_NO_THROW(CCObjCalls::Share()->onBeaconUpdate(GetParam().strSummary.c_str()));
    // The pump's own record, not the one that ObjCalls::FindBeacon reads; -999 is its value before
    // any update.
    EXPECT_EQ(CCObjCalls::Share()->FindBeacon("b")->m_nRssi, -999);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{None("OBJCALLS_BLE_DETECT")}));
}

// Most rows spoil one thing in a summary that would otherwise set "b" to -50: the count is absent,
// a text or negative, or the entry has the wrong type or an unknown identifier.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSummaries,
    ::testing::Values(
        SummaryCase{"NotJson", "beacons!"},
        SummaryCase{"NoCount", "{\"0\":{\"beacon_id\":\"b\",\"rssi\":-50,\"dis\":1}}"},
        SummaryCase{"CountAsText", "{\"0\":{\"beacon_id\":\"b\",\"rssi\":-50,\"dis\":1},\"count\":\"1\"}"},
        SummaryCase{"NegativeCount", "{\"0\":{\"beacon_id\":\"b\",\"rssi\":-50,\"dis\":1},\"count\":-1}"},
        SummaryCase{"BeaconNotAnObject", "{\"0\":[\"b\",-50],\"count\":1}"},
        SummaryCase{"BeaconIdNotAText", "{\"0\":{\"beacon_id\":5,\"rssi\":-50,\"dis\":1},\"count\":1}"},
        SummaryCase{"UnknownBeacon", "{\"0\":{\"beacon_id\":\"c\",\"rssi\":-50,\"dis\":1},\"count\":1}"},
        SummaryCase{"AnArray", "[{\"beacon_id\":\"b\",\"rssi\":-50,\"dis\":1}]"},
        SummaryCase{"DeeplyNested", "{\"count\":1,\"0\":" + Nested(50000) + "}"}),
    [](const auto& info) { return std::string(info.param.szName); });

// The count is the largest int, yet only the member "0" exists. That entry must still be read, and
// the absent ones must neither fail the update nor hold it up.
TEST_F(BadInput, AHugeCountReadsOnlyTheObjectsThatAreThere) {
    std::vector<std::string> vecIds{"b"};
    CCObjCalls::Share()->OpenBeacons(vecIds, -100);
    CCObjCalls::Share()->onBeaconUpdate("{\"0\":{\"beacon_id\":\"b\",\"rssi\":-50,\"dis\":1},\"count\":2147483647}");
    EXPECT_EQ(CCObjCalls::Share()->FindBeacon("b")->m_nRssi, -50);
}

// Scanning is never opened here, so even the events of type "beacons" must post nothing. The empty
// queue at the end shows that the frame takes odd events out and does not leave them for the next
// one.
TEST_F(BadInput, UnknownEventTypesAndStatusesPassThroughThePump) {
    const std::string strHuge(1 << 20, 'z');
    ObjCalls::AddEvents("", 1, "");
    ObjCalls::AddEvents(strHuge, 1, strHuge);
    ObjCalls::AddEvents("beacons", 7, "{");
    ObjCalls::AddEvents("beacons", 1, "not a summary");
    EXPECT_NO_THROW(Frame());
    EXPECT_TRUE(m_pLog->Take().empty());  // scanning is closed
    EXPECT_TRUE(DrainEvents().empty());
}
