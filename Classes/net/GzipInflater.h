// Inflating gzip replies with zlib, with a limit on the inflated size: a small
// body can inflate to gigabytes (a "gzip bomb"), and the limit is what keeps
// such a reply from taking the application down.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

enum GZIP_RESULT {
    GZIP_OK = 0,
    GZIP_CORRUPT = -1,    // not a complete gzip stream
    GZIP_TOO_LARGE = -2,  // inflates to more than the limit
    GZIP_NO_MEMORY = -3,
};

// True when the bytes begin with the gzip signature 0x1F 0x8B.
bool IsGzipData(const char* pData, int64_t nLength);

// Inflates the first gzip member of the bytes. On GZIP_OK *ppOut is a buffer
// from malloc of *pnOutLength + 2 bytes, the last two zero (room for a
// terminator past a terminator, as the request queue's buffers keep), that
// the caller frees; on any other result *ppOut is null and *pnOutLength 0. Memory use
// stays below about twice the limit whatever the input claims.
GZIP_RESULT GzipInflate(const char* pIn, size_t nIn, int64_t nMaxOut, char** ppOut, int64_t* pnOutLength);

// The same inflation a piece at a time, as the bytes arrive and as much as
// the caller can afford: however the input and the work are cut, the result
// and the bytes are those GzipInflate gives for the whole input.
//
// The input is one growing sequence that the caller keeps (the request
// queue's reply buffer, which may move as it grows): each call passes all of
// it so far, and the stream takes up where it stopped.
class GzipStream {
public:
    // `nSizeHint`: the input's size when known, for the first guess of the
    // output's size; 0 when the input is still arriving.
    explicit GzipStream(int64_t nMaxOut, size_t nSizeHint = 0);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Inflates from the input not taken yet, producing at most nMaxProduce
    // bytes (a negative value: no limit); the count produced.
    int64_t Inflate(const char* pInput, size_t nInput, int64_t nMaxProduce);
    // True while the stream has neither ended nor failed.
    bool IsRunning() const { return m_eState == State::Running; }
    // True when Inflate could still do something with this input.
    bool HasWork(size_t nInput) const { return IsRunning() && (m_nTaken < nInput || m_bWantsRoom); }
    // The input is all there is and Inflate has taken it: the result, with
    // the buffer handed over as GzipInflate hands it.
    GZIP_RESULT Finish(size_t nInput, char** ppOut, int64_t* pnOutLength);

private:
    enum class State { Running, Ended, Failed };
    bool Grow();
    int64_t Fail(GZIP_RESULT eResult);

    z_stream m_stream;
    bool m_bStreamReady = false;
    State m_eState = State::Running;
    GZIP_RESULT m_eFailure = GZIP_OK;
    int64_t m_nMaxOut;
    char* m_pBuffer = nullptr;
    int64_t m_nCapacity;  // room for this many bytes, plus two zeros past them
    int64_t m_nLength = 0;
    size_t m_nTaken = 0;        // input bytes inflated so far
    bool m_bWantsRoom = false;  // the last call filled its room: it may have more
};
