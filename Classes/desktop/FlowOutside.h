// What a flow reaches outside the application's screens: the desktop
// platform layer (beacon replay, the device's network) and the stand-in
// school platform's test controls; and the end of the process.
#pragma once
#include <json/json.h>
#include <string>
#include <vector>

struct BeaconDelivery {
    double fTime = 0;      // on the beacon replay's clock (the application's clock when stepped)
    std::string strBeacon; // uuid:major:minor as the scenario names it
    int nDist = 0;         // the distance class reported
};

class FlowOutside {
public:
    // From now on the platform layer's beacon replays run on a clock that
    // moves only with AdvanceBeaconClock (the stepped application clock).
    static bool UseSteppedBeaconClock(double fNow);
    // Moves that clock and returns once every replay delivered what was due;
    // a frame that makes nothing due does not call into the JVM.
    static void AdvanceBeaconClock(double fNow);
    // The scenario file the scanner replays from its next opening on.
    static bool UseBeaconScenario(const std::string& strPath);
    // Every report the platform layer handed to the native side since the last call.
    static std::vector<BeaconDelivery> TakeBeaconDeliveries();
    // Whether there is any to take: read from memory shared with the platform layer, without a call.
    static bool BeaconDeliveriesWaiting();
    // The device goes offline (the platform reports no network and the stand-in
    // refuses every connection before reading it) or online again.
    static bool SetDeviceOnline(bool bOnline, std::string& strError);
    // Queues faults on the stand-in (a JSON object or array, as its test controls take).
    static bool QueueServerFaults(const std::string& strJson, std::string& strError);
    // The stand-in's whole data set (its test controls' data read).
    static bool ReadServerData(Json::Value& data, std::string& strError);
    // Tells the runner to start the application again at line nLine of the
    // flow (in the resume file of the flow's out folder), then ends this
    // process with SIGKILL: nothing more runs in it.
    static void KillAndResumeAt(const std::string& strOutDirectory, int nLine);
};
