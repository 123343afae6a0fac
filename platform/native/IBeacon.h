#pragma once
// A beacon's manufacturer data read as an iBeacon advertisement.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platformnative {

constexpr uint16_t kAppleCompanyId = 0x004C;

struct IBeacon {
    std::string strId;       // "uuid:major:minor", the uuid in small letters with dashes
    int nMeasuredPower = 0;  // dBm at 1 m, as the beacon announces it
};

// The manufacturer-specific bytes of one company (after the company id).
// Only Apple's iBeacon layout counts: type 0x02, length 0x15, then a 16-byte
// UUID, major and minor (big-endian) and the signed measured power; anything
// else, a shorter or a longer block included, is no iBeacon.
std::optional<IBeacon> ParseIBeacon(uint16_t nCompany, const uint8_t* pData, size_t nSize);

}  // namespace platformnative
