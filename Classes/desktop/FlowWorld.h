// What the flow player reaches outside the screens, behind one interface so
// the player can be played against a world of a test's making; the real one
// goes to the platform layer and the stand-in (FlowOutside).
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "desktop/FlowOutside.h"

class FlowWorld {
public:
    virtual ~FlowWorld() = default;
    virtual bool UseSteppedBeaconClock(double fNow) = 0;
    virtual void AdvanceBeaconClock(double fNow) = 0;
    virtual bool UseBeaconScenario(const std::string& strPath) = 0;
    // Whether TakeBeaconDeliveries would give anything: asked every frame.
    virtual bool BeaconDeliveriesWaiting() = 0;
    virtual std::vector<BeaconDelivery> TakeBeaconDeliveries() = 0;
    virtual bool SetDeviceOnline(bool bOnline, std::string& strError) = 0;
    virtual bool QueueServerFaults(const std::string& strJson, std::string& strError) = 0;
    virtual bool ReadServerData(Json::Value& data, std::string& strError) = 0;
    virtual void KillAndResumeAt(const std::string& strOutDirectory, int nLine) = 0;
};

class FlowOutsideWorld : public FlowWorld {
public:
    bool UseSteppedBeaconClock(double fNow) override { return FlowOutside::UseSteppedBeaconClock(fNow); }
    void AdvanceBeaconClock(double fNow) override { FlowOutside::AdvanceBeaconClock(fNow); }
    bool UseBeaconScenario(const std::string& strPath) override { return FlowOutside::UseBeaconScenario(strPath); }
    bool BeaconDeliveriesWaiting() override { return FlowOutside::BeaconDeliveriesWaiting(); }
    std::vector<BeaconDelivery> TakeBeaconDeliveries() override { return FlowOutside::TakeBeaconDeliveries(); }
    bool SetDeviceOnline(bool bOnline, std::string& strError) override {
        return FlowOutside::SetDeviceOnline(bOnline, strError);
    }
    bool QueueServerFaults(const std::string& strJson, std::string& strError) override {
        return FlowOutside::QueueServerFaults(strJson, strError);
    }
    bool ReadServerData(Json::Value& data, std::string& strError) override {
        return FlowOutside::ReadServerData(data, strError);
    }
    void KillAndResumeAt(const std::string& strOutDirectory, int nLine) override {
        FlowOutside::KillAndResumeAt(strOutDirectory, nLine);
    }
};
