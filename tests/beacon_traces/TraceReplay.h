// Recorded beacon traces replayed through the whole path a phone's reports
// take: the desktop platform layer (platform.jar) in a real JVM reads the
// trace, classifies each reading and reports it through the JNI entry point
// bcReturn into libqortravel.so; the bridge's table, the once-per-second
// summary, the pump and the roll-call model do the rest, on the stepped
// clock. The scanner's replay clock moves in the same steps, so a recording
// of minutes replays in seconds and every report lands in its frame.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tracetest {

// One device at one distance: a tag of the body-carried recordings.
struct Recording {
    std::string strTag;   // "HH-G-120cm"
    std::string strPair;  // "HH": how the two phones were carried
    int nCentimetres = 0;
    int nWeakerDb = 0;    // 0: as recorded
    std::vector<std::pair<double, int>> vecReadings;  // (seconds from its start, rssi)
};

// Every recording of tests/data/body-carried, in file and tag order, and
// after them the 5 m recordings again, kWeakerDb weaker: the log-distance
// model with the default exponent (3) puts those tags 50 m away, so they
// stand for students who wandered off while their tags are still heard.
constexpr int kWeakerDb = 30;
const std::vector<Recording>& Recordings();

// What the roll-call screen showed of one recording, from its first report
// to its last: the share of frames it was present, and how often it went
// from present to absent.
struct Shown {
    const Recording* pRecording = nullptr;
    double dPresent = 0;
    int nChanges = 0;
};

// Replays every recording at once, as the beacons of one class, with the
// platform section's beacon_* members given (JSON members without braces, ""
// for the defaults) and the roll call at `nLevel` seconds. Every recording
// starts after a lead-in longer than any level, so no member is shown present
// before its own first report.
std::vector<Shown> ReplayAll(const std::string& strClassifierSettings, int nLevel);

// Per (weaker dB, centimetres), ascending: the recordings' figures.
std::map<std::pair<int, int>, std::vector<const Shown*>> ByDistance(const std::vector<Shown>& vecShown);

}  // namespace tracetest
