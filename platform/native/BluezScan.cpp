#include "BluezScan.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "BluezAdapter.h"
#include "BluezObjects.h"

namespace platformnative {
namespace {

// Enough for a second of a class's beacons at full rate; the caller gets
// its readings handed over at least that often even while the bus is busy.
constexpr size_t kReadingsPerPump = 4096;

constexpr const char* kAddedRule =
    "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesAdded'";
constexpr const char* kRemovedRule =
    "type='signal',sender='org.bluez',path='/',interface='org.freedesktop.DBus.ObjectManager',"
    "member='InterfacesRemoved'";
constexpr const char* kChangedRule =
    "type='signal',sender='org.bluez',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path_namespace='/org/bluez'";
constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.bluez'";

uint64_t MonotonicUsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
}

}  // namespace

std::unique_ptr<BluezScan> BluezScan::Open() {
    Bus bus = OpenSystemBus();
    if (!bus) return nullptr;
    int nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (nWakeFd < 0) return nullptr;
    std::unique_ptr<BluezScan> scan(new BluezScan(std::move(bus), nWakeFd));
    if (!scan->Follow()) return nullptr;
    return scan;
}

BluezScan::BluezScan(Bus bus, int nWakeFd) : m_bus(std::move(bus)), m_nWakeFd(nWakeFd) {}

BluezScan::~BluezScan() {
    StopDiscovery();
    close(m_nWakeFd);
}

// The signals first, then what exists: nothing that happens in between is missed.
bool BluezScan::Follow() {
    const std::pair<const char*, sd_bus_message_handler_t> rules[] = {
        {kAddedRule, &BluezScan::OnInterfacesAdded},
        {kRemovedRule, &BluezScan::OnInterfacesRemoved},
        {kChangedRule, &BluezScan::OnPropertiesChanged},
        {kOwnerRule, &BluezScan::OnOwnerChanged},
    };
    for (const auto& [szRule, handler] : rules) {
        sd_bus_slot* pSlot = nullptr;
        if (sd_bus_add_match(m_bus.get(), &pSlot, szRule, handler, this) < 0) return false;
        m_slots.emplace_back(pSlot);
    }
    LookAround();
    return true;
}

void BluezScan::LookAround() {
    DefaultAdapter adapter = FindDefaultAdapter(m_bus.get());
    if (adapter.strPath.empty()) return;
    m_strAdapter = adapter.strPath;
    // The devices BlueZ already knows: their identities, so a later reading
    // of signal strength alone is understood. What they last heard is old
    // and is not reported.
    Message reply = Call(m_bus.get(), kBluezService, "/", kObjectManagerInterface, "GetManagedObjects");
    if (reply) {
        ForEachManagedObject(reply.get(), [&](const char* szPath, const char* szInterface, sd_bus_message* pProps) {
            if (std::strcmp(szInterface, kDeviceInterface) != 0 || !IsOurDevice(szPath)) return false;
            UpdateDevice(szPath, pProps, false);
            return true;
        });
    }
    TakeAdapter(adapter.strPath, adapter.bPowered);
    if (m_bWantDiscovery) StartDiscovery();
    m_bWantDiscovery = false;
}

void BluezScan::Forget() {
    m_strAdapter.clear();
    m_bPowered = false;
    m_bDiscovering = false;
    m_devices.clear();
}

// Discovery starts from Pump, not inside a handler: its calls wait for their replies.
void BluezScan::TakeAdapter(const std::string& strPath, bool bPowered) {
    m_strAdapter = strPath;
    m_bPowered = bPowered;
    m_bWantDiscovery = bPowered;
}

void BluezScan::StartDiscovery() {
    if (m_bDiscovering || m_strAdapter.empty()) return;
    const char* szPath = m_strAdapter.c_str();
    // Low energy only, and every advertisement, not only the first of each
    // device: a roll call needs each reading's strength.
    Message filtered = CallWith(m_bus.get(), kBluezService, szPath, kAdapterInterface, "SetDiscoveryFilter", "a{sv}",
                                2, "Transport", "s", "le", "DuplicateData", "b", 1);
    if (!filtered) return;
    m_bDiscovering = Call(m_bus.get(), kBluezService, szPath, kAdapterInterface, "StartDiscovery") != nullptr;
}

void BluezScan::StopDiscovery() {
    if (!m_bDiscovering) return;
    m_bDiscovering = false;
    Call(m_bus.get(), kBluezService, m_strAdapter.c_str(), kAdapterInterface, "StopDiscovery");
}

bool BluezScan::IsOurDevice(const char* szPath) const {
    return !m_strAdapter.empty() && std::strncmp(szPath, m_strAdapter.c_str(), m_strAdapter.size()) == 0 &&
           szPath[m_strAdapter.size()] == '/';
}

// Any set with the signal strength or the manufacturer data is one advertisement heard.
void BluezScan::UpdateDevice(const char* szPath, sd_bus_message* pProperties, bool bHeard) {
    DeviceFields fields;
    ReadDeviceFields(pProperties, fields);
    Device& device = m_devices[szPath];
    if (fields.bManufacturerData) device.beacon = fields.beacon;
    if (fields.nRssi) device.nRssi = fields.nRssi;
    bool bAdvertised = fields.nRssi || fields.bManufacturerData;
    if (!bHeard || !bAdvertised || !device.beacon || !device.nRssi || !m_pReadings) return;
    m_pReadings->push_back(BeaconReading{device.beacon->strId, *device.nRssi, device.beacon->nMeasuredPower});
}

