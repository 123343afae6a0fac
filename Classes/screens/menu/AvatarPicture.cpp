#include "screens/menu/AvatarPicture.h"

#include <cstdint>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/render/ImageProbe.h"
#include "engine/render/Texture.h"

int AvatarPicture::Judge(const char* pBytes, size_t nLength) {
    const uint8_t* pData = reinterpret_cast<const uint8_t*>(pBytes);
    engine::ImageHeader header;
    if (!pData || !engine::ImageProbe::read(pData, nLength, header)) return AVATAR_NOT_A_PICTURE;
    if (header.width > kMaxSide || header.height > kMaxSide) return AVATAR_TOO_LARGE;
    // The header alone proves nothing: a file cut short or with broken image
    // data reads until the decoder meets it.
    const engine::RefPtr<engine::Texture> refPicture(
        engine::Texture::createFromEncoded(std::vector<uint8_t>(pData, pData + nLength)));
    if (!refPicture || refPicture->width() != header.width || refPicture->height() != header.height)
        return AVATAR_NOT_A_PICTURE;
    return AVATAR_PICTURE;
}
