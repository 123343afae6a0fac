#pragma once
// What BlueZ's objects say, read from its object manager's messages.

#include <systemd/sd-bus.h>

#include <functional>
#include <optional>
#include <string>

#include "IBeacon.h"

namespace platformnative {

constexpr const char* kBluezService = "org.bluez";
constexpr const char* kAdapterInterface = "org.bluez.Adapter1";
constexpr const char* kDeviceInterface = "org.bluez.Device1";
constexpr const char* kObjectManagerInterface = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

// The advertisement fields of a Device1 property set (a{sv}); a field the
// set does not carry stays empty.
struct DeviceFields {
    std::optional<int> nRssi;
    bool bManufacturerData = false;  // the set carries manufacturer data ...
    std::optional<IBeacon> beacon;   // ... and this is its iBeacon, if any
};

// Each reader takes the a{sv} at the read position, and is done with it.
bool ReadDeviceFields(sd_bus_message* pMessage, DeviceFields& fields);
bool ReadAdapterPowered(sd_bus_message* pMessage, std::optional<bool>& bPowered);

// Walks the interfaces of an object (a{sa{sv}}, InterfacesAdded's second
// argument); `visit` gets each interface's name with its a{sv} at the read
// position and returns whether it read it, else it is skipped.
using InterfaceVisitor = std::function<bool(const char* szInterface, sd_bus_message* pMessage)>;
bool ForEachInterface(sd_bus_message* pMessage, const InterfaceVisitor& visit);
// The same for every object of a GetManagedObjects reply (a{oa{sa{sv}}}).
using ObjectVisitor = std::function<bool(const char* szPath, const char* szInterface, sd_bus_message* pMessage)>;
bool ForEachManagedObject(sd_bus_message* pMessage, const ObjectVisitor& visit);

// The adapter BlueZ uses when none is named: the one with the lowest index.
bool PrecedesAsAdapter(const std::string& strPath, const std::string& strOther);

}  // namespace platformnative
