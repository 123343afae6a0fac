// Long generated traces of a class of 30 (TraceGenerator.h, README.md beside
// it) replayed through the platform layer, the JNI entry point and the native
// roll-call path at every timeout level: how often members who stayed are
// warned of, and how soon after their last near report members who walked
// away are, with the warning at the timeout and with confirmed warnings of
// several confirmation times. Counts and delays are on the stepped clock, so
// the goals are asserted; the table is printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "beacon_traces/GeneratedReplay.h"
#include "core/Configuration.h"
#include "rollcall/RollCallTestSupport.h"
#include "support/TestJvm.h"

namespace tracetest {
namespace {

constexpr uint64_t kSeed = 20270102;
// At most this many false warnings an hour, with the shipped settings.
constexpr double kFalsePerHourGoal = 1.0;
// A departure is warned of within the level plus the confirmation plus this.
constexpr double kDelayMarginGoal = 2.0;
constexpr int kSweep[] = {10, 15, 25, 30};  // confirmation times shown beside the shipped one

class GeneratedTraces : public rolltest::RollCallTest {
protected:
    void TearDown() override {
        testjvm::ExpectNoJniWarning();
        RollCallTest::TearDown();
    }
};

// The confirmation the settings file shipped with the build gives.
WarningConfirmation Shipped() {
    EXPECT_TRUE(Configuration::Share()->LoadFile(QT_SETTINGS_FILE));
    const WarningConfirmation shipped = WarningConfirmation::FromSettings();
    EXPECT_TRUE(shipped.IsConfirming());
    return shipped;
}

// With the warning at the timeout first, then the shipped confirmation, then the sweep.
std::vector<WarningConfirmation> Judges() {
    std::vector<WarningConfirmation> vecJudges = {{false, 0}, Shipped()};
    for (int nSeconds : kSweep) vecJudges.push_back({true, nSeconds});
    return vecJudges;
}

// What one judge made of one replay.
struct Figures {
    double dFalsePerHour = 0;
    int nDepartures = 0;
    int nWarned = 0;  // departures warned of while the member was away
    double dDelayMedian = 0;
    double dDelayMost = 0;  // from the last near report to the warning
};

Figures Judge(const GeneratedTrace& trace, const std::vector<Warning>& vecWarnings) {
    Figures figures;
    std::vector<double> vecDelays;
    for (size_t i = 0; i < trace.vecMembers.size(); ++i) {
        for (const Excursion& excursion : trace.vecMembers[i].vecExcursions) {
            ++figures.nDepartures;
            auto it = std::find_if(vecWarnings.begin(), vecWarnings.end(), [&](const Warning& w) {
                return w.nMember == static_cast<int>(i) && w.dTime >= excursion.dLeave && w.dTime < excursion.dBack;
            });
            if (it == vecWarnings.end()) continue;
            ++figures.nWarned;
            vecDelays.push_back(it->dTime - it->dLastNear);
        }
    }
    const auto nFalse = std::count_if(vecWarnings.begin(), vecWarnings.end(), [&](const Warning& w) {
        return !IsAway(trace.vecMembers[static_cast<size_t>(w.nMember)], w.dTime);
    });
    figures.dFalsePerHour = static_cast<double>(nFalse) / (trace.dSeconds / 3600);
    if (!vecDelays.empty()) {
        std::sort(vecDelays.begin(), vecDelays.end());
        figures.dDelayMedian = vecDelays[vecDelays.size() / 2];
        figures.dDelayMost = vecDelays.back();
    }
    return figures;
}

std::string NameOf(const WarningConfirmation& judge, bool bShipped) {
    if (!judge.IsConfirming()) return "at the timeout";
    return "confirmed " + std::to_string(judge.GetSeconds()) + " s" + (bShipped ? " *" : "");
}

void PrintTrace(const char* pszTitle, const GeneratorSettings& settings, const GeneratedTrace& trace) {
    const Silences silences = SilencesAtPlace(trace);
    const double dHours = trace.dSeconds / 3600;
    std::printf("%s: class of %d, %.1f h, seed %llu; silences of tags at their place: over 15 s %.1f/h, "
                "over 30 s %.2f/h, longest %.1f s\n",
                pszTitle, settings.nMembers, dHours, static_cast<unsigned long long>(settings.nSeed),
                silences.nOver15 / dHours, silences.nOver30 / dHours, silences.dLongest);
    std::printf("  level  warning             false/h  departures  warned  delay median  delay most\n");
}

// Replays the trace at the level with every judge, prints a row for each and
// returns their figures in the judges' order.
std::vector<Figures> ReplayAndPrint(const GeneratedTrace& trace, int nLevel,
                                    const std::vector<WarningConfirmation>& vecJudges) {
    const JudgedWarnings judged = ReplayGenerated(trace, nLevel, vecJudges);
    std::vector<Figures> vecFigures;
    for (size_t j = 0; j < vecJudges.size(); ++j) {
        const Figures f = Judge(trace, judged[j]);
        std::printf("  %5d  %-18s  %7.2f  %10d  %6d  %10.1f s  %8.1f s\n", nLevel, NameOf(vecJudges[j], j == 1).c_str(),
                    f.dFalsePerHour, f.nDepartures, f.nWarned, f.dDelayMedian, f.dDelayMost);
        vecFigures.push_back(f);
    }
    std::fflush(stdout);
    return vecFigures;
}

void ExpectGoals(const Figures& f, int nLevel, const WarningConfirmation& judge) {
    const double dBound = nLevel + judge.GetSeconds() + kDelayMarginGoal;
    EXPECT_LE(f.dFalsePerHour, kFalsePerHourGoal) << "level " << nLevel;
    EXPECT_GT(f.nDepartures, 0);
    EXPECT_EQ(f.nWarned, f.nDepartures) << "level " << nLevel << ": every member who walked away is warned of";
    EXPECT_LE(f.dDelayMost, dBound + 1e-6) << "level " << nLevel;
}

// The trace made to show what the long recordings of a class show, with the
// confirmation off: silences of single tags beyond 15 s while the others are
// heard, about 90 false warnings an hour at level 15 and none at level 30.
TEST_F(GeneratedTraces, ConfirmedWarningsMeetTheGoalsAtEveryLevel) {
    GeneratorSettings settings;
    settings.nSeed = kSeed;
    settings.dHours = 4;
    const GeneratedTrace trace = GenerateTrace(settings);
    const std::vector<WarningConfirmation> vecJudges = Judges();
    PrintTrace("generated traces", settings, trace);
    EXPECT_GE(SilencesAtPlace(trace).nOver15 / settings.dHours, 60);
    for (int nLevel : {15, 20, 30}) {
        const std::vector<Figures> vecFigures = ReplayAndPrint(trace, nLevel, vecJudges);
        const Figures& off = vecFigures[0];
        if (nLevel == 15) {
            EXPECT_GE(off.dFalsePerHour, 60);
            EXPECT_LE(off.dFalsePerHour, 130);
        }
        // Fewer than one an hour in a class of 30: none in the twenty minutes
        // of a dozen tags the long recordings hold.
        if (nLevel == 30) {
            EXPECT_LT(off.dFalsePerHour, 1.0);
        }
        EXPECT_EQ(off.nWarned, off.nDepartures);
        EXPECT_LE(off.dDelayMost, nLevel + kDelayMarginGoal + 1e-6) << "at the timeout, level " << nLevel;
        ExpectGoals(vecFigures[1], nLevel, vecJudges[1]);
    }
}

// A harsher class than the recordings show: shadows somewhat shorter in the
// middle but spread wider and more often, so single tags go unheard for up to
// 40 s and more, with half again as many false warnings at level 15. The
// shipped confirmation still keeps to the goals there, where 15 s would not.
TEST_F(GeneratedTraces, TheShippedConfirmationHoldsOnAHarsherClass) {
    GeneratorSettings settings;
    settings.nSeed = kSeed + 1;
    settings.dHours = 2;
    settings.dShadowMedianSeconds = 9.5;
    settings.dShadowSpread = 0.35;
    settings.dHeardMeanSeconds = 42;
    const GeneratedTrace trace = GenerateTrace(settings);
    const std::vector<WarningConfirmation> vecJudges = Judges();
    PrintTrace("harsher generated traces", settings, trace);
    EXPECT_GT(SilencesAtPlace(trace).dLongest, 36);
    for (int nLevel : {15, 20}) ExpectGoals(ReplayAndPrint(trace, nLevel, vecJudges)[1], nLevel, vecJudges[1]);
}

}  // namespace
}  // namespace tracetest
