// The body-carried recordings replayed through the platform layer, the JNI
// entry point and the native roll-call path (tests/beacon_traces/TraceReplay.h),
// with the platform layer's default classifier settings and, for comparison,
// with every reading classified by itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "beacon_traces/TraceReplay.h"
#include "rollcall/RollCallTestSupport.h"
#include "support/TestJvm.h"

namespace tracetest {
namespace {

// Each reading classified by itself, with the same distance model: what the
// platform layer did before it smoothed.
constexpr const char* kSingleReading = "\"beacon_window_seconds\": 0, \"beacon_hysteresis_db\": 0";

class BeaconTraces : public rolltest::RollCallTest {
protected:
    void TearDown() override {
        testjvm::ExpectNoJniWarning();
        RollCallTest::TearDown();
    }
};

bool IsWithinTwoMetres(const Recording& recording) {
    return recording.nWeakerDb == 0 && recording.nCentimetres <= 200;
}

void ExpectHeldPresent(const std::vector<Shown>& vecShown, int nLevel) {
    for (const Shown& shown : vecShown) {
        if (!IsWithinTwoMetres(*shown.pRecording)) continue;
        EXPECT_GE(shown.dPresent, 0.95) << shown.pRecording->strTag << " at level " << nLevel;
        EXPECT_LE(shown.nChanges, 1) << shown.pRecording->strTag << " at level " << nLevel;
    }
}

// The share of time the far-away tags were shown present, at most.
double MostPresentFarAway(const std::vector<Shown>& vecShown) {
    double dMost = 0;
    for (const Shown& shown : vecShown)
        if (shown.pRecording->nWeakerDb > 0) dMost = std::max(dMost, shown.dPresent);
    return dMost;
}

// Per distance: devices, present share (mean and lowest), present-to-absent changes (all and most per device).
void PrintFigures(const std::string& strTitle, const std::vector<Shown>& vecShown) {
    std::printf("%s\n  distance          devices  present mean  present min  changes total  changes max\n",
                strTitle.c_str());
    for (const auto& [key, vecAt] : ByDistance(vecShown)) {
        double dSum = 0, dMin = 1;
        int nTotal = 0, nMost = 0;
        for (const Shown* pShown : vecAt) {
            dSum += pShown->dPresent;
            dMin = std::min(dMin, pShown->dPresent);
            nTotal += pShown->nChanges;
            nMost = std::max(nMost, pShown->nChanges);
        }
        const std::string strWeaker = key.first ? " -" + std::to_string(key.first) + " dB" : "";
        std::printf("  %5d cm%-8s  %7zu  %11.1f%%  %10.1f%%  %13d  %11d\n", key.second, strWeaker.c_str(),
                    vecAt.size(), 100 * dSum / vecAt.size(), 100 * dMin, nTotal, nMost);
    }
    std::fflush(stdout);
}

// The default settings at the level every roll call starts with: each device
// within 2 m, however it was carried, is held present from its first report,
// and tags far away are not, though they are still heard.
TEST_F(BeaconTraces, DefaultsHoldEveryDeviceWithinTwoMetresAndNotTagsFarAway) {
    const std::vector<Shown> vecShown = ReplayAll("", 15);
    ExpectHeldPresent(vecShown, 15);
    EXPECT_LE(MostPresentFarAway(vecShown), 0.6);
}

// The figures at every level, and beside them those of single readings: the
// same distance model without smoothing or hysteresis calls far-away tags
// near whenever one reading is strong.
TEST_F(BeaconTraces, FiguresAtEveryLevelAgainstSingleReadings) {
    for (int nLevel : {15, 20, 30}) {
        const std::vector<Shown> vecClassified = ReplayAll("", nLevel);
        const std::vector<Shown> vecSingle = ReplayAll(kSingleReading, nLevel);
        PrintFigures("classified, level " + std::to_string(nLevel), vecClassified);
        PrintFigures("single readings, level " + std::to_string(nLevel), vecSingle);
        ExpectHeldPresent(vecClassified, nLevel);
        EXPECT_LT(MostPresentFarAway(vecClassified), MostPresentFarAway(vecSingle)) << "level " << nLevel;
    }
}

// The trade-off behind the default presence radius, run by hand
// (--gtest_also_run_disabled_tests): per radius, the devices within 2 m that
// miss 95 % present or change more than once, and how present the 5 m devices are.
TEST_F(BeaconTraces, DISABLED_TradeOffAcrossPresenceRadii) {
    for (const char* pszClassifier : {"", kSingleReading}) {
        std::printf("%s\n  radius  threshold  2 m misses  lowest 2 m  5 m mean  5 m max  far away max\n",
                    *pszClassifier ? "single readings" : "classified");
        for (double dRadius : {2.0, 3.0, 3.5, 4.0, 4.5, 4.7, 5.0, 6.0}) {
            std::string strSettings = "\"beacon_presence_radius_m\": " + std::to_string(dRadius);
            if (*pszClassifier) strSettings += std::string(", ") + pszClassifier;
            const std::vector<Shown> vecShown = ReplayAll(strSettings, 15);
            int nMisses = 0, nFive = 0;
            double dLowest = 1, dFiveSum = 0, dFiveMost = 0;
            for (const Shown& shown : vecShown) {
                if (IsWithinTwoMetres(*shown.pRecording)) {
                    nMisses += (shown.dPresent < 0.95 || shown.nChanges > 1) ? 1 : 0;
                    dLowest = std::min(dLowest, shown.dPresent);
                } else if (shown.pRecording->nWeakerDb == 0 && shown.pRecording->nCentimetres == 500) {
                    ++nFive;
                    dFiveSum += shown.dPresent;
                    dFiveMost = std::max(dFiveMost, shown.dPresent);
                }
            }
            // The signal the default model expects at that radius.
            const double dThreshold = -78 - 30 * std::log10(dRadius);
            std::printf("  %4.1f m  %5.1f dBm  %10d  %9.1f%%  %7.1f%%  %6.1f%%  %11.1f%%\n", dRadius, dThreshold,
                        nMisses, 100 * dLowest, 100 * dFiveSum / nFive, 100 * dFiveMost,
                        100 * MostPresentFarAway(vecShown));
            std::fflush(stdout);
        }
    }
}

}  // namespace
}  // namespace tracetest
