/*
 * Replays recorded beacon readings through the Java scanner and a roll-call model, and tells for
 * each recording how much of its time the member was shown as present. Recordings() loads the
 * compressed files once and adds weakened copies. Each recording then becomes one member of a
 * class, and all of them play at the same time from one trace file. ReplayAll can be called
 * repeatedly with other classifier settings and levels, since it resets the singletons and starts
 * the clock from zero each time.
 */
#include "beacon_traces/TraceReplay.h"

#include "beacon_traces/ReplayPath.h"

#include <gtest/gtest.h>
#include <jni.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

#include "core/Utils.h"
#include "net/CacheKeys.h"
#include "rollcall/RollCallTestSupport.h"
#include "support/TestJvm.h"

namespace tracetest {
namespace {

// Longer than the highest level, so the roll call's start-up grace (a member
// heard within a level of the loading counts as present) is over before any
// recording starts.
constexpr double kLeadIn = 40.0;
constexpr double kFrame = 0.1;
constexpr int kFramesPerRefresh = 5;  // the screen's 0.5-second refresh
constexpr int kClass = 16;
constexpr const char* kPairs[] = {"BB", "HB", "HH", "HP", "PB", "PP"};
constexpr const char* kScanner = "com/vek/qortravel/desktop/BeaconScanner";
constexpr const char* kSteppedClock = "com/vek/qortravel/desktop/SteppedReplayClock";

std::string TracePath() { return testjvm::TempDir() + "/body-carried.csv"; }

// ---- the recordings

std::vector<std::string> Fields(const std::string& strLine) {
    std::vector<std::string> vecFields;
    std::stringstream stream(strLine);
    // A trailing empty field is not returned: "a,b,c," gives three fields, so ReadPair skips such
    // a line.
    for (std::string strField; std::getline(stream, strField, ',');) vecFields.push_back(strField);
    return vecFields;
}

// Appends to vecOut one recording per tag in the file. A file that cannot be opened fails the test
// but lets the other pairs load.
void ReadPair(const std::string& strPair, std::vector<Recording>& vecOut) {
    const std::string strPath = std::string(QT_TRACE_DATA) + "/pcng_" + strPair + ".csv.gz";
    gzFile file = gzopen(strPath.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open " << strPath;
        return;
    }
    // Holds positions rather than pointers, which would not survive the growth of vecOut.
    std::map<std::string, size_t> mapIndex;
    char szLine[256];
    bool bHeader = true;
    while (gzgets(file, szLine, sizeof(szLine))) {
        std::string strLine(szLine);
        while (!strLine.empty() && (strLine.back() == '\n' || strLine.back() == '\r')) strLine.pop_back();
        if (std::exchange(bHeader, false)) continue;  // tag,label,t,rssi
        const std::vector<std::string> vecFields = Fields(strLine);
        if (vecFields.size() != 4) continue;
        // The size is the position a new recording will get. For a known tag emplace changes
        // nothing and returns the earlier position, so rows of several tags may be mixed.
        auto [it, bNew] = mapIndex.emplace(vecFields[0], vecOut.size());
        if (bNew) {
            Recording recording;
            recording.strTag = vecFields[0];
            recording.strPair = strPair;
            // Taken from the tag's first row only. Text that is not a number throws here, as it
            // does in the readings below.
            recording.nCentimetres = std::stoi(vecFields[1]);
            vecOut.push_back(std::move(recording));
        }
        vecOut[it->second].vecReadings.emplace_back(std::stod(vecFields[2]), std::stoi(vecFields[3]));
    }
    gzclose(file);
}

// "HH-G-120cm" as a beacon of the roll call: uuid "pcng", major "HH-G", minor "120cm".
std::string Major(const Recording& recording) { return recording.strTag.substr(0, recording.strTag.rfind('-')); }
// A weakened copy has one more part in its tag, so its minor is the part ending in "dB" and the
// distance moves into the major. That keeps its beacon apart from the original's.
std::string Minor(const Recording& recording) { return recording.strTag.substr(recording.strTag.rfind('-') + 1); }
std::string BeaconId(const Recording& recording) { return "pcng:" + Major(recording) + ":" + Minor(recording); }

// All recordings as one trace in the scanner's format, in time order.
void WriteTrace(const std::vector<Recording>& vecRecordings) {
    std::vector<std::tuple<double, size_t, int>> vecAll;
    for (size_t i = 0; i < vecRecordings.size(); ++i)
        for (const auto& [dTime, nRssi] : vecRecordings[i].vecReadings) vecAll.emplace_back(kLeadIn + dTime, i, nRssi);
    // Compares times only; readings at the same time stay in the order of the recordings.
    std::stable_sort(vecAll.begin(), vecAll.end(),
                     [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    std::ofstream file(TracePath(), std::ios::trunc);
    file << "t,beacon,rssi\n";
    char szTime[32];
    for (const auto& [dTime, nIndex, nRssi] : vecAll) {
        // Fixed to milliseconds, because a stream's default six digits would turn 1234.567 into
        // 1234.57.
        std::snprintf(szTime, sizeof(szTime), "%.3f", dTime);
        file << szTime << ',' << BeaconId(vecRecordings[nIndex]) << ',' << nRssi << '\n';
    }
}

// ---- the replay clock

// The scanner's replay clock for one replay: stepped by the test, the system's again afterwards.
class SteppedClock {
public:
    SteppedClock() {
        JNIEnv* pEnv = testjvm::Env();
        testjvm::LocalFrame frame;
        jclass cls = pEnv->FindClass(kSteppedClock);
        jobject clock = pEnv->NewObject(cls, pEnv->GetMethodID(cls, "<init>", "(D)V"), 0.0);
        testjvm::detail::Threw("SteppedReplayClock");
        m_advance = pEnv->GetMethodID(cls, "advanceTo", "(D)V");
        // The object has to outlive the local frame. Holding it also keeps its class loaded, and
        // with it the method id.
        m_clock = pEnv->NewGlobalRef(clock);
        Use(m_clock);
    }
    ~SteppedClock() {
        // The scanner is taken off this clock before the reference to it is given up.
        Use(nullptr);
        testjvm::Env()->DeleteGlobalRef(m_clock);
    }
    SteppedClock(const SteppedClock&) = delete;
    SteppedClock& operator=(const SteppedClock&) = delete;

    void AdvanceTo(double dSeconds) {
        JNIEnv* pEnv = testjvm::Env();
        pEnv->CallVoidMethod(m_clock, m_advance, dSeconds);
        testjvm::detail::Threw("advanceTo");
    }

private:
    static void Use(jobject clock) {
        testjvm::CallVoid(kScanner, "useClock", "(Lcom/vek/qortravel/desktop/ReplayClock;)V", clock);
    }

    jobject m_clock = nullptr;
    jmethodID m_advance = nullptr;
};

// ---- the roll call

void CacheClass(const std::vector<Recording>& vecRecordings) {
    // Ids are positions plus one, which ReplayAll relies on when it looks clients up. The uuid,
    // major and minor are the same parts BeaconId writes into the trace, so the reports match the
    // members.
    std::vector<rolltest::Tourist> vecTourists;
    std::vector<rolltest::Student> vecStudents;
    for (size_t i = 0; i < vecRecordings.size(); ++i) {
        const std::string strId = std::to_string(i + 1);
        vecTourists.push_back({strId, Json::Value(0), vecRecordings[i].strTag});
        vecStudents.push_back({strId, "pcng", Major(vecRecordings[i]), Minor(vecRecordings[i])});
    }
    sqliteDB::Share()->setStringForKey(GetTouristByClassKey(int2str(kClass).c_str()).c_str(),
                                       rolltest::TouristReply(vecTourists));
    sqliteDB::Share()->setStringForKey(GetStuByClassKey(int2str(kClass).c_str()).c_str(),
                                       rolltest::StudentReply(vecStudents));
}

struct Span {
    // Both times are on the replay clock, with the lead-in included.
    double dFirst;
    double dLast;
    int nFrames = 0;
    int nPresent = 0;
    int nChanges = 0;
    // The state at the frame before, kept up outside the span too, so a loss on the span's very
    // first frame is counted.
    bool bWasPresent = false;
};

}  // namespace

const std::vector<Recording>& Recordings() {
    // Built once and kept until the program ends, so the pointers in Shown stay valid between
    // replays.
    static const std::vector<Recording> s_vecRecordings = [] {
        std::vector<Recording> vecRecordings;
        for (const char* pszPair : kPairs) ReadPair(pszPair, vecRecordings);
        // Fixed before the loop appends to the list. The copies are at 500 cm as well, so a loop
        // to the current size would copy the copies without end.
        const size_t nRecorded = vecRecordings.size();
        for (size_t i = 0; i < nRecorded; ++i) {
            if (vecRecordings[i].nCentimetres != 500) continue;
            // A full copy, as a reference into the list could be left dangling by push_back.
            Recording weaker = vecRecordings[i];
            weaker.strTag += "-" + std::to_string(kWeakerDb) + "dB";
            weaker.nWeakerDb = kWeakerDb;
            for (auto& reading : weaker.vecReadings) reading.second -= kWeakerDb;
            vecRecordings.push_back(std::move(weaker));
        }
        return vecRecordings;
    }();
    return s_vecRecordings;
}

std::vector<Shown> ReplayAll(const std::string& strClassifierSettings, int nLevel) {
    const std::vector<Recording>& vecRecordings = Recordings();
    StartJvm();
    // The trace is the same for every replay, so one writing serves them all; only the settings
    // differ.
    static const bool s_bTraceWritten = (WriteTrace(vecRecordings), true);
    (void)s_bTraceWritten;
    // Has to be written before the model loads, since that is what leads to the scanner being
    // opened and the file read.
    WriteScannerSettings(TracePath(), strClassifierSettings);

    // Every replay from the start: the bridge keeps the time of its next
    // summary, and the clock goes back for each one.
    rolltest::ResetRollCallSingletons();
    engine::Clock::setManual(rolltest::kStartTime);
    // Loaded offline from the client's cache; the student list asks the
    // platform for the Bluetooth state, whose answer opens the scanner.
    Network::Create();
    g_bOnlineMode = false;
    ObjCalls_Init();
    CCObjCalls::Share();  // the roll-call screen's pump, which the Bluetooth state's answer needs
    CacheClass(vecRecordings);
    // Put in place before the model exists, so the scanner opens on the stepped clock. Being
    // declared earlier, it and the owner also outlive the model.
    SteppedClock clock;
    rolltest::RecordingOwner owner;
    auto pModel = std::make_unique<RollCallModel>(&owner, true);
    EXPECT_TRUE(TimeoutLevel::Set(nLevel));
    pModel->SetGroupID(kClass, "body-carried");
    EXPECT_TRUE(owner.m_vecAlerts.empty());
    // A recording missing from the list would have no client to look up in the loop below.
    EXPECT_EQ(pModel->GetClientCount(), static_cast<int>(vecRecordings.size()));

    std::vector<Span> vecSpans;
    double dEnd = 0;
    for (const Recording& recording : vecRecordings) {
        // ReadPair creates a recording together with its first reading, so none is empty. Taking
        // first and last as the span relies on the readings being in time order.
        vecSpans.push_back({kLeadIn + recording.vecReadings.front().first, kLeadIn + recording.vecReadings.back().first});
        dEnd = std::max(dEnd, vecSpans.back().dLast);
    }
    // Runs a little past the last reading: an end at 100.25 s gives 1004, so the last frame is at
    // 100.4 s.
    const int nFrames = static_cast<int>(dEnd / kFrame) + 2;
    for (int nFrame = 0; nFrame <= nFrames; ++nFrame) {
        const double dTime = nFrame * kFrame;
        // Both clocks move to the frame's time before the pump runs, so the reports and the native
        // code that handles them agree on the time.
        engine::Clock::setManual(rolltest::kStartTime + dTime);
        clock.AdvanceTo(dTime);
        CCObjCalls::EventUpdate(static_cast<float>(kFrame));
        if (nFrame > 0 && nFrame % kFramesPerRefresh == 0) pModel->ReflashUpdate(kFrame * kFramesPerRefresh);
        for (size_t i = 0; i < vecSpans.size(); ++i) {
            Span& span = vecSpans[i];
            // Looked at in every frame, though the model refreshes only at every fifth, so the
            // counts are in steps of 0.1 s.
            const bool bPresent = pModel->GetClientById(static_cast<int>(i + 1))->m_nState == ROLLCALL_STATE_PRESENT;
            if (dTime >= span.dFirst && dTime <= span.dLast) {
                ++span.nFrames;
                span.nPresent += bPresent ? 1 : 0;
                // Counts only losses: present, absent, present, absent makes two changes.
                if (span.bWasPresent && !bPresent) ++span.nChanges;
            }
            span.bWasPresent = bPresent;
        }
    }
    EXPECT_TRUE(pModel->IsScanning());
    // Done while the stepped clock is still in use.
    pModel.reset();  // closes the scanner

    std::vector<Shown> vecShown;
    for (size_t i = 0; i < vecRecordings.size(); ++i) {
        const Span& span = vecSpans[i];
        // 300 present frames out of 400 give 0.75; a span that no frame fell into gives 0 instead
        // of a division by zero.
        vecShown.push_back({&vecRecordings[i], span.nFrames ? double(span.nPresent) / span.nFrames : 0, span.nChanges});
    }
    return vecShown;
}

// Groups by weakening first and then by distance, which is also the map's order. The result points
// into vecShown, so the caller must keep that vector alive and unchanged while using it.
std::map<std::pair<int, int>, std::vector<const Shown*>> ByDistance(const std::vector<Shown>& vecShown) {
    std::map<std::pair<int, int>, std::vector<const Shown*>> mapOut;
    for (const Shown& shown : vecShown)
        mapOut[{shown.pRecording->nWeakerDb, shown.pRecording->nCentimetres}].push_back(&shown);
    return mapOut;
}

}  // namespace tracetest
