/*
 * Writes a generated trace to CSV, replays it on a stepped clock through the Java platform classes
 * and several roll-call models, and returns the moments at which each model's warnings began.
 * CacheClass stores a class list built from the trace's own beacons, so that MakeModels can load
 * it and the reports find their members. ReplayGenerated then steps the native clock, the Java
 * clock and the event pump once a frame. At every refresh it takes the platform's deliveries into
 * NearTimes, refreshes the models and looks for new warnings, in that order.
 */
#include "beacon_traces/GeneratedReplay.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <map>
#include <memory>

#include "beacon_traces/ReplayPath.h"
#include "core/JsonUtil.h"
#include "core/Utils.h"
#include "net/CacheKeys.h"
#include "rollcall/RollCallTestSupport.h"
#include "support/TestJvm.h"

namespace tracetest {
namespace {

constexpr double kFrame = 0.1;
constexpr int kFramesPerRefresh = 5;  // the screen's 0.5-second refresh
// CacheClass builds its cache keys from this number and MakeModels loads the group by it, so both
// must use the same one.
constexpr int kClass = 17;
constexpr const char* kFlowControl = "com/vek/qortravel/desktop/FlowControl";

std::string TracePath() { return testjvm::TempDir() + "/generated.csv"; }

// The platform side's stepped beacon clock and the reports it handed over,
// through FlowControl, whose deliveries carry the stepped time. The methods
// are looked up once: they are called every frame of hours.
class PlatformSide {
public:
    PlatformSide() {
        JNIEnv* pEnv = testjvm::Env();
        testjvm::LocalFrame frame;
        // A global reference, because the local one ends with the frame and the class is used
        // until the destructor.
        m_class = static_cast<jclass>(pEnv->NewGlobalRef(pEnv->FindClass(kFlowControl)));
        m_advance = pEnv->GetStaticMethodID(m_class, "advanceBeaconClock", "(D)Z");
        m_take = pEnv->GetStaticMethodID(m_class, "takeBeaconDeliveries", "()Ljava/lang/String;");
        testjvm::CallVoid(kFlowControl, "useSteppedBeaconClock", "(D)V", 0.0);
        Take();  // whatever an earlier replay left
    }
    ~PlatformSide() {
        // Resets the Java side while the class reference is still held. In ReplayGenerated this
        // object is declared before the models, so it outlives them.
        testjvm::CallVoid(kFlowControl, "reset", "()V");
        testjvm::Env()->DeleteGlobalRef(m_class);
    }
    PlatformSide(const PlatformSide&) = delete;
    PlatformSide& operator=(const PlatformSide&) = delete;

    void AdvanceTo(double dSeconds) {
        testjvm::Env()->CallStaticBooleanMethod(m_class, m_advance, dSeconds);
        testjvm::detail::Threw("advanceBeaconClock");
    }
    // [{"t","uuid","dist"}] since the last call.
    std::string Take() {
        JNIEnv* pEnv = testjvm::Env();
        testjvm::LocalFrame frame;
        auto jText = static_cast<jstring>(pEnv->CallStaticObjectMethod(m_class, m_take));
        testjvm::detail::Threw("takeBeaconDeliveries");
        return testjvm::Chars(pEnv, jText);
    }

private:
    jclass m_class = nullptr;
    jmethodID m_advance = nullptr;
    jmethodID m_take = nullptr;
};

// Member i gets the id i + 1, which NoteNewWarnings turns back into the index.
void CacheClass(const GeneratedTrace& trace) {
    std::vector<rolltest::Tourist> vecTourists;
    std::vector<rolltest::Student> vecStudents;
    for (size_t i = 0; i < trace.vecMembers.size(); ++i) {
        const std::string strId = std::to_string(i + 1);
        const std::string& strBeacon = trace.vecMembers[i].strBeacon;
        // Splits at the first and the last colon: in "trace:1:7" they are at 5 and 7, which gives
        // "trace", "1" and "7".
        const size_t nFirst = strBeacon.find(':'), nSecond = strBeacon.rfind(':');
        vecTourists.push_back({strId, Json::Value(0), "member " + strId});
        vecStudents.push_back({strId, strBeacon.substr(0, nFirst), strBeacon.substr(nFirst + 1, nSecond - nFirst - 1),
                               strBeacon.substr(nSecond + 1)});
    }
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey(int2str(kClass).c_str()).c_str(),
                                       rolltest::TouristReply(vecTourists));
    sqliteDB::Share()->setStringForKey(GetStuByClassKey(int2str(kClass).c_str()).c_str(),
                                       rolltest::StudentReply(vecStudents));
}

// The last near report of each member, from the platform's deliveries.
class NearTimes {
public:
    // -1 stands for a member with no near report yet and ends up as such in Warning::dLastNear.
    explicit NearTimes(const GeneratedTrace& trace) : m_vecLast(trace.vecMembers.size(), -1) {
        for (size_t i = 0; i < trace.vecMembers.size(); ++i) m_mapIndex[trace.vecMembers[i].strBeacon] = i;
    }
    void Note(const std::string& strDeliveries) {
        Json::Value root;
        // Text that does not parse to an array leaves the times as they were.
        if (!JsonUtil::ParseText(strDeliveries.c_str(), root) || !root.isArray()) return;
        for (const Json::Value& delivery : root) {
            // A delivery without a distance gets -1 and is dropped below, as are beacons outside
            // the trace.
            const int nDist = JsonUtil::GetInt(delivery, "dist", -1);
            auto it = m_mapIndex.find(JsonUtil::GetString(delivery, "uuid"));
            if (it == m_mapIndex.end() || (nDist != 0 && nDist != 1)) continue;
            // Deliveries are taken in array order, so the last near one of a member stays.
            m_vecLast[it->second] = delivery["t"].asDouble();
        }
    }
    double Of(size_t nMember) const { return m_vecLast[nMember]; }

private:
    std::map<std::string, size_t> m_mapIndex;
    std::vector<double> m_vecLast;
};

// The roll-call models, one per judge, loaded with the class as the screen
// loads it. Every model hears the others' replies too (they are
// notifications); they all read the same class, so that only repeats work.
// Bluetooth is taken as ready without asking the platform each time: every
// model opens scanning once, all but the last on no trace at all, and the
// last one's opening starts the one replay that all of them hear.
std::vector<std::unique_ptr<RollCallModel>> MakeModels(rolltest::RecordingOwner& owner, const std::string& strTrace,
                                                       const std::vector<WarningConfirmation>& vecJudges) {
    constexpr int kBluetoothReady = 5;
    // The hook does nothing during the set-up, as the state is handed to CheckBLE directly, and is
    // cleared again before returning.
    RollCallModel::SetBleCheckHook([] {});
    std::vector<std::unique_ptr<RollCallModel>> vecModels;
    for (const WarningConfirmation& judge : vecJudges) {
        vecModels.push_back(std::make_unique<RollCallModel>(&owner, false));
        // The judges are the only difference between the models. There must be at least one, since
        // back() is called on the list below.
        vecModels.back()->SetWarningConfirmation(judge);
        vecModels.back()->SetGroupID(kClass, "generated");
    }
    WriteScannerSettings("", "");
    // Written as j + 1 < size so that the last model is left out without subtracting from an
    // unsigned size.
    for (size_t j = 0; j + 1 < vecModels.size(); ++j) vecModels[j]->CheckBLE(kBluetoothReady);
    // The settings are read when scanning opens, so the trace has to be in the file before the
    // last model's turn and not earlier.
    WriteScannerSettings(strTrace, "");
    vecModels.back()->CheckBLE(kBluetoothReady);
    RollCallModel::SetBleCheckHook(nullptr);
    return vecModels;
}

// Records a warning only when blin goes from zero to positive: values of 0, 1, 1, 0, 1 at
// successive refreshes make two warnings. vecWarned goes by position in the client list, so that
// list must keep its order during a replay, while the warning itself carries the member's index.
void NoteNewWarnings(const std::vector<std::unique_ptr<RollCallModel>>& vecModels, const NearTimes& nearTimes,
                     double dTime, std::vector<std::vector<bool>>& vecWarned, JudgedWarnings& judged) {
    for (size_t j = 0; j < vecModels.size(); ++j) {
        const RollCallClientList& clients = vecModels[j]->GetClients();
        for (size_t i = 0; i < clients.size(); ++i) {
            const bool bWarns = clients[i]->blin > 0;
            if (bWarns && !vecWarned[j][i]) {
                const size_t nMember = static_cast<size_t>(clients[i]->m_nId - 1);
                judged[j].push_back({static_cast<int>(nMember), dTime, nearTimes.Of(nMember)});
            }
            vecWarned[j][i] = bWarns;
        }
    }
}

}  // namespace

