// Whether downloaded bytes can stand as the avatar picture: only a body the
// engine's decoder reads as a picture of a sane size is kept, so a JSON
// answer, an error text or a cut-off file never takes the picture's place in
// "res/" (where the main menu would find it, fail to show it and never fetch
// the picture again).
#pragma once

#include <cstddef>

// What AvatarPicture::Judge found.
enum {
    AVATAR_PICTURE = 0,         // a picture of a sane size: to be kept
    AVATAR_NOT_A_PICTURE = 1,   // no PNG or JPEG, or one the decoder cannot read
    AVATAR_TOO_LARGE = 2,       // a header claiming more than kMaxSide on a side
};

class AvatarPicture {
public:
    // The longest side kept. 4096 is the largest texture every phone GPU
    // takes (GLES 3.0 guarantees 2048, most devices give 4096), and it holds
    // the decoded picture at 64 MiB of RGBA at most; the main menu shows the
    // avatar 140 points high, so nothing a teacher would see is lost.
    static const int kMaxSide = 4096;

    // AVATAR_PICTURE when the bytes are a PNG or JPEG of at most kMaxSide on
    // each side that decodes at the size its header gave. A header claiming
    // more is refused as it stands, before any pixel is decoded.
    static int Judge(const char* pBytes, size_t nLength);
};
