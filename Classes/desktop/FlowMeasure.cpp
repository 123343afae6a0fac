/*
 * Pairs the first near report of a beacon with the frame in which its member turns present, and
 * keeps the delay in frames and seconds. OnDeliveries stores the hearings, OnDrawn uses them up
 * and compares each drawing with the previous one, and Print summarizes the samples. Within a
 * frame the deliveries must come first, or a member turning present in it finds no hearing.
 */
#include "desktop/FlowMeasure.h"

#include <algorithm>

#include "bridge/BeaconTable.h"

namespace {

// Distance classes 0 and 1 count as near; only those make a member present.
bool IsNear(int nDist) { return nDist == 0 || nDist == 1; }

// Sorts its own copy and needs at least one value. An even count averages the middle two, in whole
// numbers for frames: 2 and 5 give 3.
template <class T>
T Median(std::vector<T> vecValues) {
    std::sort(vecValues.begin(), vecValues.end());
    const size_t n = vecValues.size();
    return n % 2 ? vecValues[n / 2] : (vecValues[n / 2 - 1] + vecValues[n / 2]) / 2;
}

}  // namespace

void FlowMeasure::OnDeliveries(const std::vector<BeaconDelivery>& vecDeliveries, long nFrame) {
    for (const BeaconDelivery& delivery : vecDeliveries) {
        if (!IsNear(delivery.nDist)) continue;
        // emplace leaves an existing entry alone, so the delay runs from the earliest hearing, not
        // the latest.
        m_mapFirstHeard.emplace(LowerBeaconId(delivery.strBeacon), Heard{delivery.fTime, nFrame});
    }
}

void FlowMeasure::OnDrawn(const std::vector<FlowScreen::DrawnMember>& vecMembers, long nFrame, double fNow) {
    std::set<int> setPresent;
    for (const FlowScreen::DrawnMember& member : vecMembers) {
        if (!member.bPresent) {
            // Heard before it could count (not yet loaded, or still present):
            // only what is heard from now on turns it present.
            if (!m_setPresent.count(member.nId)) continue;
            m_mapFirstHeard.erase(member.strBeacon);
            continue;
        }
        setPresent.insert(member.nId);
        if (m_setPresent.count(member.nId)) continue;
        auto it = m_mapFirstHeard.find(member.strBeacon);
        // Turned present without a stored hearing: there is nothing to measure.
        if (it == m_mapFirstHeard.end()) continue;
        m_vecFrames.push_back(nFrame - it->second.nFrame);
        m_vecSeconds.push_back(std::max(0.0, fNow - it->second.fTime));
        m_mapFirstHeard.erase(it);
    }
    m_setPresent = setPresent;
}

void FlowMeasure::ForgetScreen() {
    // The samples stay; only the pairing starts afresh.
    m_setPresent.clear();
    m_mapFirstHeard.clear();
}

void FlowMeasure::Print(std::FILE* pOut) const {
    std::fprintf(pOut, "flow-measure beacon-to-present-members %zu\n", m_vecFrames.size());
    // The maximum and the median below need at least one sample.
    if (m_vecFrames.empty()) return;
    std::fprintf(pOut, "flow-measure beacon-to-present-frames-worst %ld\n",
                 *std::max_element(m_vecFrames.begin(), m_vecFrames.end()));
    std::fprintf(pOut, "flow-measure beacon-to-present-frames-median %ld\n", Median(m_vecFrames));
    std::fprintf(pOut, "flow-measure beacon-to-present-seconds-worst %.3f\n",
                 *std::max_element(m_vecSeconds.begin(), m_vecSeconds.end()));
    std::fprintf(pOut, "flow-measure beacon-to-present-seconds-median %.3f\n", Median(m_vecSeconds));
}