JudgedWarnings ReplayGenerated(const GeneratedTrace& trace, int nLevel, const std::vector<WarningConfirmation>& vecJudges) {
    StartJvm();
    // Written without a lead-in, so times in the trace are times on the replay clock. The file
    // must be complete before MakeModels opens the scanner on it.
    WriteTraceCsv(trace, 0, TracePath());

    rolltest::ResetRollCallSingletons();
    engine::Clock::setManual(rolltest::kStartTime);
    Network::Create();
    g_bOnlineMode = false;
    ObjCalls_Init();
    CCObjCalls::Share();
    CacheClass(trace);
    // Sets the stepped clock to 0 before any model opens scanning.
    PlatformSide platform;
    rolltest::RecordingOwner owner;
    std::vector<std::unique_ptr<RollCallModel>> vecModels = MakeModels(owner, TracePath(), vecJudges);
    EXPECT_TRUE(TimeoutLevel::Set(nLevel));
    EXPECT_TRUE(owner.m_vecAlerts.empty());

    NearTimes nearTimes(trace);
    JudgedWarnings judged(vecJudges.size());
    std::vector<std::vector<bool>> vecWarned(vecJudges.size(), std::vector<bool>(trace.vecMembers.size(), false));
    // The cast cuts off a part frame and the extra one makes up for it: 3600 s gives 36001, so the
    // last frame is at 3600.1 s.
    const long nFrames = static_cast<long>(trace.dSeconds / kFrame) + 1;
    for (long nFrame = 0; nFrame <= nFrames; ++nFrame) {
        // Multiplied from the frame number rather than summed, so rounding errors do not build up
        // over hours.
        const double dTime = static_cast<double>(nFrame) * kFrame;
        engine::Clock::setManual(rolltest::kStartTime + dTime);
        platform.AdvanceTo(dTime);
        CCObjCalls::EventUpdate(static_cast<float>(kFrame));
        // Deliveries wait on the platform side between refreshes, which fall on frames 5, 10 and
        // so on. Warning times are therefore multiples of 0.5 s.
        if (nFrame == 0 || nFrame % kFramesPerRefresh != 0) continue;
        // Noted before the models refresh, so a warning raised now is paired with the near reports
        // up to this frame.
        nearTimes.Note(platform.Take());
        for (const auto& pModel : vecModels) pModel->ReflashUpdate(kFrame * kFramesPerRefresh);
        NoteNewWarnings(vecModels, nearTimes, dTime, vecWarned, judged);
    }
    // Scanning that had stopped early would make the missing reports look like departures.
    for (const auto& pModel : vecModels) EXPECT_TRUE(pModel->IsScanning());
    vecModels.clear();  // closes the scanner
    return judged;
}

}  // namespace tracetest
