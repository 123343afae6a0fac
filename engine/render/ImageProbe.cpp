#include "engine/render/ImageProbe.h"

// jpeglib.h wants FILE declared before it.
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstring>

namespace engine {
namespace {

const size_t kPngSignatureSize = 8;

// libpng reads the header through this cursor over the caller's bytes.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t wanted) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (wanted > reader->size - reader->offset) png_error(png, "the header runs past the bytes");
    std::memcpy(out, reader->data + reader->offset, wanted);
    reader->offset += wanted;
}

// Quiet: a broken header is an answer, not news for stderr. libpng's errors
// must not return, so they jump back to the reader.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }
void jpegMessage(j_common_ptr) {}

bool isJpeg(const uint8_t* data, size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

}  // namespace

bool ImageProbe::read(const uint8_t* data, size_t size, ImageHeader& header) {
    if (!data) return false;
    if (size >= kPngSignatureSize && png_sig_cmp(data, 0, kPngSignatureSize) == 0) return readPng(data, size, header);
    if (isJpeg(data, size)) return readJpeg(data, size, header);
    return false;
}

// Only plain values live here: a longjmp out of libpng skips destructors.
bool ImageProbe::readPng(const uint8_t* data, size_t size, ImageHeader& header) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    MemoryReader reader = {data, size, 0};
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    // The chunks up to the first image data: the size, no pixels.
    png_read_info(png, info);
    header.format = ImageFormat::Png;
    header.width = static_cast<int>(png_get_image_width(png, info));
    header.height = static_cast<int>(png_get_image_height(png, info));
    png_destroy_read_struct(&png, &info, nullptr);
    return header.width > 0 && header.height > 0;
}

// As above: plain values only, for the longjmp of the error handler.
bool ImageProbe::readJpeg(const uint8_t* data, size_t size, ImageHeader& header) {
    jpeg_decompress_struct info{};
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.output_message = jpegMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    // The markers up to the first scan: the frame's size, no pixels.
    const int result = jpeg_read_header(&info, TRUE);
    header.format = ImageFormat::Jpeg;
    header.width = static_cast<int>(info.image_width);
    header.height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return result == JPEG_HEADER_OK && header.width > 0 && header.height > 0;
}

}  // namespace engine
