// What every fuzz target shares: the input as text, and the application's
// engine state set up once, headless and quiet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

inline std::string Text(const uint8_t* pData, size_t nSize) {
    return std::string(reinterpret_cast<const char*>(pData), nSize);
}

// The first byte picks a case, the rest is the input.
inline uint8_t Selector(const uint8_t*& pData, size_t& nSize) {
    if (nSize == 0) return 0;
    const uint8_t nPick = pData[0];
    ++pData;
    --nSize;
    return nPick;
}

}  // namespace fuzzsupport