int BluezScan::OnInterfacesAdded(sd_bus_message* pMessage, void* pSelf, sd_bus_error*) {
    BluezScan& scan = *static_cast<BluezScan*>(pSelf);
    const char* szPath = nullptr;
    if (sd_bus_message_read(pMessage, "o", &szPath) < 0) return 0;
    const std::string strPath = szPath;
    ForEachInterface(pMessage, [&](const char* szInterface, sd_bus_message* pProps) {
        if (std::strcmp(szInterface, kAdapterInterface) == 0 && scan.m_strAdapter.empty()) {
            std::optional<bool> bPowered;
            ReadAdapterPowered(pProps, bPowered);
            scan.TakeAdapter(strPath, bPowered.value_or(false));
            return true;
        }
        if (std::strcmp(szInterface, kDeviceInterface) == 0 && scan.IsOurDevice(strPath.c_str())) {
            scan.UpdateDevice(strPath.c_str(), pProps, true);
            return true;
        }
        return false;
    });
    return 0;
}

int BluezScan::OnInterfacesRemoved(sd_bus_message* pMessage, void* pSelf, sd_bus_error*) {
    BluezScan& scan = *static_cast<BluezScan*>(pSelf);
    const char* szPath = nullptr;
    if (sd_bus_message_read(pMessage, "o", &szPath) < 0) return 0;
    const std::string strPath = szPath;
    if (sd_bus_message_enter_container(pMessage, SD_BUS_TYPE_ARRAY, "s") <= 0) return 0;
    const char* szInterface = nullptr;
    while (sd_bus_message_read(pMessage, "s", &szInterface) > 0) {
        if (std::strcmp(szInterface, kDeviceInterface) == 0) scan.m_devices.erase(strPath);
        // Gone with its discovery; one that comes back is taken afresh.
        if (std::strcmp(szInterface, kAdapterInterface) == 0 && strPath == scan.m_strAdapter) scan.Forget();
    }
    return 0;
}

int BluezScan::OnPropertiesChanged(sd_bus_message* pMessage, void* pSelf, sd_bus_error*) {
    BluezScan& scan = *static_cast<BluezScan*>(pSelf);
    const char* szPath = sd_bus_message_get_path(pMessage);
    const char* szInterface = nullptr;
    if (!szPath || sd_bus_message_read(pMessage, "s", &szInterface) < 0) return 0;
    if (std::strcmp(szInterface, kDeviceInterface) == 0 && scan.IsOurDevice(szPath)) {
        scan.UpdateDevice(szPath, pMessage, true);
    } else if (std::strcmp(szInterface, kAdapterInterface) == 0 && scan.m_strAdapter == szPath) {
        std::optional<bool> bPowered;
        ReadAdapterPowered(pMessage, bPowered);
        if (!bPowered || *bPowered == scan.m_bPowered) return 0;
        scan.m_bPowered = *bPowered;
        // Switched off, the adapter's discovery ends with it; switched on, it starts again.
        if (!scan.m_bPowered) scan.m_bDiscovering = false;
        else scan.m_bWantDiscovery = true;  // started by Pump
    }
    return 0;
}

// bluetoothd ended (or crashed, without removing its objects) or started:
// what the old one said is void, and a new one is looked at afresh.
int BluezScan::OnOwnerChanged(sd_bus_message* pMessage, void* pSelf, sd_bus_error*) {
    BluezScan& scan = *static_cast<BluezScan*>(pSelf);
    const char* szName = nullptr;
    const char* szOld = nullptr;
    const char* szNew = nullptr;
    if (sd_bus_message_read(pMessage, "sss", &szName, &szOld, &szNew) < 0) return 0;
    scan.Forget();
    scan.m_bWantLookAround = szNew && *szNew;
    return 0;
}

bool BluezScan::Pump(int nTimeoutMs, std::vector<BeaconReading>& readings) {
    m_pReadings = &readings;
    const size_t nBefore = readings.size();
    bool bWaited = false;
    bool bOpen = true;
    while (readings.size() - nBefore < kReadingsPerPump) {
        int nProcessed = sd_bus_process(m_bus.get(), nullptr);
        if (nProcessed < 0) {
            bOpen = false;
            break;
        }
        if (m_bWantLookAround) {
            m_bWantLookAround = false;
            LookAround();
        }
        if (m_bWantDiscovery) {
            m_bWantDiscovery = false;
            StartDiscovery();
        }
        if (nProcessed > 0) continue;
        if (bWaited || readings.size() > nBefore) break;
        if (!WaitForTraffic(nTimeoutMs)) break;
        bWaited = true;
    }
    m_pReadings = nullptr;
    return bOpen;
}

// False when woken, or when the time is up.
bool BluezScan::WaitForTraffic(int nTimeoutMs) {
    int nWait = nTimeoutMs;
    uint64_t nDeadline = 0;
    if (sd_bus_get_timeout(m_bus.get(), &nDeadline) >= 0 && nDeadline != UINT64_MAX) {
        uint64_t nNow = MonotonicUsec();
        int nBusWait = nDeadline <= nNow ? 0 : int((nDeadline - nNow + 999) / 1000);
        if (nBusWait < nWait) nWait = nBusWait;
    }
    pollfd fds[2] = {{sd_bus_get_fd(m_bus.get()), short(sd_bus_get_events(m_bus.get())), 0},
                     {m_nWakeFd, POLLIN, 0}};
    if (poll(fds, 2, nWait) <= 0) return nWait < nTimeoutMs;  // a bus timeout is traffic to handle
    if (fds[1].revents & POLLIN) {
        uint64_t nCount = 0;
        ssize_t nRead = read(m_nWakeFd, &nCount, sizeof nCount);
        (void)nRead;
        return false;
    }
    return true;
}

void BluezScan::Wake() {
    uint64_t nOne = 1;
    ssize_t nWritten = write(m_nWakeFd, &nOne, sizeof nOne);
    (void)nWritten;
}

}  // namespace platformnative
