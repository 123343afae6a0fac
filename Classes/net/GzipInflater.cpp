#include "net/GzipInflater.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

bool IsGzipData(const char* pData, int64_t nLength) {
    return pData && nLength >= 2 && static_cast<unsigned char>(pData[0]) == 0x1F &&
           static_cast<unsigned char>(pData[1]) == 0x8B;
}

namespace {

// Starts near the usual ratio of text replies so most replies inflate without
// growing, but never above what the limit allows.
int64_t FirstCapacity(size_t nIn, int64_t nMaxOut) {
    int64_t nGuess = std::max<int64_t>(16384, static_cast<int64_t>(nIn) * 4);
    return std::min(nGuess, nMaxOut + 1);
}

GZIP_RESULT Fail(GZIP_RESULT eResult, char* pBuffer, z_stream* pStream, char** ppOut, int64_t* pnOutLength) {
    inflateEnd(pStream);
    std::free(pBuffer);
    *ppOut = nullptr;
    *pnOutLength = 0;
    return eResult;
}

}  // namespace

GZIP_RESULT GzipInflate(const char* pIn, size_t nIn, int64_t nMaxOut, char** ppOut, int64_t* pnOutLength) {
    *ppOut = nullptr;
    *pnOutLength = 0;
    if (!pIn || nIn == 0 || nIn > UINT_MAX || nMaxOut < 0) return GZIP_CORRUPT;

    z_stream stream;
    std::memset(&stream, 0, sizeof(stream));
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return GZIP_NO_MEMORY;  // 16: gzip wrapper only
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pIn));
    stream.avail_in = static_cast<uInt>(nIn);

    int64_t nCapacity = FirstCapacity(nIn, nMaxOut);
    char* pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(nCapacity) + 2));
    if (!pBuffer) return Fail(GZIP_NO_MEMORY, nullptr, &stream, ppOut, pnOutLength);
    int64_t nLength = 0;

    for (;;) {
        if (nLength == nCapacity) {
            // One byte past the limit is room enough to know the limit is passed.
            if (nCapacity > nMaxOut) return Fail(GZIP_TOO_LARGE, pBuffer, &stream, ppOut, pnOutLength);
            int64_t nGrown = std::min(nCapacity * 2, nMaxOut + 1);
            char* pGrown = static_cast<char*>(std::realloc(pBuffer, static_cast<size_t>(nGrown) + 2));
            if (!pGrown) return Fail(GZIP_NO_MEMORY, pBuffer, &stream, ppOut, pnOutLength);
            pBuffer = pGrown;
            nCapacity = nGrown;
        }
        int64_t nRoom = std::min<int64_t>(nCapacity - nLength, UINT_MAX);
        stream.next_out = reinterpret_cast<Bytef*>(pBuffer + nLength);
        stream.avail_out = static_cast<uInt>(nRoom);
        int nStatus = inflate(&stream, Z_NO_FLUSH);
        nLength += nRoom - static_cast<int64_t>(stream.avail_out);
        if (nLength > nMaxOut) return Fail(GZIP_TOO_LARGE, pBuffer, &stream, ppOut, pnOutLength);
        if (nStatus == Z_STREAM_END) break;
        if (nStatus == Z_MEM_ERROR) return Fail(GZIP_NO_MEMORY, pBuffer, &stream, ppOut, pnOutLength);
        // Z_BUF_ERROR with input left means "more room"; with none left the
        // stream was cut short.
        if (nStatus != Z_OK && !(nStatus == Z_BUF_ERROR && stream.avail_in > 0 && stream.avail_out == 0))
            return Fail(GZIP_CORRUPT, pBuffer, &stream, ppOut, pnOutLength);
        if (stream.avail_in == 0 && stream.avail_out > 0)
            return Fail(GZIP_CORRUPT, pBuffer, &stream, ppOut, pnOutLength);
    }
    inflateEnd(&stream);
    pBuffer[nLength] = 0;
    pBuffer[nLength + 1] = 0;
    *ppOut = pBuffer;
    *pnOutLength = nLength;
    return GZIP_OK;
}
