#pragma once
// What an encoded picture says of itself before any of it is decoded: its
// format and its size, read from the PNG or JPEG header alone. Nothing is
// decompressed and no pixel buffer is made, so a small file that claims a
// huge size can be refused before a decoder would try to hold its pixels.

#include <cstddef>
#include <cstdint>

namespace engine {

enum class ImageFormat { Png, Jpeg };

struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    int width = 0;
    int height = 0;
};

class ImageProbe {
public:
    // True with the header when the bytes begin as a PNG or a JPEG whose
    // header reads whole; false for any other format or a broken header.
    static bool read(const uint8_t* data, size_t size, ImageHeader& header);

private:
    static bool readPng(const uint8_t* data, size_t size, ImageHeader& header);
    static bool readJpeg(const uint8_t* data, size_t size, ImageHeader& header);
};

}  // namespace engine
