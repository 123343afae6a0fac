#include "net/GzipInflater.h"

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

}  // namespace

GZIP_RESULT GzipInflate(const char* pIn, size_t nIn, int64_t nMaxOut, char** ppOut, int64_t* pnOutLength) {
    *ppOut = nullptr;
    *pnOutLength = 0;
    if (!pIn || nIn == 0 || nIn > UINT_MAX || nMaxOut < 0) return GZIP_CORRUPT;
    GzipStream stream(nMaxOut, nIn);
    stream.Inflate(pIn, nIn, -1);
    return stream.Finish(nIn, ppOut, pnOutLength);
}

// ---------------------------------------------------------------- the stream

GzipStream::GzipStream(int64_t nMaxOut, size_t nSizeHint)
    : m_nMaxOut(nMaxOut), m_nCapacity(FirstCapacity(nSizeHint, std::max<int64_t>(nMaxOut, 0))) {
    std::memset(&m_stream, 0, sizeof(m_stream));
    if (nMaxOut < 0) {
        Fail(GZIP_CORRUPT);
        return;
    }
    // 16: the gzip wrapper only.
    if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK) {
        Fail(GZIP_NO_MEMORY);
        return;
    }
    m_bStreamReady = true;
    m_pBuffer = static_cast<char*>(std::malloc(static_cast<size_t>(m_nCapacity) + 2));
    if (!m_pBuffer) Fail(GZIP_NO_MEMORY);
}

GzipStream::~GzipStream() {
    if (m_bStreamReady) inflateEnd(&m_stream);
    std::free(m_pBuffer);
}

int64_t GzipStream::Fail(GZIP_RESULT eResult) {
    m_eState = State::Failed;
    m_eFailure = eResult;
    return 0;
}

bool GzipStream::Grow() {
    // One byte past the limit is room enough to know the limit is passed.
    if (m_nCapacity > m_nMaxOut) return Fail(GZIP_TOO_LARGE), false;
    const int64_t nGrown = std::min(m_nCapacity * 2, m_nMaxOut + 1);
    char* pGrown = static_cast<char*>(std::realloc(m_pBuffer, static_cast<size_t>(nGrown) + 2));
    if (!pGrown) return Fail(GZIP_NO_MEMORY), false;
    m_pBuffer = pGrown;
    m_nCapacity = nGrown;
    return true;
}

int64_t GzipStream::Inflate(const char* pInput, size_t nInput, int64_t nMaxProduce) {
    int64_t nProduced = 0;
    while (HasWork(nInput) && (nMaxProduce < 0 || nProduced < nMaxProduce)) {
        if (m_nLength == m_nCapacity && !Grow()) break;
        int64_t nRoom = std::min<int64_t>(m_nCapacity - m_nLength, UINT_MAX);
        if (nMaxProduce >= 0) nRoom = std::min(nRoom, nMaxProduce - nProduced);
        const size_t nOffered = std::min<size_t>(nInput - m_nTaken, UINT_MAX);
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pInput + m_nTaken));
        m_stream.avail_in = static_cast<uInt>(nOffered);
        m_stream.next_out = reinterpret_cast<Bytef*>(m_pBuffer + m_nLength);
        m_stream.avail_out = static_cast<uInt>(nRoom);
        const int nStatus = inflate(&m_stream, Z_NO_FLUSH);
        m_nTaken += nOffered - m_stream.avail_in;
        const int64_t nMade = nRoom - static_cast<int64_t>(m_stream.avail_out);
        m_nLength += nMade;
        nProduced += nMade;
        // A full output may hide more: zlib can hold the stream's end in its
        // own bits after the last input byte, so it is asked again with room.
        m_bWantsRoom = m_stream.avail_out == 0;
        if (m_nLength > m_nMaxOut) return nProduced + Fail(GZIP_TOO_LARGE);
        if (nStatus == Z_STREAM_END) {
            m_eState = State::Ended;  // whatever follows the first member is not read
            break;
        }
        if (nStatus == Z_MEM_ERROR) return nProduced + Fail(GZIP_NO_MEMORY);
        // Z_BUF_ERROR only says no progress was possible: for want of input
        // (the rest has not arrived yet, or never will: Finish tells).
        if (nStatus != Z_OK && !(nStatus == Z_BUF_ERROR && m_stream.avail_in == 0))
            return nProduced + Fail(GZIP_CORRUPT);
    }
    return nProduced;
}

GZIP_RESULT GzipStream::Finish(size_t nInput, char** ppOut, int64_t* pnOutLength) {
    *ppOut = nullptr;
    *pnOutLength = 0;
    // Input that ends before the stream does was cut short.
    if (IsRunning()) Fail(GZIP_CORRUPT);
    if (m_eState == State::Failed) return m_eFailure;
    if (nInput > UINT_MAX) return GZIP_CORRUPT;
    m_pBuffer[m_nLength] = 0;
    m_pBuffer[m_nLength + 1] = 0;
    *ppOut = m_pBuffer;
    *pnOutLength = m_nLength;
    m_pBuffer = nullptr;
    return GZIP_OK;
}
