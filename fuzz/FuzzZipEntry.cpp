// A resource archive of any bytes, opened with and without its password, and
// the entries the seeds hold read from it (the seeds come from tools/ZipWriter).
#include "FuzzSupport.h"
#include "engine/fs/ResourceArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    // The first byte says how long the password at the front is.
    size_t nPassword = fuzzsupport::Selector(pData, nSize) % 16;
    if (nPassword > nSize) nPassword = nSize;
    const std::string strPassword(reinterpret_cast<const char*>(pData), nPassword);
    const engine::Bytes bytes(pData + nPassword, pData + nSize);
    for (const std::string& strTry : {strPassword, std::string()}) {
        std::unique_ptr<engine::ResourceArchive> pArchive = engine::ResourceArchive::open(bytes, strTry);
        if (!pArchive) continue;
        for (const char* pszEntry : {"a.txt", "pics/b.png", "empty", "missing"}) {
            pArchive->contains(pszEntry);
            pArchive->read(pszEntry);
        }
    }
    return 0;
}
