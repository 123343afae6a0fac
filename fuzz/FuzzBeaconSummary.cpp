// A beacon summary (the platform's list of what it sees) applied to the
// bridge's table of the class's beacons.
#include "FuzzSupport.h"
#include "bridge/CCObjCalls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static bool s_bOpen = [] {
        std::vector<std::string> vecIds = {"fda50693-a4e2-4fb1-afcf-c6eb07647825:10001:1", "beacon-a"};
        CCObjCalls::Share()->OpenBeacons(vecIds, -100);
        return true;
    }();
    (void)s_bOpen;
    const std::string strSummary = fuzzsupport::Text(pData, nSize);
    CCObjCalls::Share()->onBeaconUpdate(strSummary.c_str());
    return 0;
}
