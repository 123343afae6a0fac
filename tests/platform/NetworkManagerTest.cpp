// The network check with NetworkManager's word: python-dbusmock's
// networkmanager template on a private bus of the test's own. The API host
// is a listener of this test on the machine's own address off loopback, so
// the TCP probe alone would always say "reachable": a 2 can only come from
// NetworkManager.

#include "platform/PlatformJvm.h"
#include "support/ServiceMocks.h"
#include "support/TestJvm.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

using platformtest::kMain;
using platformtest::PlatformJvm;
using testbus::NetworkManagerMock;

namespace {

// NMState and NMConnectivityState values.
constexpr uint32_t kAsleep = 10, kDisconnected = 20, kConnecting = 40, kConnectedLocal = 50, kConnectedGlobal = 70;
constexpr uint32_t kNone = 1, kLimited = 3, kFull = 4;

// The first IPv4 address of an interface that is up and not loopback; empty when there is none.
std::string OwnAddress() {
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0) return "";
    std::string strAddress;
    for (ifaddrs* p = pList; p && strAddress.empty(); p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET || (p->ifa_flags & IFF_LOOPBACK) ||
            !(p->ifa_flags & IFF_UP)) {
            continue;
        }
        char szText[INET_ADDRSTRLEN];
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr, szText, sizeof szText);
        strAddress = szText;
    }
    freeifaddrs(pList);
    return strAddress;
}

// A listener the kernel completes connections for while it is open.
class Listener {
public:
    explicit Listener(const std::string& strAddress) : m_strAddress(strAddress) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, strAddress.c_str(), &address.sin_addr);
        bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_fd, 16);
        socklen_t nLength = sizeof(address);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &nLength);
        m_nPort = ntohs(address.sin_port);
    }
    ~Listener() { close(m_fd); }
    std::string Url() const { return "http://" + m_strAddress + ":" + std::to_string(m_nPort) + "/api/api2/"; }

private:
    std::string m_strAddress;
    int m_fd = -1;
    int m_nPort = 0;
};

class NetworkCheck : public ::testing::Test {
protected:
    void SetUp() override {
        jvm = &PlatformJvm::Get();
        strOwn = OwnAddress();
        if (strOwn.empty()) GTEST_SKIP() << "this machine has no address off loopback to reach";
        std::string strError;
        ASSERT_TRUE(networkManager.Start(strError)) << strError;
    }
    void TearDown() override {
        networkManager.Stop();
        testjvm::ExpectNoJniWarning();
    }

    int Status(const std::string& strApi) {
        jvm->WriteSettings(strApi, R"("reachability_timeout_ms": 1000)");
        return jvm->CallInt(kMain, "callGetInternetStatus");
    }

    PlatformJvm* jvm = nullptr;
    std::string strOwn;
    testbus::MockedService<NetworkManagerMock> networkManager;
};

TEST_F(NetworkCheck, NoNetworkAtAllIsNotReachableAndEveryOtherStateAsksTheHost) {
    Listener api(strOwn);
    struct Case {
        uint32_t nState, nConnectivity;
        int nExpected;
    };
    const Case cases[] = {
        {kConnectedGlobal, kFull, 1}, {kDisconnected, kNone, 2}, {kAsleep, kNone, 2},
        {kConnectedLocal, kLimited, 1}, {kConnectedGlobal, kNone, 1}, {kConnecting, kNone, 1},
    };
    for (const Case& one : cases) {
        ASSERT_TRUE(networkManager->SetState(one.nState));
        ASSERT_TRUE(networkManager->SetConnectivity(one.nConnectivity));
        EXPECT_EQ(Status(api.Url()), one.nExpected) << "State " << one.nState << ", Connectivity " << one.nConnectivity;
    }
}

TEST_F(NetworkCheck, AnApiHostOnLoopbackIsAskedWhateverNetworkManagerSays) {
    Listener api("127.0.0.1");
    ASSERT_TRUE(networkManager->SetState(kDisconnected));
    EXPECT_EQ(Status(api.Url()), 1);
}

TEST_F(NetworkCheck, NetworkManagerGoingAwayMidRunLeavesTheProbe) {
    Listener api(strOwn);
    ASSERT_TRUE(networkManager->SetState(kDisconnected));
    EXPECT_EQ(Status(api.Url()), 2);
    ASSERT_TRUE(networkManager->StopService());
    EXPECT_EQ(Status(api.Url()), 1);
    networkManager.bus.reset();  // and the whole bus with it
    EXPECT_EQ(Status(api.Url()), 1);
}

}  // namespace
