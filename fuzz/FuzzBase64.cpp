// Base64 both ways: any text decodes without harm, and any bytes encode to a
// text that decodes to them again.
#include "FuzzSupport.h"
#include "core/Utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strInput = fuzzsupport::Text(pData, nSize);
    base64_decode(strInput);
    if (base64_decode(base64_encode(pData, nSize)) != strInput) __builtin_trap();
    return 0;
}
