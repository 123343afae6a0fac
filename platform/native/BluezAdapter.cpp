/*
 * Reduces BlueZ's object list to one adapter, chosen in a single pass over the reply, and that
 * adapter to a status; a failed call and a list without adapters both end in an empty path.
 */
#include "BluezAdapter.h"

#include <cstring>

#include "BluezObjects.h"
#include "Bus.h"

namespace platformnative {

DefaultAdapter FindDefaultAdapter(sd_bus* pBus) {
    Message reply = Call(pBus, kBluezService, "/", kObjectManagerInterface, "GetManagedObjects");
    DefaultAdapter adapter;
    if (!reply) return adapter;
    ForEachManagedObject(reply.get(), [&](const char* szPath, const char* szInterface, sd_bus_message* pMessage) {
        if (std::strcmp(szInterface, kAdapterInterface) != 0) return false;
        // Objects come in no set order, so a later one must sort before the one kept: with hci1
        // kept, hci0 replaces it and hci2 is skipped.
        if (!adapter.strPath.empty() && !PrecedesAsAdapter(szPath, adapter.strPath)) return false;
        std::optional<bool> bPowered;
        ReadAdapterPowered(pMessage, bPowered);
        adapter.strPath = szPath;
        adapter.bPowered = bPowered.value_or(false);
        return true;
    });
    return adapter;
}

std::optional<AdapterStatus> QueryAdapterStatus() {
    Bus bus = OpenSystemBus();
    if (!bus) return std::nullopt;
    DefaultAdapter adapter = FindDefaultAdapter(bus.get());
    if (adapter.strPath.empty()) return AdapterStatus::None;
    return adapter.bPowered ? AdapterStatus::Ready : AdapterStatus::Off;
}

}  // namespace platformnative
