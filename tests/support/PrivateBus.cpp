/*
 * Starts a dbus-daemon in a fresh folder, reads the address it prints and opens one client
 * connection to it. HasOwner asks the bus over that connection, and WaitForOwner polls HasOwner
 * until the wanted answer or a deadline. Start fills the object step by step, so an early return
 * leaves the destructor to undo what was already done.
 */
#include "support/PrivateBus.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

namespace testbus {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

// No <servicedir> and no <standard_*_servicedirs/>: the bus starts nothing.
std::string WriteConfiguration(const std::string& strFolder) {
    const std::string strFile = strFolder + "/bus.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon is told to read it.
    std::ofstream(strFile)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" << strFolder << "/bus</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    return strFile;
}

}  // namespace

std::unique_ptr<PrivateBus> PrivateBus::Start(std::string& strError) {
    std::unique_ptr<PrivateBus> bus(new PrivateBus());
    // In /tmp, not the test's folder: a socket's path has at most 107 bytes.
    char szFolder[] = "/tmp/qortravel-bus-XXXXXX";
    // mkdtemp replaces the X characters in place, so szFolder holds the real name afterwards, and
    // the folder is open to this user alone.
    if (!mkdtemp(szFolder)) {
        strError = "no folder for the private bus";
        return nullptr;
    }
    bus->m_strFolder = szFolder;
    bus->m_pDaemon = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--config-file=" + WriteConfiguration(bus->m_strFolder), "--nofork",
                                 "--nopidfile", "--nosyslog", "--print-address=1"},
        BaseEnvironment());
    ChildProcess& daemon = *bus->m_pDaemon;
    if (!daemon.Started()) {
        strError = daemon.Problem() + " (is dbus-daemon installed?)";
        return nullptr;
    }
    // The address is complete once its newline has arrived; without that wait, half an address
    // could be read.
    if (!daemon.WaitForOutput("\n", kStartTimeout)) {
        strError = std::string(daemon.Running() ? "dbus-daemon printed no address within " +
                                                      std::to_string(kStartTimeout.count() / 1000) + " s"
                                                : "dbus-daemon ended before it listened") +
                   ": " + daemon.Errors();
        return nullptr;
    }
    const std::string strOutput = daemon.Output();
    bus->m_strAddress = strOutput.substr(0, strOutput.find('\n'));

    sd_bus* pClient = nullptr;
    if (sd_bus_new(&pClient) < 0) {
        strError = "sd_bus_new failed";
        return nullptr;
    }
    bus->m_client.reset(pClient);
    sd_bus_set_address(pClient, bus->m_strAddress.c_str());
    // Makes sd_bus_start register with the daemon by the Hello call, which a message bus expects
    // before other calls.
    sd_bus_set_bus_client(pClient, 1);
    if (sd_bus_start(pClient) < 0) {
        strError = "cannot connect to the private bus at " + bus->m_strAddress;
        return nullptr;
    }
    return bus;
}

// The connection closes while its daemon still runs, and the folder goes last because the socket
// lies in it. The folder name is empty when Start failed before creating one.
PrivateBus::~PrivateBus() {
    m_client.reset();
    m_pDaemon.reset();
    std::error_code ignored;
    if (!m_strFolder.empty()) std::filesystem::remove_all(m_strFolder, ignored);
}

void PrivateBus::BecomeSystemBus() const { setenv("DBUS_SYSTEM_BUS_ADDRESS", m_strAddress.c_str(), 1); }

bool PrivateBus::HasOwner(const std::string& strName) const {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* pReply = nullptr;
    int nResult = sd_bus_call_method(m_client.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", "NameHasOwner", &error, &pReply, "s", strName.c_str());
    sd_bus_error_free(&error);
    // sd-bus stores a D-Bus boolean in an int, so a C++ bool would be too small here.
    int bOwned = 0;
    // A failed call counts as no owner, so a wait for a name to go also succeeds when the bus no
    // longer answers.
    if (nResult < 0 || sd_bus_message_read(pReply, "b", &bOwned) < 0) bOwned = 0;
    sd_bus_message_unref(pReply);
    return bOwned != 0;
}

bool PrivateBus::WaitForOwner(const std::string& strName, bool bOwned, ChildProcess* pOwner) const {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    // The name is asked for before the deadline and the process are looked at, so a name already
    // in the wanted state succeeds at once.
    while (HasOwner(strName) != bOwned) {
        if (std::chrono::steady_clock::now() >= deadline || (pOwner && !pOwner->Running())) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string NoBusAddress() { return "unix:path=/nonexistent/qortravel-no-bus"; }

}  // namespace testbus
