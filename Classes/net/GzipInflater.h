// Inflating gzip replies with zlib, with a limit on the inflated size: a small
// body can inflate to gigabytes (a "gzip bomb"), and the limit is what keeps
// such a reply from taking the application down.
#pragma once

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
