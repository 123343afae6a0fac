// The map and location bridge without a JVM: the location record, the
// haversine distance and the entry points' hand-over to the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "bridge_support/BridgeFixture.h"

using namespace bridgetest;

using Haversine = BridgeTest;

// The expected metres follow from the radius: 2 pi times 6378137 / 360 is about 111319.5 for one
// degree, and a thousandth of that is 111.3.
TEST_F(Haversine, MatchesTheFiguresOfTheSphereOf6378137Metres) {
    const struct {
        double dLat1, dLng1, dLat2, dLng2, dMeters;
    } kCases[] = {
        {22.300, 114.2, 22.301, 114.2, 111.3},   // 0.001 degree of latitude
        {10.0, 20.0, 11.0, 20.0, 111319.5},      // one degree of latitude: 2 pi r / 360
        {0.0, 10.0, 0.0, 11.0, 111319.5},        // one degree of longitude on the equator
        {60.0, 10.0, 60.0, 11.0, 55659.2},       // at 60 degrees: a little under half, the arc beats the parallel
        {0.0, 0.0, 0.0, 180.0, 20037508.3},      // half the equator: pi r
        {45.0, 45.0, 45.0, 45.0, 0.0},
    };
    for (const auto& c : kCases) {
        // Rounding to tenths shifts a distance by at most 0.05, which is the tolerance here.
        EXPECT_NEAR(MapCalls::HaversineMeters(c.dLat1, c.dLng1, c.dLat2, c.dLng2), c.dMeters, 0.05)
            << c.dLat1 << "," << c.dLng1 << " to " << c.dLat2 << "," << c.dLng2;
        // Swapping the two points must give the same distance, also after rounding.
        EXPECT_DOUBLE_EQ(MapCalls::HaversineMeters(c.dLat1, c.dLng1, c.dLat2, c.dLng2),
                         MapCalls::HaversineMeters(c.dLat2, c.dLng2, c.dLat1, c.dLng1));
    }
}

TEST_F(Haversine, RoundsToTenthsOfAMetre) {
    // 0.0000123 degree is about 1.37 metres, so the rounded result is 1.4. Without rounding, ten
    // times the distance would be about 13.7 and the next check would fail.
    const double dMeters = MapCalls::HaversineMeters(10.0, 20.0, 10.0000123, 20.0);
    EXPECT_DOUBLE_EQ(dMeters * 10, std::round(dMeters * 10));
}

using Location = BridgeTest;

TEST_F(Location, BeforeAnyReportThereIsNoPositionAndNoDistance) {
    // The outputs start at 0 so that the -1 values below prove the call wrote to them.
    float fLat = 0, fLng = 0;
    EXPECT_EQ(MapCalls::Map_GetLocationResult(fLat, fLng), 0);
    EXPECT_EQ(fLat, -1.0f);
    EXPECT_EQ(fLng, -1.0f);
    EXPECT_EQ(MapCalls::Map_GetDistanceMeter(22.3f, 114.2f), -1.0f);
    EXPECT_EQ(MapCalls::GetDistanceMode(), -1);
}

TEST_F(Location, APositionIsStoredOnlyWithBothCoordinatesAboveZeroButAlwaysPosted) {
    const struct {
        float fLat, fLng;
        bool bStored;
    } kCases[] = {{22.3f, 114.2f, true}, {51.5f, -0.1f, false}, {0.0f, 114.2f, false}, {-33.9f, 151.2f, false}};
    for (const auto& c : kCases) {
        // The reset removes the position of the previous round, which would otherwise still be
        // stored when the next one is refused.
        MapCalls::Reset();
        MapCalls::OnMyPosition(3, c.fLat, c.fLng);
        float fLat = 0, fLng = 0;
        // The status 3 is kept even when the coordinates are refused, so a caller cannot tell from
        // the status alone that a position exists. For 51.5 and -0.1 the result is 3 while both
        // outputs stay at -1.
        EXPECT_EQ(MapCalls::Map_GetLocationResult(fLat, fLng), 3);
        EXPECT_EQ(fLat, c.bStored ? c.fLat : -1.0f) << c.fLat << "," << c.fLng;
        EXPECT_EQ(fLng, c.bStored ? c.fLng : -1.0f) << c.fLat << "," << c.fLng;
        EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_LOCATION_UPDATE", "")}));
    }
}

