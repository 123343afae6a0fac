// A beacon report as the platform's scanner thread hands it to the bridge,
// then the frame's pump that turns the reports into a summary.
#include "FuzzSupport.h"
#include "bridge/CCObjCalls.h"
#include "bridge/ObjCalls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static bool s_bOpen = [] {
        std::vector<std::string> vecIds = {"fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "beacon-a"};
        CCObjCalls::Share()->OpenBeacons(vecIds, -100);
        return true;
    }();
    (void)s_bOpen;
    const std::string strReport = fuzzsupport::Text(pData, nSize);
    ObjCalls::BeaconReport(strReport.c_str());
    CCObjCalls::Share()->EventUpdate(0);
    return 0;
}
