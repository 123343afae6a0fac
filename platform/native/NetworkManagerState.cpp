/*
 * Each query opens its own system bus connection and reads two NetworkManager properties through
 * it. The first must succeed for there to be any result; the second may fail.
 */
#include "NetworkManagerState.h"

#include "Bus.h"

namespace platformnative {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";

std::optional<uint32_t> ReadProperty(sd_bus* pBus, const char* szName) {
    Message reply = CallWith(pBus, kService, kPath, "org.freedesktop.DBus.Properties", "Get", "ss", kService, szName);
    uint32_t nValue = 0;
    // The value comes wrapped in a variant, hence "v" with its content type "u". Zero means
    // nothing was left to read, so it fails like a negative error.
    if (!reply || sd_bus_message_read(reply.get(), "v", "u", &nValue) <= 0) return std::nullopt;
    return nValue;
}

}  // namespace

std::optional<NetworkState> QueryNetworkState() {
    Bus bus = OpenSystemBus();
    if (!bus) return std::nullopt;
    std::optional<uint32_t> nState = ReadProperty(bus.get(), "State");
    if (!nState) return std::nullopt;
    // An older NetworkManager may not tell its connectivity: unknown (0).
    return NetworkState{*nState, ReadProperty(bus.get(), "Connectivity").value_or(0)};
}

}  // namespace platformnative
