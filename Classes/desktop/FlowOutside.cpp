// Placeholder: the platform layer's and the stand-in's side is not wired yet.
#include "desktop/FlowOutside.h"

#include <csignal>

bool FlowOutside::UseSteppedBeaconClock(double) { return false; }
void FlowOutside::AdvanceBeaconClock(double) {}
bool FlowOutside::UseBeaconScenario(const std::string&) { return false; }
std::vector<BeaconDelivery> FlowOutside::TakeBeaconDeliveries() { return {}; }
bool FlowOutside::SetDeviceOnline(bool, std::string& strError) {
    strError = "not wired yet";
    return false;
}
bool FlowOutside::QueueServerFaults(const std::string&, std::string& strError) {
    strError = "not wired yet";
    return false;
}
bool FlowOutside::ReadServerData(Json::Value&, std::string& strError) {
    strError = "not wired yet";
    return false;
}
void FlowOutside::KillAndResumeAt(int) { std::raise(SIGKILL); }
