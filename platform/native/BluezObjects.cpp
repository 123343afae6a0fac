/*
 * Walks the nested containers of BlueZ's messages and hands each level to a callback: objects to
 * their interfaces, interfaces to their property sets, and properties to the fields wanted here.
 * The walkers share the message's single read position, so a callback returns true once it has
 * consumed its value, and false makes the walker skip it. A walker that cannot read or skip
 * returns false, while fields read before that stay set.
 */
#include "BluezObjects.h"

#include <cstring>

#include "Bus.h"

namespace platformnative {
namespace {

// Walks a{sv}; `read` gets each name with its variant at the read position
// and returns whether it read the variant, else the variant is skipped.
template <typename ReadValue>
bool ForEachProperty(sd_bus_message* pMessage, ReadValue read) {
    if (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_ARRAY, "{sv}") <= 0) return false;
    // Entering gives 0 at the end of the array and a negative value on an error; both leave the
    // loop, and the exit below then fails unless the array was read to its end.
    while (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* szName = nullptr;
        if (sd_bus_message_read(pMessage, "s", &szName) < 0) return false;
        if (!read(szName) && sd_bus_message_skip(pMessage, "v") < 0) return false;
        if (sd_bus_message_exit_container(pMessage) < 0) return false;
    }
    return sd_bus_message_exit_container(pMessage) >= 0;
}

bool ReadRssi(sd_bus_message* pMessage, std::optional<int>& nRssi) {
    // EnterVariantOf has already moved past a variant of another type, so true keeps
    // ForEachProperty from skipping once more.
    if (!EnterVariantOf(pMessage, "n")) return true;
    int16_t nValue = 0;
    if (sd_bus_message_read(pMessage, "n", &nValue) > 0) nRssi = nValue;
    sd_bus_message_exit_container(pMessage);
    return true;
}

// a{qv} with an ay in each variant: the first iBeacon among the companies' blocks.
bool ReadManufacturerData(sd_bus_message* pMessage, DeviceFields& fields) {
    if (!EnterVariantOf(pMessage, "a{qv}")) return true;
    // Set before any block is parsed, so a set whose blocks hold no iBeacon still counts, and
    // BluezScan then clears the beacon it held for the device.
    fields.bManufacturerData = true;
    if (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_ARRAY, "{qv}") > 0) {
        while (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_DICT_ENTRY, "qv") > 0) {
            uint16_t nCompany = 0;
            sd_bus_message_read(pMessage, "q", &nCompany);
            if (EnterVariantOf(pMessage, "ay")) {
                const void* pBytes = nullptr;
                size_t nSize = 0;
                // The bytes are read even when a beacon is already kept, since a container can be
                // left only at its end; testing the beacon last keeps the first one and still
                // consumes later blocks.
                if (sd_bus_message_read_array(pMessage, SD_BUS_TYPE_BYTE, &pBytes, &nSize) >= 0 && !fields.beacon) {
                    fields.beacon = ParseIBeacon(nCompany, static_cast<const uint8_t*>(pBytes), nSize);
                }
                sd_bus_message_exit_container(pMessage);
            }
            sd_bus_message_exit_container(pMessage);
        }
        sd_bus_message_exit_container(pMessage);
    }
    sd_bus_message_exit_container(pMessage);
    return true;
}

}  // namespace

bool ReadDeviceFields(sd_bus_message* pMessage, DeviceFields& fields) {
    return ForEachProperty(pMessage, [&](const char* szName) {
        if (std::strcmp(szName, "RSSI") == 0) return ReadRssi(pMessage, fields.nRssi);
        if (std::strcmp(szName, "ManufacturerData") == 0) return ReadManufacturerData(pMessage, fields);
        return false;
    });
}

bool ReadAdapterPowered(sd_bus_message* pMessage, std::optional<bool>& bPowered) {
    return ForEachProperty(pMessage, [&](const char* szName) {
        if (std::strcmp(szName, "Powered") != 0 || !EnterVariantOf(pMessage, "b")) return false;
        // sd-bus stores a D-Bus boolean as an int, so reading into a bool would write past it.
        int nValue = 0;
        if (sd_bus_message_read(pMessage, "b", &nValue) > 0) bPowered = nValue != 0;
        sd_bus_message_exit_container(pMessage);
        return true;
    });
}

bool ForEachInterface(sd_bus_message* pMessage, const InterfaceVisitor& visit) {
    if (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_ARRAY, "{sa{sv}}") <= 0) return false;
    while (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_DICT_ENTRY, "sa{sv}") > 0) {
        const char* szInterface = nullptr;
        if (sd_bus_message_read(pMessage, "s", &szInterface) < 0) return false;
        if (!visit(szInterface, pMessage) && sd_bus_message_skip(pMessage, "a{sv}") < 0) return false;
        if (sd_bus_message_exit_container(pMessage) < 0) return false;
    }
    return sd_bus_message_exit_container(pMessage) >= 0;
}

bool ForEachManagedObject(sd_bus_message* pMessage, const ObjectVisitor& visit) {
    if (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_ARRAY, "{oa{sa{sv}}}") <= 0) return false;
    while (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_DICT_ENTRY, "oa{sa{sv}}") > 0) {
        const char* szPath = nullptr;
        if (sd_bus_message_read(pMessage, "o", &szPath) < 0) return false;
        const std::string strPath = szPath;  // the message's own text moves on with the reading
        bool bWalked = ForEachInterface(pMessage, [&](const char* szInterface, sd_bus_message* pInner) {
            return visit(strPath.c_str(), szInterface, pInner);
        });
        if (!bWalked || sd_bus_message_exit_container(pMessage) < 0) return false;
    }
    return sd_bus_message_exit_container(pMessage) >= 0;
}

// Text order alone would put hci10 before hci2, as '1' sorts before '2'. With lengths first,
// /org/bluez/hci2 has 15 characters against 16 and wins; hci0 and hci1 are equally long, so text
// decides.
bool PrecedesAsAdapter(const std::string& strPath, const std::string& strOther) {
    // hci2 before hci10: shorter paths first, then by text.
    if (strPath.size() != strOther.size()) return strPath.size() < strOther.size();
    return strPath < strOther;
}

}  // namespace platformnative
