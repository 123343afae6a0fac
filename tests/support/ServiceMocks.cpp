/*
 * Drives python-dbusmock services from C++ by D-Bus calls on the private bus's client connection.
 * A Start function launches the template through StartTemplate and waits for its name; the BlueZ
 * mock then also receives two Python methods, Advertise and Burst, which emit signals from inside
 * the mock. The setters build a message, directly or through CallMethod, and pass it to Send,
 * which blocks until the mock replies. The mocks keep a pointer to the bus, so the bus must
 * outlive them.
 */
#include "support/ServiceMocks.h"

#include <cstdio>

namespace testbus {
namespace {

constexpr const char* kMockInterface = "org.freedesktop.DBus.Mock";
constexpr const char* kBluezMockInterface = "org.bluez.Mock";
// Debian's interpreter: python-dbusmock and dbus-python are its packages.
constexpr const char* kPython = "/usr/bin/python3";
// In microseconds, so 120 seconds. Burst replies after its last signal, which can take longer than
// sd-bus's default timeout allows.
constexpr uint64_t kLongCallUsec = 120'000'000;  // a burst of a minute's advertisements

// Python run inside the mock (its AddMethod): the PropertiesChanged that
// BlueZ sends for an advertisement, written straight to the bus.
constexpr const char* kAdvertiseCode = R"PY(
def changed(conn, path, rssi, blocks):
    props = {'RSSI': dbus.Int16(rssi, variant_level=1)}
    if blocks is not None:
        props['ManufacturerData'] = dbus.Dictionary(
            {dbus.UInt16(c): dbus.Array(bytes(d), signature='y', variant_level=1) for c, d in blocks},
            signature='qv', variant_level=1)
    sig = dbus.lowlevel.SignalMessage(path, 'org.freedesktop.DBus.Properties', 'PropertiesChanged')
    sig.append('org.bluez.Device1', props, dbus.Array([], signature='s'), signature='sa{sv}as')
    conn.send_message(sig)
conn = self.connection
)PY";

// Sends the call and lets it go; a failure is printed with the mock's reason.
bool Send(sd_bus* pClient, sd_bus_message* pCall, sd_bus_message** ppReply) {
    // Send takes over the caller's reference to pCall and releases it on success and failure
    // alike, so callers must not touch the message afterwards. A requested reply becomes the
    // caller's to release, and is null when the call failed.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    int nResult = sd_bus_call(pClient, pCall, kLongCallUsec, &error, &pReply);
    if (nResult < 0) {
        // The member name belongs to pCall, so it is printed before the message is released below.
        std::fprintf(stderr, "mock call %s failed: %s\n", sd_bus_message_get_member(pCall),
                     error.message ? error.message : "");
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(pCall);
    if (ppReply) *ppReply = pReply;
    else sd_bus_message_unref(pReply);
    return nResult >= 0;
}

// The values after szTypes follow sd-bus's varargs rules: one per type, with an element count
// before the entries of an array. The compiler does not check them, so a mismatch with szTypes
// reads wrong arguments.
bool CallMethod(sd_bus* pClient, const char* szService, const std::string& strPath, const char* szInterface,
                const char* szMethod, sd_bus_message** ppReply, const char* szTypes, ...) {
    sd_bus_message* pCall = nullptr;
    if (sd_bus_message_new_method_call(pClient, &pCall, szService, strPath.c_str(), szInterface, szMethod) < 0) {
        return false;
    }
    va_list args;
    va_start(args, szTypes);
    int nAppended = sd_bus_message_appendv(pCall, szTypes, args);
    va_end(args);
    if (nAppended < 0) {
        // Send was not reached, so the message must be released here.
        sd_bus_message_unref(pCall);
        return false;
    }
    return Send(pClient, pCall, ppReply);
}

// An array of (key, bytes) structs: szStruct "(qay)" with szFields "qay", and the like.
template <typename Key, typename AppendKey>
void AppendKeyedBytes(sd_bus_message* pCall, const char* szStruct, const char* szFields,
                      const std::vector<std::pair<Key, std::vector<uint8_t>>>& entries, AppendKey appendKey) {
    // The array is opened with the struct's full signature, parentheses included, while each
    // struct is opened with the bare field types. Both strings must describe the same fields. With
    // no entries this still writes a valid empty array.
    sd_bus_message_open_container(pCall, 'a', szStruct);
    for (const auto& [key, bytes] : entries) {
        sd_bus_message_open_container(pCall, 'r', szFields);
        // The key must be written before the bytes, as the struct's first field. The caller
        // supplies the step because a key may be a number (q) or an object path (o).
        appendKey(key);
        sd_bus_message_append_array(pCall, 'y', bytes.data(), bytes.size());
        sd_bus_message_close_container(pCall);
    }
    sd_bus_message_close_container(pCall);
}

// Consumes the reply. The text read points into the message, so it is copied before the message is
// released. A null reply or one without a string gives an empty path.
std::string ReadPath(sd_bus_message* pReply) {
    const char* szPath = nullptr;
    std::string strPath;
    if (pReply && sd_bus_message_read(pReply, "s", &szPath) > 0) strPath = szPath;
    sd_bus_message_unref(pReply);
    return strPath;
}

// Returns 0 to 15, or -1 for a character that is no hex digit, which lets IBeaconBytes pass over
// the dashes.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A uuid of 32 hex digits gives 2 + 16 + 2 + 2 + 1 = 23 bytes. The uuid's length is not checked:
// fewer digits give a shorter result.
std::vector<uint8_t> IBeaconBytes(const std::string& strUuid, uint16_t nMajor, uint16_t nMinor, int8_t nPower) {
    std::vector<uint8_t> bytes{0x02, 0x15};
    int nHigh = -1;
    for (char c : strUuid) {
        int nDigit = HexDigit(c);
        if (nDigit < 0) continue;
        // nHigh holds the first digit of a pair, or -1 when none is pending. For "a1" it becomes
        // 10, then 10 * 16 + 1 = 161 is stored. A dash between pairs leaves it untouched.
        if (nHigh < 0) {
            nHigh = nDigit;
        } else {
            bytes.push_back(uint8_t(nHigh * 16 + nDigit));
            nHigh = -1;
        }
    }
    // Major and minor go out high byte first: 258 becomes 1, 2.
    bytes.push_back(uint8_t(nMajor >> 8));
    bytes.push_back(uint8_t(nMajor & 0xff));
    bytes.push_back(uint8_t(nMinor >> 8));
    bytes.push_back(uint8_t(nMinor & 0xff));
    // The signed power keeps its bit pattern: -59 is stored as 197.
    bytes.push_back(uint8_t(nPower));
    return bytes;
}

// The bus and the service name are stored before the launch because Client and StopService depend
// on them later.
bool DbusMock::StartTemplate(PrivateBus& bus, const std::string& strTemplate, const std::string& strService,
                             std::string& strError) {
    m_pBus = &bus;
    m_strService = strService;
    std::vector<std::string> vecEnvironment = BaseEnvironment();
    vecEnvironment.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus.Address());
    // Keeps Python from writing compiled bytecode files next to the modules it imports.
    vecEnvironment.push_back("PYTHONDONTWRITEBYTECODE=1");
    m_pProcess = std::make_unique<ChildProcess>(
        std::vector<std::string>{kPython, "-m", "dbusmock", "--system", "--template", strTemplate}, vecEnvironment);
    if (!m_pProcess->Started()) {
        strError = m_pProcess->Problem();
        return false;
    }
    if (bus.WaitForOwner(strService, true, m_pProcess.get())) return true;
    // Running separates the two failures: a mock still alive was too slow, while one that ended
    // could not run at all. Its error output is added in both cases.
    strError = "python-dbusmock (" + strTemplate + ") " +
               (m_pProcess->Running() ? "did not own " + strService + " within " +
                                            std::to_string(kStartTimeout.count() / 1000) + " s"
                                      : "ended before it owned " + strService + " (is python3-dbusmock installed?)") +
               ": " + m_pProcess->Errors();
    return false;
}

bool DbusMock::StopService() {
    if (!m_pProcess) return true;
    // Ending the process closes its connection, which makes the bus drop the name. The name is
    // kept in m_strService, so it can still be waited for.
    m_pProcess.reset();
    return m_pBus->WaitForOwner(m_strService, false);
}

std::optional<BluezMock> BluezMock::Start(PrivateBus& bus, std::string& strError) {
    // The mock is built inside the optional, so a failed step can return nullopt and let the
    // destructor end a process already started.
    std::optional<BluezMock> mock(std::in_place);
    if (!mock->StartTemplate(bus, "bluez5", "org.bluez", strError)) return std::nullopt;
    if (!mock->Install()) {
        strError = "the bluez5 mock did not take the advertising methods";
        return std::nullopt;
    }
    return mock;
}

// Each method body starts with kAdvertiseCode, which defines changed and conn for the line
// appended to it. python-dbusmock runs the body on each call, with the D-Bus arguments in args.
bool BluezMock::Install() {
    // D-Bus has no null, so the boolean args[2] says whether manufacturer data was given. When it
    // is false, None is passed and the property is left out, which differs from sending an empty
    // dictionary.
    const std::string strAdvertise = std::string(kAdvertiseCode) +
                                     "changed(conn, args[0], args[1], list(args[3]) if args[2] else None)\n";
    // The strength must agree with RssiOfRound, which tests compare against: round 0 gives -50,
    // round 39 gives -89 and round 40 is back at -50.
    const std::string strBurst = std::string(kAdvertiseCode) +
                                 "for r in range(args[1]):\n"
                                 "    for path, data in args[0]:\n"
                                 "        changed(conn, path, -50 - r % 40, [(0x004C, data)])\n";
    // AddMethod takes interface, name, input types, output types and code. The input types must
    // match what the C++ methods Advertise and Burst append.
    return CallMethod(Client(), "org.bluez", "/", kMockInterface, "AddMethod", nullptr, "sssss",
                      kBluezMockInterface, "Advertise", "onba(qay)", "", strAdvertise.c_str()) &&
           CallMethod(Client(), "org.bluez", "/", kMockInterface, "AddMethod", nullptr, "sssss",
                      kBluezMockInterface, "Burst", "a(oay)u", "", strBurst.c_str());
}

std::string BluezMock::AddAdapter(const std::string& strName) {
    sd_bus_message* pReply = nullptr;
    if (!CallMethod(Client(), "org.bluez", "/", kBluezMockInterface, "AddAdapter", &pReply, "ss", strName.c_str(),
                    "qortravel-test")) {
        return "";
    }
    return ReadPath(pReply);
}

bool BluezMock::RemoveAdapter(const std::string& strName) {
    return CallMethod(Client(), "org.bluez", "/", kBluezMockInterface, "RemoveAdapter", nullptr, "s",
                      strName.c_str());
}

bool BluezMock::SetPowered(const std::string& strAdapterPath, bool bPowered) {
    // The a{sv} argument is spelled out as one entry: the count 1, the key, the variant's type and
    // its value. The boolean is passed as an int, as sd-bus expects.
    return CallMethod(Client(), "org.bluez", strAdapterPath, kMockInterface, "UpdateProperties", nullptr, "sa{sv}",
                      "org.bluez.Adapter1", 1, "Powered", "b", int(bPowered));
}

std::string BluezMock::AddDevice(const std::string& strAdapterName, const std::string& strAddress) {
    sd_bus_message* pReply = nullptr;
    if (!CallMethod(Client(), "org.bluez", "/", kBluezMockInterface, "AddDevice", &pReply, "sss",
                    strAdapterName.c_str(), strAddress.c_str(), "tag")) {
        return "";
    }
    return ReadPath(pReply);
}

bool BluezMock::RemoveDevice(const std::string& strAdapterPath, const std::string& strDevicePath) {
    // This calls BlueZ's own adapter interface on the adapter's object, not the mock's control
    // interface, and the device is sent as an object path.
    return CallMethod(Client(), "org.bluez", strAdapterPath, "org.bluez.Adapter1", "RemoveDevice", nullptr, "o",
                      strDevicePath.c_str());
}

bool BluezMock::Advertise(const std::string& strDevicePath, int nRssi,
                          const std::optional<std::vector<ManufacturerBlock>>& manufacturerData) {
    sd_bus_message* pCall = nullptr;
    if (sd_bus_message_new_method_call(Client(), &pCall, "org.bluez", "/", kBluezMockInterface, "Advertise") < 0) {
        return false;
    }
    // The optional travels as a flag here and an array below. Without data the array is still
    // sent, but empty, because the signature onba(qay) requires it.
    sd_bus_message_append(pCall, "onb", strDevicePath.c_str(), int16_t(nRssi), int(manufacturerData.has_value()));
    AppendKeyedBytes(pCall, "(qay)", "qay", manufacturerData.value_or(std::vector<ManufacturerBlock>{}),
                     [&](uint16_t nCompany) { sd_bus_message_append(pCall, "q", nCompany); });
    return Send(Client(), pCall, nullptr);
}

// One call produces nRounds times the number of devices signals: 60 rounds of 3 devices give 180.
// Doing the loop inside the mock avoids a round trip per signal.
bool BluezMock::Burst(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& vecApple, unsigned nRounds) {
    sd_bus_message* pCall = nullptr;
    if (sd_bus_message_new_method_call(Client(), &pCall, "org.bluez", "/", kBluezMockInterface, "Burst") < 0) {
        return false;
    }
    AppendKeyedBytes(pCall, "(oay)", "oay", vecApple,
                     [&](const std::string& strPath) { sd_bus_message_append(pCall, "o", strPath.c_str()); });
    sd_bus_message_append(pCall, "u", nRounds);
    return Send(Client(), pCall, nullptr);
}

// Returns -1 when the call itself failed, so that 0 can mean a method that was not called.
int BluezMock::CallCount(const std::string& strAdapterPath, const std::string& strMethod) {
    sd_bus_message* pReply = nullptr;
    if (!CallMethod(Client(), "org.bluez", strAdapterPath, kMockInterface, "GetMethodCalls", &pReply, "s",
                    strMethod.c_str())) {
        return -1;
    }
    int nCount = 0;
    // The reply is an array with one struct per recorded call, a time and the arguments. Skipping
    // whole structs counts them without decoding the arguments; the skip returns 0 at the array's
    // end.
    if (sd_bus_message_enter_container(pReply, 'a', "(tav)") > 0) {
        while (sd_bus_message_skip(pReply, "(tav)") > 0) ++nCount;
    }
    sd_bus_message_unref(pReply);
    return nCount;
}

std::optional<NetworkManagerMock> NetworkManagerMock::Start(PrivateBus& bus, std::string& strError) {
    std::optional<NetworkManagerMock> mock(std::in_place);
    // Unlike BlueZ, this template needs no added methods: its own control methods serve the
    // setters below.
    if (!mock->StartTemplate(bus, "networkmanager", "org.freedesktop.NetworkManager", strError)) return std::nullopt;
    return mock;
}

bool NetworkManagerMock::SetState(uint32_t nState) {
    // The control methods of this mock are called on /org/freedesktop, not on the root object as
    // with BlueZ.
    return CallMethod(Client(), "org.freedesktop.NetworkManager", "/org/freedesktop", kMockInterface,
                      "SetGlobalConnectionState", nullptr, "u", nState);
}

bool NetworkManagerMock::SetConnectivity(uint32_t nConnectivity) {
    return CallMethod(Client(), "org.freedesktop.NetworkManager", "/org/freedesktop", kMockInterface,
                      "SetConnectivity", nullptr, "u", nConnectivity);
}

}  // namespace testbus
