// The JNI text conversion: any UTF-16 (lone surrogates too) to UTF-8, and any
// bytes to UTF-16; valid UTF-8 survives the trip there and back.
#include "FuzzSupport.h"
#include "bridge/JniHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    std::u16string strUnits(nSize / 2, u'\0');
    for (size_t i = 0; i < strUnits.size(); ++i)
        strUnits[i] = static_cast<char16_t>(pData[2 * i] | (pData[2 * i + 1] << 8));
    const std::string strUtf8 = JniHelper::Utf16ToUtf8(reinterpret_cast<const jchar*>(strUnits.data()), strUnits.size());
    // What we made is UTF-8, so it must come back the same.
    const std::u16string strBack = JniHelper::Utf8ToUtf16(strUtf8);
    if (JniHelper::Utf16ToUtf8(reinterpret_cast<const jchar*>(strBack.data()), strBack.size()) != strUtf8)
        __builtin_trap();
    JniHelper::Utf8ToUtf16(fuzzsupport::Text(pData, nSize));
    return 0;
}
