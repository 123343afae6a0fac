// Whether the beacon scanner has gone quiet under the roll-call screen. When
// the phone's scanner stalls or Bluetooth goes off, every member turns absent
// one timeout after another and the teacher cannot tell why; the screen then
// shows a banner while this says the scanner is silent.
//
// The reports counted are all that reached the bridge's entry point, whether
// or not they name a member: a scanner that hears anybody is working.
#pragma once

#include <cstdint>

class ScannerWatch {
public:
    // What the bridge has counted so far; only reports after this show that
    // the scanner worked while the screen was open.
    void Start(uint64_t nReportsSoFar) { m_nReportsAtStart = nReportsSoFar; }

    // Silent while scanning, once the scanner was heard on this screen, when
    // more than the timeout level has passed since the latest report (whole
    // seconds against the level, as a member's timeout is judged).
    bool IsSilent(bool bScanning, uint64_t nReports, int64_t nLastReport, int64_t nNow, float fLevel) const;

private:
    uint64_t m_nReportsAtStart = 0;
};
