// A string table file of any bytes: parsing it and looking keys up.
#include "FuzzSupport.h"
#include "core/LocalizedString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::unique_ptr<xnExtstrMini> pTable =
        xnExtstrMini::ImportFromMemory(reinterpret_cast<const char*>(pData), nSize);
    for (const char* pszKey : {"login_title", "download_desc2", "", "a", "=\"\""}) pTable->GetString(pszKey);
    return 0;
}
