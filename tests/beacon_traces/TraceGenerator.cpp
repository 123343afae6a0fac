/*
 * Turns a seed and settings into a time-ordered list of beacon readings, writes such a list as CSV
 * and measures the gaps in it. One Draws runs through all the members in turn, so the number and
 * order of draws are part of the result: a draw added or moved changes everything after it. For
 * each member the excursions are planned first, then reading times are stepped through and each
 * reading is kept or dropped. The excursions stay with the member, so that the functions at the
 * end can tell absence from silence.
 */
#include "beacon_traces/TraceGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

namespace tracetest {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kUuid = "trace";

// Draws from the engine's raw output only, so a seed means one trace everywhere.
class Draws {
public:
    explicit Draws(uint64_t nSeed) : m_engine(nSeed) {}

    // In [0, 1).
    double Uniform() { return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0); }
    double Between(double dLow, double dHigh) { return dLow + (dHigh - dLow) * Uniform(); }
    // Box-Muller; the second value of each pair is thrown away for simplicity.
    double Normal() {
        // Keeps log away from zero. Being a statement of its own, it also fixes which of the two
        // draws comes first.
        const double dU = 1.0 - Uniform();  // (0, 1]
        return std::sqrt(-2.0 * std::log(dU)) * std::cos(2.0 * kPi * Uniform());
    }
    double Exponential(double dMean) { return -dMean * std::log(1.0 - Uniform()); }
    // Normal() is as often above zero as below, so half of the values lie under dMedian.
    double LogNormal(double dMedian, double dSpread) { return dMedian * std::exp(dSpread * Normal()); }

private:
    std::mt19937_64 m_engine;
};

// The member's distance from where it stood, during an excursion.
struct Walk {
    double dSpeed;
    double dOutSeconds;  // from leaving to dFarMetres
};

// Fills vecWalks in step with the returned list: entry i of both belongs to the same excursion.
std::vector<Excursion> PlanExcursions(const GeneratorSettings& s, double dSeconds, Draws& draws,
                                      std::vector<Walk>& vecWalks) {
    std::vector<Excursion> vecOut;
    // Also keeps the division below from a rate of zero.
    if (s.dExcursionsPerMemberHour <= 0) return vecOut;
    const double dMeanGap = 3600.0 / s.dExcursionsPerMemberHour;
    for (double dAt = s.dQuietStartSeconds;;) {
        dAt += draws.Exponential(dMeanGap);
        const double dSpeed = draws.Between(s.dSpeedLow, s.dSpeedHigh);
        // With the default distances and 1 m/s this is 58 s each way, so an excursion lasts 116 s
        // plus the time spent away.
        const double dOut = (s.dFarMetres - s.dStartMetres) / dSpeed;
        const double dBack = dAt + 2 * dOut + draws.Between(s.dAwayLowSeconds, s.dAwayHighSeconds);
        // The first excursion that would end too late closes the plan; no shorter one is tried.
        if (dBack > dSeconds - s.dQuietStartSeconds) break;
        vecOut.push_back({dAt, dBack});
        vecWalks.push_back({dSpeed, dOut});
        // The next gap counts from the return, so a member's excursions never overlap and are in
        // time order.
        dAt = dBack;
    }
    return vecOut;
}

// Metres from where the member stood; a negative value: too far to be heard at all.
double DistanceAt(const GeneratorSettings& s, const std::vector<Excursion>& vecExcursions,
                  const std::vector<Walk>& vecWalks, double dTime) {
    for (size_t i = 0; i < vecExcursions.size(); ++i) {
        const Excursion& e = vecExcursions[i];
        if (dTime < e.dLeave || dTime >= e.dBack) continue;
        const Walk& walk = vecWalks[i];
        // Leaving at 1000 s at 1 m/s with 58 s each way and a return at 1216 s, the member is at
        // 12 m at 1010 s and again at 1206 s. From 1058 s until 1158 s the result is -1.
        if (dTime < e.dLeave + walk.dOutSeconds) return s.dStartMetres + walk.dSpeed * (dTime - e.dLeave);
        if (dTime >= e.dBack - walk.dOutSeconds) return s.dStartMetres + walk.dSpeed * (e.dBack - dTime);
        return -1;
    }
    return s.dStartMetres;
}

