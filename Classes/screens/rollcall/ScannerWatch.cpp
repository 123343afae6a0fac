/*
 * Judges silence from the caller's counts and times: at level 15, a 15-second gap passes and 16 is
 * silent.
 */
#include "screens/rollcall/ScannerWatch.h"

bool ScannerWatch::IsSilent(bool bScanning, uint64_t nReports, int64_t nLastReport, int64_t nNow,
                            float fLevel) const {
    if (!bScanning || nReports <= m_nReportsAtStart) return false;
    return static_cast<double>(nNow - nLastReport) > static_cast<double>(fLevel);
}
