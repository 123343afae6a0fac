#pragma once
// Owning handles of sd-bus objects and the few calls every service here needs.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>

namespace platformnative {

struct BusUnref {
    void operator()(sd_bus* pBus) const { sd_bus_flush_close_unref(pBus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* pMessage) const { sd_bus_message_unref(pMessage); }
};
struct SlotUnref {
    void operator()(sd_bus_slot* pSlot) const { sd_bus_slot_unref(pSlot); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// Every call is answered or given up within this, so no caller of the
// platform layer waits long on a service that hangs.
constexpr uint64_t kCallTimeoutUsec = 2'000'000;

// A fresh connection to the system bus; sd-bus takes its address from
// DBUS_SYSTEM_BUS_ADDRESS when set. Null when there is no bus.
Bus OpenSystemBus();

// A method call that never starts the service: a machine without it answers
// at once that it is not there.
Message NewCall(sd_bus* pBus, const char* szService, const char* szPath, const char* szInterface,
                const char* szMethod);
// Sends it and waits at most kCallTimeoutUsec: the reply, or null on any error.
Message Send(sd_bus* pBus, Message call);

// The two together, without arguments or with arguments appended by
// sd_bus_message_append's types and values.
Message Call(sd_bus* pBus, const char* szService, const char* szPath, const char* szInterface,
             const char* szMethod);
template <typename... Args>
Message CallWith(sd_bus* pBus, const char* szService, const char* szPath, const char* szInterface,
                 const char* szMethod, const char* szTypes, Args... args) {
    Message call = NewCall(pBus, szService, szPath, szInterface, szMethod);
    if (!call || sd_bus_message_append(call.get(), szTypes, args...) < 0) return nullptr;
    return Send(pBus, std::move(call));
}

// Moves past the variant at the read position when its contents are not
// `szContents`, or enters it: true when it was entered (the caller exits).
bool EnterVariantOf(sd_bus_message* pMessage, const char* szContents);

}  // namespace platformnative