TEST_F(Location, DistanceFromTheLastPositionByHaversine) {
    // Small coordinates keep float error out of the result. Near 1 a float is exact to about a
    // ten-millionth of a degree, but near 22.3 neighbouring floats lie about 0.2 metres apart,
    // enough to change the tenths.
    MapCalls::OnMyPosition(1, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(MapCalls::Map_GetDistanceMeter(1.001f, 1.0f), 111.3f);
    float fLat = 0, fLng = 0;
    LBS_Calls::LBS_GetMyLocation(fLat, fLng);
    EXPECT_EQ(fLat, 1.0f);
    EXPECT_EQ(fLng, 1.0f);
}

TEST_F(Location, ATappedMarkerIsPostedAndEmptiedByTheNextValidPosition) {
    MapCalls::OnMarkerTapped("school-gate");
    EXPECT_EQ(MapCalls::GetLastMarker(), "school-gate");
    // A position that is not stored leaves the marker alone, so its notification still carries
    // "school-gate". The valid one after it empties the marker before posting, hence the empty
    // text in the third entry.
    MapCalls::OnMyPosition(1, -1.0f, -1.0f);
    MapCalls::OnMyPosition(1, 22.3f, 114.2f);
    EXPECT_EQ(MapCalls::GetLastMarker(), "");
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_TAP_MARKER", "school-gate"),
                                                   Text("NOTIFICATION_MAP_LOCATION_UPDATE", "school-gate"),
                                                   Text("NOTIFICATION_MAP_LOCATION_UPDATE", "")}));
}

TEST_F(Location, OpeningAMapResetsThePositionAndKeepsTheMode) {
    MapCalls::OnMyPosition(1, 22.3f, 114.2f);
    MapCalls::Map_Create(0, 0, 100, 100, 1);
    EXPECT_EQ(MapCalls::GetDistanceMode(), 1);
    // The distance to the very point reported before is -1 and not 0, because the stored position
    // is gone.
    EXPECT_EQ(MapCalls::Map_GetDistanceMeter(22.3f, 114.2f), -1.0f);
}

TEST_F(Location, CallsFromAnotherThreadArePostedOnTheMainThreadInTheNextFrame) {
    std::thread platform([] {
        MapCalls::MarkerTappedFromPlatform("gate");
        MapCalls::MyPositionFromPlatform(2, 22.3f, 114.2f);
    });
    // Joining first means both calls have returned, so the empty log shows they queued their work
    // instead of posting it from the platform thread.
    platform.join();
    EXPECT_TRUE(m_pLog->Take().empty());
    EXPECT_EQ(MapCalls::GetLastMarker(), "");
    // The scheduler's update runs the queued calls in the order they were made: the tap posts
    // "gate", then the valid position empties the marker and posts an empty text.
    engine::Director::instance().scheduler().update(1.0f / 60);
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_TAP_MARKER", "gate"),
                                                   Text("NOTIFICATION_MAP_LOCATION_UPDATE", "")}));
    float fLat = 0, fLng = 0;
    EXPECT_EQ(MapCalls::Map_GetLocationResult(fLat, fLng), 2);
    EXPECT_EQ(fLat, 22.3f);
}

TEST_F(Location, CallsOnTheMainThreadArePostedAtOnce) {
    MapCalls::MarkerTappedFromPlatform("gate");
    // No scheduler update runs before this check, so the call must have posted directly.
    EXPECT_EQ(m_pLog->Take(), (std::vector<Posted>{Text("NOTIFICATION_MAP_TAP_MARKER", "gate")}));
}
