// Long beacon traces of a class in and around one room, made from a seed at
// test time (README.md beside this file tells the model and its calibration).
// Members stay, their tags dropping out now and then by a two-state model,
// or walk away at walking pace until they are no longer heard, and come back
// later. The same seed and settings make the same trace on any machine: the
// random numbers come from std::mt19937_64, whose sequence the standard fixes,
// through our own transforms rather than the library's distributions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tracetest {

struct GeneratorSettings {
    uint64_t nSeed = 1;
    double dHours = 1;
    int nMembers = 30;

    // Readings: a phone's scan callback, a few a second per tag while it is
    // heard, each one lost on its own now and then.
    double dReadingsPerSecond = 5;
    double dReadingLoss = 0.2;
    double dSensitivityDbm = -100;  // weaker readings are never delivered

    // Signal of a tag at its member's place: a median per member (how the tag
    // is carried), a slow wander as the member moves about the room and a
    // fast noise per reading, as in the body-carried recordings.
    double dMedianLowDbm = -92;
    double dMedianHighDbm = -70;
    double dWanderDb = 4;
    double dWanderSeconds = 20;
    double dNoiseDb = 4.5;

    // Dropouts, per tag: it is heard, or shadowed (a body or a bag in the
    // way, a tag skipping advertisements) and not heard at all. Heard spells
    // last an exponential time, shadowed ones a log-normal time.
    double dHeardMeanSeconds = 57;
    double dShadowMedianSeconds = 10;
    double dShadowSpread = 0.3;  // standard deviation of the log of a shadowed spell

    // Walking away: now and then a member walks off from its place at
    // walking pace, the signal falling with the log-distance model, stays away
    // and walks back.
    double dExcursionsPerMemberHour = 0.5;
    double dStartMetres = 2;  // where the member stood: its median holds there
    double dSpeedLow = 1.0, dSpeedHigh = 1.5;  // metres a second
    double dPathLossExponent = 3;
    double dFarMetres = 60;  // out there nothing is heard any more, however lucky
    double dAwayLowSeconds = 100, dAwayHighSeconds = 160;
    double dQuietStartSeconds = 120;  // no excursion begins before, nor ends in the last as much
};

// One excursion: the member starts walking away, and is back at its place.
struct Excursion {
    double dLeave = 0;
    double dBack = 0;
};

struct GeneratedMember {
    std::string strBeacon;  // "uuid:major:minor"
    std::vector<Excursion> vecExcursions;
};

struct GeneratedReading {
    double dTime;
    int nMember;
    int nRssi;
};

struct GeneratedTrace {
    double dSeconds = 0;
    std::vector<GeneratedMember> vecMembers;
    std::vector<GeneratedReading> vecReadings;  // in time order
};

GeneratedTrace GenerateTrace(const GeneratorSettings& settings);

// In the scanner's trace format (t,beacon,rssi), times offset by dLeadIn.
void WriteTraceCsv(const GeneratedTrace& trace, double dLeadIn, const std::string& strPath);

// Whether the member is on an excursion (from leaving to being back) at the time.
bool IsAway(const GeneratedMember& member, double dTime);
// Whether any excursion of the member meets the span.
bool IsAwayDuring(const GeneratedMember& member, double dFrom, double dTo);

// Silences of tags at their place: gaps between two readings of one member
// that lie outside its excursions.
struct Silences {
    int nOver15 = 0;   // longer than 15 s
    int nOver30 = 0;
    double dLongest = 0;
};
Silences SilencesAtPlace(const GeneratedTrace& trace);

}  // namespace tracetest
