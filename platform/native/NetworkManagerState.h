#pragma once
// NetworkManager's overall state, where it runs.

#include <cstdint>
#include <optional>

namespace platformnative {

struct NetworkState {
    uint32_t nState = 0;         // NMState: 10 asleep, 20 disconnected, ... 70 connected globally
    uint32_t nConnectivity = 0;  // NMConnectivityState: 1 none, 2 portal, 3 limited, 4 full
};

// From a fresh look on the system bus; empty without a bus or without NetworkManager.
std::optional<NetworkState> QueryNetworkState();

}  // namespace platformnative
