// The inflater that works a piece at a time: however the input arrives and
// however little it may produce per call, it ends with GzipInflate's result
// and bytes for the whole input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "net/GzipInflater.h"

namespace {

// Builds the test input with zlib itself: window bits of 16 + MAX_WBITS make deflate write a gzip
// header and trailer instead of zlib's own.
std::string Gzip(const std::string& strPlain, int nLevel = 6) {
    z_stream stream{};
    deflateInit2(&stream, nLevel, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers a single deflate call with Z_FINISH, so no output loop is needed; it has
    // to come after deflateInit2, whose settings it reads.
    std::string strOut(deflateBound(&stream, strPlain.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strPlain.data()));
    stream.avail_in = static_cast<uInt>(strPlain.size());
    stream.next_out = reinterpret_cast<Bytef*>(strOut.data());
    stream.avail_out = static_cast<uInt>(strOut.size());
    deflate(&stream, Z_FINISH);
    strOut.resize(stream.total_out);
    deflateEnd(&stream);
    return strOut;
}

struct Outcome {
    GZIP_RESULT eResult;
    std::string strOut;
    bool bTerminated;  // two zeros past the bytes
};

// The reference that the piecewise run is held to. When no buffer comes back, the bytes stay empty
// and bTerminated stays false.
Outcome Whole(const std::string& strIn, int64_t nLimit) {
    char* pOut = nullptr;
    int64_t nOut = 0;
    Outcome outcome{GzipInflate(strIn.data(), strIn.size(), nLimit, &pOut, &nOut), "", false};
    if (pOut) {
        outcome.strOut.assign(pOut, static_cast<size_t>(nOut));
        // Reads two bytes past the result, so the inflater has to allocate at least nOut + 2
        // bytes.
        outcome.bTerminated = pOut[nOut] == 0 && pOut[nOut + 1] == 0;
    }
    std::free(pOut);
    return outcome;
}

// The input arrives in pieces of up to nPiece bytes; each call may produce at
// most nProduce bytes; calls go on while there is work, as the queue's steps do.
Outcome Pieces(const std::string& strIn, int64_t nLimit, size_t nPiece, int64_t nProduce, std::mt19937& random) {
    GzipStream stream(nLimit);
    size_t nArrived = 0;
    while (nArrived < strIn.size()) {
        // nArrived is a running total and Inflate gets the start of the input each time, so the
        // stream itself must remember how far it has read. The added 1 guarantees progress: with
        // nPiece 7 a step is 1 to 7 bytes, and min stops the last one at the end.
        nArrived = std::min(strIn.size(), nArrived + 1 + random() % nPiece);
        while (stream.HasWork(nArrived)) stream.Inflate(strIn.data(), nArrived, nProduce);
    }
    char* pOut = nullptr;
    int64_t nOut = 0;
    Outcome outcome{stream.Finish(strIn.size(), &pOut, &nOut), "", false};
    if (pOut) {
        outcome.strOut.assign(pOut, static_cast<size_t>(nOut));
        outcome.bTerminated = pOut[nOut] == 0 && pOut[nOut + 1] == 0;
    }
    std::free(pOut);
    return outcome;
}

}  // namespace

TEST(GzipStream, EveryWayOfCuttingTheWorkEndsAsInflatingTheWholeInputAtOnce) {
    std::string strText;
    // The multiplier scatters the ids so the text is not one plain repetition: i = 1 gives 7919, i
    // = 2 gives 15838 % 10007 = 5831.
    for (int i = 0; i < 3000; ++i) strText += "{\"id\":" + std::to_string(i * 7919 % 10007) + ",\"name\":\"member\"},";
    const std::string strGzip = Gzip(strText);
    const std::string strSpaces = Gzip(std::string(200000, ' '), 9);  // inflates a thousandfold
    const std::string strExact = Gzip(std::string(16384, 'x'));       // fills the first buffer exactly
    const struct {
        const char* szName;
        std::string strInput;
        int64_t nLimit;
    } kInputs[] = {
        {"text", strGzip, 1 << 30},
        {"text at exactly its size", strGzip, static_cast<int64_t>(strText.size())},
        {"text one byte over the limit", strGzip, static_cast<int64_t>(strText.size()) - 1},
        {"a bomb over the limit", strSpaces, 65536},
        {"a bomb under it", strSpaces, 1 << 30},
        {"the first buffer's size", strExact, 1 << 30},
        {"cut in half", strGzip.substr(0, strGzip.size() / 2), 1 << 30},
        {"without its length trailer", strGzip.substr(0, strGzip.size() - 4), 1 << 30},
        {"a second member after the first", strGzip + Gzip("more"), 1 << 30},
        {"garbage after the member", strGzip + "garbage", 1 << 30},
        {"a damaged byte", strGzip.substr(0, 40) + '\x55' + strGzip.substr(41), 1 << 30},
        {"only the signature", std::string("\x1f\x8bnot really gzip"), 1 << 30},
        {"an empty stream", Gzip(""), 10},
        {"an empty stream, no room", Gzip(""), 0},
    };
    const struct {
        size_t nPiece;
        int64_t nProduce;
    } kCuts[] = {{1, -1}, {7, 1}, {100, 7}, {4096, 4096}, {16384, 65536}, {1 << 20, -1}, {3, 16384}};
    // The fixed seed makes a failing cut repeat on the next run. The generator is shared by all
    // combinations, so adding or moving a table row changes the cuts of those after it.
    std::mt19937 random(20240611);
    for (const auto& input : kInputs) {
        const Outcome whole = Whole(input.strInput, input.nLimit);
        for (const auto& cut : kCuts) {
            SCOPED_TRACE(std::string(input.szName) + ", pieces of " + std::to_string(cut.nPiece) + ", produce " +
                         std::to_string(cut.nProduce));
            const Outcome pieces = Pieces(input.strInput, input.nLimit, cut.nPiece, cut.nProduce, random);
            EXPECT_EQ(pieces.eResult, whole.eResult);
            EXPECT_EQ(pieces.strOut, whole.strOut);
            EXPECT_EQ(pieces.bTerminated, whole.bTerminated);
        }
    }
    // The table covers every result.
    EXPECT_EQ(Whole(strGzip, 1 << 30).strOut, strText);
    // The comparisons above would also hold if both ways were wrong alike, so a few results are
    // pinned outright: 200000 spaces do not fit in 65536 bytes, and half a stream is corrupt.
    EXPECT_EQ(Whole(strSpaces, 65536).eResult, GZIP_TOO_LARGE);
    EXPECT_EQ(Whole(strGzip.substr(0, strGzip.size() / 2), 1 << 30).eResult, GZIP_CORRUPT);
}

// The whole input is there from the first call, so only the cap on output can split the work.
TEST(GzipStream, ProducesNoMoreThanItIsAllowedPerCall) {
    const std::string strPlain(100000, 'q');
    const std::string strGzip = Gzip(strPlain);
    GzipStream stream(1 << 30);
    int nCalls = 0;
    int64_t nTotal = 0;
    while (stream.HasWork(strGzip.size())) {
        const int64_t nMade = stream.Inflate(strGzip.data(), strGzip.size(), 4096);
        EXPECT_LE(nMade, 4096);
        nTotal += nMade;
        ++nCalls;
    }
    // The sum matches only if Inflate returns the bytes made by that call, not a running total.
    EXPECT_EQ(nTotal, 100000);
    // The division gives 24, a loose bound: 24 calls of 4096 bytes make 98304, so 100000 bytes
    // need at least 25.
    EXPECT_GE(nCalls, 100000 / 4096);
    char* pOut = nullptr;
    int64_t nOut = 0;
    ASSERT_EQ(stream.Finish(strGzip.size(), &pOut, &nOut), GZIP_OK);
    EXPECT_EQ(std::string(pOut, static_cast<size_t>(nOut)), strPlain);
    std::free(pOut);
}
