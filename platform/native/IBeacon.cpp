/*
 * Turns one company's manufacturer data block into an identity text and a signed power, or into
 * nothing when the block does not have the iBeacon layout.
 */
#include "IBeacon.h"

#include <cstdio>

namespace platformnative {
namespace {

constexpr uint8_t kIBeaconType = 0x02;
constexpr uint8_t kIBeaconLength = 0x15;
// The 2 leading bytes and the 0x15 = 21 that the length byte counts make 23, so kPowerOffset, 22,
// is the last byte.
constexpr size_t kIBeaconSize = 2 + kIBeaconLength;
constexpr size_t kUuidOffset = 2;
constexpr size_t kMajorOffset = 18;
constexpr size_t kMinorOffset = 20;
constexpr size_t kPowerOffset = 22;

unsigned BigEndian16(const uint8_t* pBytes) { return (unsigned(pBytes[0]) << 8) | pBytes[1]; }

std::string UuidText(const uint8_t* pBytes) {
    // 32 hex digits, 4 hyphens and the closing null.
    char szText[37];
    std::snprintf(szText, sizeof szText,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  pBytes[0], pBytes[1], pBytes[2], pBytes[3], pBytes[4], pBytes[5], pBytes[6], pBytes[7],
                  pBytes[8], pBytes[9], pBytes[10], pBytes[11], pBytes[12], pBytes[13], pBytes[14], pBytes[15]);
    return szText;
}

}  // namespace

std::optional<IBeacon> ParseIBeacon(uint16_t nCompany, const uint8_t* pData, size_t nSize) {
    // The exact size is checked first, which keeps each fixed offset below inside the block.
    if (nCompany != kAppleCompanyId || pData == nullptr || nSize != kIBeaconSize) return std::nullopt;
    if (pData[0] != kIBeaconType || pData[1] != kIBeaconLength) return std::nullopt;
    IBeacon beacon;
    beacon.strId = UuidText(pData + kUuidOffset) + ":" + std::to_string(BigEndian16(pData + kMajorOffset)) + ":" +
                   std::to_string(BigEndian16(pData + kMinorOffset));
    // The byte is signed: 0xC5 is 197 unsigned and becomes -59.
    beacon.nMeasuredPower = static_cast<int8_t>(pData[kPowerOffset]);
    return beacon;
}

}  // namespace platformnative
