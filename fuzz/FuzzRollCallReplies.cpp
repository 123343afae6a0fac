// The roll-call screen's replies: the class's tourists, their beacons and the
// detections summary, on one model that keeps its members between inputs.
#include "FuzzSupport.h"
#include "rollcall/RollCallModel.h"

namespace {

class QuietOwner : public RollCallModelOwner {
public:
    void ShowLoading() override {}
    void HideLoading() override {}
    void ShowAlert(const std::string&, const std::string&, int) override {}
    void RedrawList() override {}
};

RollCallModel* Model() {
    static QuietOwner s_owner;
    static RollCallModel s_model(&s_owner, true);
    static bool s_bGroup = [] {
        s_model.SetGroupID(12, "class 12");
        return true;
    }();
    (void)s_bGroup;
    return &s_model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const uint8_t nPick = fuzzsupport::Selector(pData, nSize);
    const std::string strReply = fuzzsupport::Text(pData, nSize);
    RollCallModel* pModel = Model();
    switch (nPick % 3) {
        case 0: pModel->onGetTouristInfoByClassId(strReply.c_str()); break;
        case 1: pModel->onGetStuListByClassId(strReply.c_str()); break;
        default: pModel->onIBeaconDetect(strReply.c_str()); break;
    }
    return 0;
}
