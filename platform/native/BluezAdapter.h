#pragma once
// The state of the machine's Bluetooth adapter, as BlueZ tells it.

#include <systemd/sd-bus.h>

#include <optional>
#include <string>

namespace platformnative {

// The phone's Bluetooth statuses, as the bridge reads them.
enum class AdapterStatus { Ready = 0, Off = 1, None = 2 };

struct DefaultAdapter {
    std::string strPath;  // empty: BlueZ has no adapter (or does not run)
    bool bPowered = false;
};

// The default adapter from BlueZ's object manager; no answer from BlueZ is
// the same as BlueZ without an adapter.
DefaultAdapter FindDefaultAdapter(sd_bus* pBus);

// The status from a fresh look on the system bus, or empty without a bus.
std::optional<AdapterStatus> QueryAdapterStatus();

}  // namespace platformnative
