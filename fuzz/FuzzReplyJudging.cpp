// A reply as the request queue judges it: the success rule for any status and
// body, and a gzip body inflated under a cap.
#include <cstdlib>

#include "FuzzSupport.h"
#include "net/GzipInflater.h"
#include "net/xnPostUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    static const long kStatuses[] = {200, 201, 204, 301, 404, 500, 502, 0};
    const long nStatus = kStatuses[fuzzsupport::Selector(pData, nSize) % std::size(kStatuses)];
    const char* pBody = reinterpret_cast<const char*>(pData);
    xnPostUrl::IsSuccess(nStatus, pBody, static_cast<int64_t>(nSize));
    if (!IsGzipData(pBody, static_cast<int64_t>(nSize))) return 0;
    char* pOut = nullptr;
    int64_t nOut = 0;
    if (GzipInflate(pBody, nSize, 1 << 20, &pOut, &nOut) == GZIP_OK) {
        if (nOut < 0 || nOut > (1 << 20) || pOut[nOut] != 0) __builtin_trap();
        xnPostUrl::IsSuccess(nStatus, pOut, nOut);
    }
    std::free(pOut);
    return 0;
}
