// The server's roll calls of a class and date, as the upload reads them to
// find the exact copy of a roll call whose answer was lost.
#include "FuzzSupport.h"
#include "screens/menu/ServerCopyCheck.h"

namespace {

const stOfflineRollCallDataList& Waiting() {
    static const stOfflineRollCallDataList* s_pRollCall = [] {
        auto* pRollCall = new stOfflineRollCallDataList();
        pRollCall->m_nClassId = 12;
        pRollCall->m_strDate = "2016-05-04";
        pRollCall->m_strTime = "09:05";
        pRollCall->m_strAddr = "Zoo gate";
        for (int nId : {101, 102, 103}) {
            auto pMember = std::make_unique<stOfflineRollCallData>();
            pMember->m_nId = nId;
            pMember->m_bPresent = nId != 103;
            pRollCall->m_vecMembers.push_back(std::move(pMember));
        }
        return pRollCall;
    }();
    return *s_pRollCall;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strReply = fuzzsupport::Text(pData, nSize);
    const ServerCopy eCopy = FindServerCopy(Waiting(), strReply.c_str());
    if (eCopy != SERVER_COPY_FOUND && eCopy != SERVER_COPY_NONE && eCopy != SERVER_COPY_UNKNOWN) __builtin_trap();
    const int nMinute = MinuteOfDay(strReply);
    if (nMinute < -1 || nMinute >= 24 * 60) __builtin_trap();
    return 0;
}
