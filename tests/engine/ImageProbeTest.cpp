// The header probe: the size a PNG or JPEG says it has, read without its
// pixels, and nothing for any other bytes or a header that does not read.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/ImageProbe.h"

namespace {

using engine::ImageFormat;
using engine::ImageHeader;
using engine::ImageProbe;
using Bytes = std::vector<uint8_t>;

// A picture of the size, encoded by SDL2_image as PNG or JPEG.
Bytes Encoded(int nWidth, int nHeight, ImageFormat eFormat) {
    // Returns no bytes when the surface cannot be made or the encoding fails, so callers check for
    // an empty result first.
    SDL_Surface* pSurface = SDL_CreateRGBSurfaceWithFormat(0, nWidth, nHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!pSurface) return {};
    SDL_FillRect(pSurface, nullptr, SDL_MapRGBA(pSurface->format, 200, 120, 40, 255));
    // The memory stream cannot grow, so the encoded picture has to fit into this 1 MiB.
    Bytes bytes(1 << 20);
    SDL_RWops* pStream = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 0 after the stream keeps it open after saving, since its position is still needed.
    const int nResult = eFormat == ImageFormat::Png ? IMG_SavePNG_RW(pSurface, pStream, 0)
                                                    : IMG_SaveJPG_RW(pSurface, pStream, 0, 90);
    // The position after writing is the encoded length, and the buffer is cut to it.
    bytes.resize(nResult == 0 ? static_cast<size_t>(SDL_RWtell(pStream)) : 0);
    SDL_RWclose(pStream);
    SDL_FreeSurface(pSurface);
    return bytes;
}

void AppendBigEndian(Bytes& bytes, uint32_t nValue) {
    // The highest byte goes first: 60000 is 0xEA60 and is written as 00 00 EA 60.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(nValue >> (24 - 8 * i)));
}

// Writes a PNG chunk as length, four-letter kind, data and CRC. The length counts the data alone,
// while the CRC covers kind and data, hence the 4 added to its size.
void AppendChunk(Bytes& bytes, const char* pszKind, const Bytes& data) {
    AppendBigEndian(bytes, static_cast<uint32_t>(data.size()));
    const size_t nKindAt = bytes.size();
    bytes.insert(bytes.end(), pszKind, pszKind + 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
    AppendBigEndian(bytes, static_cast<uint32_t>(crc32(0, bytes.data() + nKindAt, static_cast<uInt>(data.size() + 4))));
}

// A PNG of a few dozen bytes whose IHDR claims the size (its CRC right),
// followed by one row of image data and its end.
Bytes PngClaiming(uint32_t nWidth, uint32_t nHeight) {
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    AppendBigEndian(ihdr, nWidth);
    AppendBigEndian(ihdr, nHeight);
    // The three zeros are the standard compression, the standard filtering and no interlace. With
    // the two sizes this makes the 13 bytes of an IHDR.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA
    AppendChunk(bytes, "IHDR", ihdr);
    // One filter byte and one RGBA pixel, whatever width the header claims.
    const Bytes row(5, 0);
    // compressBound gives the most the packed row can take; compress then sets nPacked to the real
    // size.
    Bytes idat(compressBound(row.size()));
    uLongf nPacked = idat.size();
    compress(idat.data(), &nPacked, row.data(), row.size());
    idat.resize(nPacked);
    AppendChunk(bytes, "IDAT", idat);
    AppendChunk(bytes, "IEND", {});
    return bytes;
}

TEST(ImageProbeTest, APngOrAJpegTellsItsFormatAndSize) {
    // No picture is square, so a swapped width and height would show.
    struct Case {
        ImageFormat eFormat;
        int nWidth, nHeight;
    } const kCases[] = {{ImageFormat::Png, 3, 2}, {ImageFormat::Png, 1, 300}, {ImageFormat::Jpeg, 5, 7},
                        {ImageFormat::Jpeg, 640, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight));
        const Bytes bytes = Encoded(c.nWidth, c.nHeight, c.eFormat);
        ASSERT_FALSE(bytes.empty()) << IMG_GetError();
        ImageHeader header;
        ASSERT_TRUE(ImageProbe::read(bytes.data(), bytes.size(), header));
        EXPECT_EQ(header.format, c.eFormat);
        EXPECT_EQ(header.width, c.nWidth);
        EXPECT_EQ(header.height, c.nHeight);
    }
}

// The claim is read from the header: a decoder would want 14 GB for it.
TEST(ImageProbeTest, ASmallPngClaimingAHugeSizeTellsTheClaim) {
    const Bytes bytes = PngClaiming(60000, 60000);
    ASSERT_LT(bytes.size(), 100u);
    ImageHeader header;
    ASSERT_TRUE(ImageProbe::read(bytes.data(), bytes.size(), header));
    EXPECT_EQ(header.format, ImageFormat::Png);
    EXPECT_EQ(header.width, 60000);
    EXPECT_EQ(header.height, 60000);
}

// Each case must be refused, from no bytes at all to a complete PNG with one field wrong. The cut
// ones are taken from pictures that were encoded properly.
TEST(ImageProbeTest, OtherBytesAndBrokenHeadersTellNothing) {
    const Bytes png = Encoded(4, 4, ImageFormat::Png);
    const Bytes jpeg = Encoded(4, 4, ImageFormat::Jpeg);
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(jpeg.empty());
    Bytes badCrc = PngClaiming(4, 4);
    // The signature takes 8 bytes, the chunk's length and kind 8 more and its data 13, so the CRC
    // fills bytes 29 to 32 and this flips its second byte.
    badCrc[30] ^= 0xFF;
    const std::string strJson = R"({"success":true})";
    const std::string strGif = "GIF89a\x04\x00\x04\x00\x80\x00\x00";
    // The PNG cut at 20 bytes holds the signature, the length, the kind and the width, but stops
    // before the height.
    struct Case {
        const char* pszWhat;
        Bytes bytes;
    } const kCases[] = {
        {"nothing", {}},
        {"JSON", Bytes(strJson.begin(), strJson.end())},
        {"a GIF", Bytes(strGif.begin(), strGif.end())},
        {"the PNG signature alone", Bytes(png.begin(), png.begin() + 8)},
        {"a PNG cut in its IHDR", Bytes(png.begin(), png.begin() + 20)},
        {"an IHDR with a wrong CRC", badCrc},
        {"a zero width", PngClaiming(0, 4)},
        {"a JPEG's start alone", Bytes(jpeg.begin(), jpeg.begin() + 3)},
        {"a JPEG cut before its frame", Bytes(jpeg.begin(), jpeg.begin() + 20)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        ImageHeader header;
        EXPECT_FALSE(ImageProbe::read(c.bytes.data(), c.bytes.size(), header));
    }
}

}  // namespace
