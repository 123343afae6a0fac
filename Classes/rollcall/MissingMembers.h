// Who the team-assistant screen is warning about, as the banner over the list
// names them, and whom the teacher has acknowledged.
//
// A member is missing while it shows the warning (blin > 0): the banner names
// exactly the members whose icon blinks. Each acknowledgement belongs to one
// loss: it holds while that member stays lost, ends when the member is heard
// again, and a member lost again later warns again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "rollcall/RollCallClientData.h"

class MissingMembers {
public:
    struct Missing {
        int32_t nId;
        std::string strName;
        int64_t nAbsentSince;  // when the timeout turned it absent: the loss
        int64_t nGoneFor;      // whole seconds since then
        bool bAcknowledged;
    };

    // Reads who warns now, in the banner's order: members not yet
    // acknowledged first, then the ones gone longest, then list order.
    // Acknowledgements of losses that are over are forgotten.
    void Update(const RollCallClientList& vecClients, int64_t nNow);
    const std::vector<Missing>& GetMissing() const { return m_vecMissing; }
    bool IsEmpty() const { return m_vecMissing.empty(); }
    bool HasUnacknowledged() const;

    // The teacher answered the warning for every member named now.
    void AcknowledgeAll();
    // Warning, and this loss of it acknowledged.
    bool IsAcknowledged(const RollCallClientData& client) const;

    // "黃柏翰 · 40 s": the name, cut to a few characters when long, and the
    // time in whole seconds, minutes or hours.
    static std::string EntryText(const Missing& missing);
    // "+3": members not named for want of room.
    static std::string MoreText(size_t nMore);
    // How many of nAll entries, from the first, one line of fSpace holds with
    // fGap between neighbours, leaving room for the "+N" of those left out
    // (fMoreWidth(N) wide). vecWidths holds the widths of the first entries,
    // at least up to one that no longer fits. The first is always shown: a
    // name is cut short enough to fit by itself.
    static size_t CountShown(const std::vector<float>& vecWidths, size_t nAll, float fSpace, float fGap,
                             const std::function<float(size_t)>& fMoreWidth);

    // The most of a name the banner shows, in half widths: 8 Chinese
    // characters or 16 Latin letters; longer names end in "…".
    static constexpr size_t kNameHalfWidths = 16;

private:
    static bool IsWarning(const RollCallClientData& client);

    std::vector<Missing> m_vecMissing;
    // The loss acknowledged of each member (by id): when it turned absent.
    std::unordered_map<int32_t, int64_t> m_mapAcknowledged;
};
