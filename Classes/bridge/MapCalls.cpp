/*
 * Forwards map and location requests to the platform and keeps one record of what the platform
 * reports back. Requests go out through PlatformCall with their arguments added in order. Reports
 * come in through the two FromPlatform methods, which move to the main thread, update the record
 * and post a notification. The getters and the distance calculation only read that record, so they
 * show the last report and do not ask for a new position.
 */
#include "bridge/MapCalls.h"

#include <algorithm>
#include <cmath>

#include "bridge/ObjCalls.h"
#include "bridge/PlatformCall.h"
#include "core/Configuration.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"

using namespace qortravel;

namespace {

constexpr double kEarthRadiusKm = 6378.137;
constexpr double kPi = 3.14159265358979323846;
constexpr float kDesignHeight = 1136.0f;  // when no view is installed yet

// Main thread only: the entry points hand their updates over to it.
struct LocationRecord {
    // Both coordinates at -1 mean "no position yet". OnMyPosition stores only positive pairs, so a
    // real report can't be mistaken for this mark.
    float fLatitude = -1.0f;
    float fLongitude = -1.0f;
    int nResult = 0;
    int nDistanceMode = -1;
    std::string strLastMarker;
};

LocationRecord g_location;

double Radians(double dDegrees) { return dDegrees * kPi / 180.0; }

void CallVoid(PlatformMethodId eMethod) { PlatformCall(eMethod).CallVoid(); }

}  // namespace

void MapCalls::Map_Init() {
    Configuration* pConfig = Configuration::Share();
    PlatformCall(PM_callMapSetup).Arg(pConfig->GetString("map_key")).Arg(pConfig->GetString("map_secret")).CallVoid();
}

void MapCalls::Map_Create(float x, float y, float w, float h, int nMode) {
    // The mode and the cleared position are in place before the platform is asked to open the map.
    // The status and the last marker are left as they were.
    g_location.nDistanceMode = nMode;
    g_location.fLatitude = -1.0f;
    g_location.fLongitude = -1.0f;
    const engine::View* pView = engine::Director::instance().view();
    const float fScaleX = pView ? pView->scaleX() : 1.0f;
    const float fScaleY = pView ? pView->scaleY() : 1.0f;
    const float fDesignHeight = pView ? pView->designSize().height : kDesignHeight;
    PlatformCall(PM_callOpenGoogleMap)
        .Arg(x * fScaleX)
        .Arg((fDesignHeight - y - h) * fScaleY)
        .Arg(w * fScaleX)
        .Arg(h * fScaleY)
        .Arg(nMode)
        .CallVoid();
}

void MapCalls::Map_Free() { CallVoid(PM_callCloseGoogleMap); }

void MapCalls::Map_AddMark(const char* pszId, const char* pszTitle, float fLat, float fLng, const char* pszSnippet,
                           int nKind) {
    PlatformCall(PM_callAddGoogleMapMark).Arg(pszId).Arg(pszTitle).Arg(fLat).Arg(fLng).Arg(pszSnippet).Arg(nKind).CallVoid();
}

void MapCalls::Map_SetMarkPosition(int nIndex, float fLat, float fLng) {
    PlatformCall(PM_callMapSetMarkPosition).Arg(nIndex).Arg(fLat).Arg(fLng).CallVoid();
}

void MapCalls::Map_RemoveMark(int nIndex) { PlatformCall(PM_callMapRemoveMark).Arg(nIndex).CallVoid(); }

void MapCalls::Map_SetViewCenter(float fLat, float fLng) {
    PlatformCall(PM_callSetGoogleMapView).Arg(fLat).Arg(fLng).CallVoid();
}

void MapCalls::UpdateMyLocation() { CallVoid(PM_callUpdateMyLocation); }

void MapCalls::Map_SetVisibled(bool bVisible) { PlatformCall(PM_callSetGoogleMapVisible).Arg(bVisible).CallVoid(); }

bool MapCalls::hasGoogleMapService() {
    // Starts as false, so a call that delivers no answer reads as "no service".
    bool bResult = false;
    PlatformCall(PM_callCheckService).CallBool(bResult);
    return bResult;
}

// The status and the position may come from different reports: every report sets the status, but
// one without a fix keeps the older coordinates.
int MapCalls::Map_GetLocationResult(float& fLat, float& fLng) {
    fLat = g_location.fLatitude;
    fLng = g_location.fLongitude;
    return g_location.nResult;
}