void GenerateMember(const GeneratorSettings& s, GeneratedTrace& trace, int nMember, Draws& draws) {
    GeneratedMember member;
    member.strBeacon = std::string(kUuid) + ":1:" + std::to_string(nMember + 1);
    std::vector<Walk> vecWalks;
    member.vecExcursions = PlanExcursions(s, trace.dSeconds, draws, vecWalks);

    const double dMedian = draws.Between(s.dMedianLowDbm, s.dMedianHighDbm);
    const double dPeriod = 1.0 / s.dReadingsPerSecond;
    bool bHeard = true;
    double dSwitch = draws.Exponential(s.dHeardMeanSeconds);
    // Starts with the spread the wander keeps later, so the first minutes are like the rest.
    double dWander = s.dWanderDb * draws.Normal();
    // Starts at a random point of the period, so the tags do not report in step. At 5 readings a
    // second the steps are 0.14 to 0.26 s.
    for (double dTime = draws.Between(0, dPeriod); dTime < trace.dSeconds;
         dTime += dPeriod * draws.Between(0.7, 1.3)) {
        // A loop, since a spell can be shorter than the step between two readings.
        while (dTime >= dSwitch) {
            bHeard = !bHeard;
            // bHeard has just been flipped, so the length drawn is that of the spell now
            // beginning, counted from the last switch and not from this reading.
            dSwitch += bHeard ? draws.Exponential(s.dHeardMeanSeconds)
                              : draws.LogNormal(s.dShadowMedianSeconds, s.dShadowSpread);
        }
        // The wander as an Ornstein-Uhlenbeck step over one period.
        const double dKeep = std::exp(-dPeriod / s.dWanderSeconds);
        // The root factor makes up for the decay, so the spread stays at dWanderDb. With the
        // defaults dKeep is about 0.990 and each step adds about 0.56 dB of new wander.
        dWander = dWander * dKeep + s.dWanderDb * std::sqrt(1 - dKeep * dKeep) * draws.Normal();
        const double dNoise = s.dNoiseDb * draws.Normal();
        // Noise and loss are drawn before any reading is skipped, so changing the loss rate or the
        // sensitivity does not shift later draws.
        const bool bLost = draws.Uniform() < s.dReadingLoss;
        const double dMetres = DistanceAt(s, member.vecExcursions, vecWalks, dTime);
        // Must come before the logarithm, which has no value for a negative distance.
        if (!bHeard || bLost || dMetres < 0) continue;
        // At the member's place the distance term is zero. With the default exponent, ten times
        // the starting distance costs 30 dB.
        const double dSignal =
            dMedian - 10 * s.dPathLossExponent * std::log10(dMetres / s.dStartMetres) + dWander + dNoise;
        if (dSignal < s.dSensitivityDbm) continue;
        trace.vecReadings.push_back({dTime, nMember, static_cast<int>(std::lround(dSignal))});
    }
    trace.vecMembers.push_back(std::move(member));
}

}  // namespace

GeneratedTrace GenerateTrace(const GeneratorSettings& settings) {
    GeneratedTrace trace;
    trace.dSeconds = settings.dHours * 3600;
    Draws draws(settings.nSeed);
    for (int i = 0; i < settings.nMembers; ++i) GenerateMember(settings, trace, i, draws);
    // Readings were added member by member. The stable sort keeps member order at equal times, so
    // the result does not depend on the library's sorting.
    std::stable_sort(trace.vecReadings.begin(), trace.vecReadings.end(),
                     [](const GeneratedReading& a, const GeneratedReading& b) { return a.dTime < b.dTime; });
    return trace;
}

void WriteTraceCsv(const GeneratedTrace& trace, double dLeadIn, const std::string& strPath) {
    std::ofstream file(strPath, std::ios::trunc);
    file << "t,beacon,rssi\n";
    char szLine[96];
    for (const GeneratedReading& reading : trace.vecReadings) {
        std::snprintf(szLine, sizeof szLine, "%.3f,%s,%d\n", dLeadIn + reading.dTime,
                      trace.vecMembers[static_cast<size_t>(reading.nMember)].strBeacon.c_str(), reading.nRssi);
        file << szLine;
    }
}

bool IsAway(const GeneratedMember& member, double dTime) { return IsAwayDuring(member, dTime, dTime); }

// An excursion from 1000 to 1216 s meets a span from 990 to 1005 s, but not one that begins at
// 1216 s. For a single moment this means from dLeave up to, not including, dBack.
bool IsAwayDuring(const GeneratedMember& member, double dFrom, double dTo) {
    return std::any_of(member.vecExcursions.begin(), member.vecExcursions.end(),
                       [dFrom, dTo](const Excursion& e) { return dTo >= e.dLeave && dFrom < e.dBack; });
}

Silences SilencesAtPlace(const GeneratedTrace& trace) {
    Silences silences;
    // Starting from 0 makes the wait for the first reading count as a gap; the last loop does the
    // same for the time after the last reading.
    std::vector<double> vecLast(trace.vecMembers.size(), 0.0);
    auto note = [&](size_t nMember, double dFrom, double dTo) {
        const GeneratedMember& member = trace.vecMembers[nMember];
        // A gap that touches an excursion is left out whole, not shortened.
        if (IsAwayDuring(member, dFrom, dTo)) return;
        const double dGap = dTo - dFrom;
        // A gap of 31 s counts in both nOver15 and nOver30.
        silences.nOver15 += dGap > 15 ? 1 : 0;
        silences.nOver30 += dGap > 30 ? 1 : 0;
        silences.dLongest = std::max(silences.dLongest, dGap);
    };
    for (const GeneratedReading& reading : trace.vecReadings) {
        const size_t nMember = static_cast<size_t>(reading.nMember);
        note(nMember, vecLast[nMember], reading.dTime);
        vecLast[nMember] = reading.dTime;
    }
    for (size_t i = 0; i < vecLast.size(); ++i) note(i, vecLast[i], trace.dSeconds);
    return silences;
}

}  // namespace tracetest
