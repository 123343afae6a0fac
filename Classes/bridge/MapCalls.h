// The native side of the platform's map view and location service: calls of
// the main activity's map methods, and the process-wide record of the last
// position and tapped marker that the platform reports back.
#pragma once

#include <string>

class MapCalls {
public:
    // Hands the configured map SDK key and secret to the platform.
    static void Map_Init();
    // Opens a map over a rectangle given in design points (y up); the platform
    // wants window pixels with the top edge measured from the top. Resets the
    // position and remembers `nMode` as the distance mode.
    static void Map_Create(float x, float y, float w, float h, int nMode);
    static void Map_Free();
    static void Map_AddMark(const char* pszId, const char* pszTitle, float fLat, float fLng,
                            const char* pszSnippet, int nKind);
    static void Map_SetMarkPosition(int nIndex, float fLat, float fLng);
    static void Map_RemoveMark(int nIndex);
    static void Map_SetViewCenter(float fLat, float fLng);
    static void UpdateMyLocation();
    static void Map_SetVisibled(bool bVisible);
    static bool hasGoogleMapService();

    // Fills the last position; returns the status of the last report.
    static int Map_GetLocationResult(float& fLat, float& fLng);
    // Metres from the last reported position to (lat, lng), one decimal; -1
    // before any position. In distance mode 1 the platform measures.
    static float Map_GetDistanceMeter(float fLat, float fLng);
    // The great-circle distance in metres on a sphere of 6378.137 km, rounded
    // to one decimal.
    static double HaversineMeters(double dLat1, double dLng1, double dLat2, double dLng2);

    // What the entry points do, on the main thread: they post notifications.
    static void OnMarkerTapped(const std::string& strMarker);
    static void OnMyPosition(int nResult, float fLat, float fLng);
    // Runs `OnMarkerTapped`/`OnMyPosition` at once on the main thread, or
    // hands them to the main thread from any other.
    static void MarkerTappedFromPlatform(const std::string& strMarker);
    static void MyPositionFromPlatform(int nResult, float fLat, float fLng);

    static const std::string& GetLastMarker();
    static int GetDistanceMode();
    // The record back to its start values (tests).
    static void Reset();
};

class LBS_Calls {
public:
    // Whether the platform has the location service method.
    static bool LBS_Start();
    static void LBS_Stop();
    static void LBS_GetMyLocation(float& fLat, float& fLng);
};
