// The difference between the server's clock and the device's, so times shown
// and sent follow the server even when the device's clock is wrong.
#pragma once

#include <cstdint>

class ServerTime {
public:
    // Asks the server for its time (blocking), replaces any instance with a new
    // one and keeps the offset; offset 0 when the server gave no answer.
    static ServerTime* Create();
    // Makes the instance when there is none, then takes the given offset as
    // synchronised now.
    static ServerTime* Create(int64_t nOffset);
    // The instance, or null.
    static ServerTime* Share();
    static void Destroy();

    // The server's time now; asks the server once more first when it has never
    // answered.
    int64_t gettime();

    int64_t GetOffset() const { return m_nOffset; }
    // The server time of the last synchronisation; -1 when never synchronised.
    int64_t GetSyncTime() const { return m_nSyncTime; }

private:
    ServerTime() = default;
    // Takes phpGetTime's answer as the synchronised time.
    void Synchronise();

    int64_t m_nOffset = 0;
    int64_t m_nSyncTime = -1;

    static ServerTime* s_pInstance;
};