float MapCalls::Map_GetDistanceMeter(float fLat, float fLng) {
    // An exact float comparison works here because the mark is the same literal that was stored,
    // not a computed value.
    if (g_location.fLatitude == -1.0f && g_location.fLongitude == -1.0f) return -1.0f;
    if (g_location.nDistanceMode == 1) {
        // The platform measures in two steps: the first call passes the target, the second fetches
        // the result in whole metres. The order matters, and a failure of either gives -1.
        if (!PlatformCall(PM_callGetGoogleMapDist).Arg(fLat).Arg(fLng).CallVoid()) return -1.0f;
        int nMeters = -1;
        if (!PlatformCall(PM_callGetDistResult).CallInt(nMeters)) return -1.0f;
        return static_cast<float>(nMeters);
    }
    return static_cast<float>(HaversineMeters(fLat, fLng, g_location.fLatitude, g_location.fLongitude));
}

// Haversine formula. One degree of latitude gives about 111.31949 km, which is 1113194.9 tenths of
// a metre, rounded to 1113195 and returned as 111319.5.
double MapCalls::HaversineMeters(double dLat1, double dLng1, double dLat2, double dLng2) {
    const double dHalfLat = std::sin(Radians(dLat2 - dLat1) / 2);
    const double dHalfLng = std::sin(Radians(dLng2 - dLng1) / 2);
    const double h = dHalfLat * dHalfLat + std::cos(Radians(dLat1)) * std::cos(Radians(dLat2)) * dHalfLng * dHalfLng;
    // Rounding can push `h` slightly above 1 for points on opposite sides of the globe, and asin
    // would then return NaN; the clamp prevents that.
    const double dKm = 2 * std::asin(std::sqrt(std::min(1.0, h))) * kEarthRadiusKm;
    // Tenths of a metre, half away from zero.
    return std::round(dKm * 10000) / 10;
}

void MapCalls::OnMarkerTapped(const std::string& strMarker) {
    // Stored before the notification goes out, so a receiver that calls GetLastMarker already sees
    // the new marker.
    g_location.strLastMarker = strMarker;
    engine::NotificationCenter::instance().post(
        "NOTIFICATION_MAP_TAP_MARKER", engine::NotificationPayload::text(g_location.strLastMarker.c_str()));
}

void MapCalls::OnMyPosition(int nResult, float fLat, float fLng) {
    g_location.nResult = nResult;
    // Zero or negative coordinates are how the platform says "no fix".
    if (fLat > 0 && fLng > 0) {
        g_location.fLatitude = fLat;
        g_location.fLongitude = fLng;
        // A new fix forgets the tapped marker, so the notification below carries an empty text.
        // Without a fix it carries the marker kept from the last tap.
        g_location.strLastMarker.clear();
    }
    engine::NotificationCenter::instance().post(
        "NOTIFICATION_MAP_LOCATION_UPDATE", engine::NotificationPayload::text(g_location.strLastMarker.c_str()));
}

void MapCalls::MarkerTappedFromPlatform(const std::string& strMarker) {
    if (ObjCalls::IsMainThread()) {
        OnMarkerTapped(strMarker);
        return;
    }
    // The text is captured by value, because the caller's string may be gone by the time the main
    // thread runs this.
    engine::Director::instance().scheduler().runOnMainThread([strMarker] { OnMarkerTapped(strMarker); });
}

void MapCalls::MyPositionFromPlatform(int nResult, float fLat, float fLng) {
    if (ObjCalls::IsMainThread()) {
        OnMyPosition(nResult, fLat, fLng);
        return;
    }
    engine::Director::instance().scheduler().runOnMainThread(
        [nResult, fLat, fLng] { OnMyPosition(nResult, fLat, fLng); });
}

// Returns a reference into the shared record, so the text changes with the next tap, fix or Reset;
// copy it to keep it.
const std::string& MapCalls::GetLastMarker() { return g_location.strLastMarker; }

int MapCalls::GetDistanceMode() { return g_location.nDistanceMode; }

void MapCalls::Reset() { g_location = LocationRecord(); }

bool LBS_Calls::LBS_Start() { return PlatformCall(PM_callLBS_Start).CallVoid(); }

void LBS_Calls::LBS_Stop() { CallVoid(PM_callLBS_Stop); }

// Reads the same record as the map does, so both coordinates are -1 before a fix and again after
// Map_Create.
void LBS_Calls::LBS_GetMyLocation(float& fLat, float& fLng) {
    fLat = g_location.fLatitude;
    fLng = g_location.fLongitude;
}
