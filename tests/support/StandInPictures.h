// Plain stand-ins for the pictures the roll-call screen and the dialogs draw,
// for the tests and benchmarks while the archive does not hold the real ones
// yet: painted in memory and put into the sprite-frame cache under the
// picture's name, where CreateSpriteA looks first. A picture the resource
// lookup finds is never replaced, so the real ones win as soon as they land.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/fs/FileUtils.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/Texture.h"

namespace standin {

struct StandIn {
    const char* pszName;
    int nWidth, nHeight;
    uint32_t nColour;  // 0xRRGGBB
    enum Shape { Panel, Person, Warning } eShape = Panel;
};

// Roughly the sizes the screens are drawn for.
inline const std::vector<StandIn>& StandIns() {
    static const std::vector<StandIn> kStandIns = {
        {"bg_main.png", 64, 114, 0xE8EEF2},         {"top_bar.png", 64, 72, 0x2E7D9A},
        {"top_back.png", 56, 56, 0xF5F5F5},        {"KT_edit_btm.png", 80, 80, 0xF5F5F5},
        {"ms_features_top_bar.png", 64, 49, 0x4A9BB8}, {"ms_named_top_bar.png", 64, 72, 0xFFFFFF},
        {"ms_named_top_bar_symbol.png", 44, 44, 0x2E7D9A}, {"ms_named_btm.png", 220, 70, 0xF28C28},
        {"KT_btm_refresh.png", 70, 70, 0x7FB3C8},  {"KT_btm_lock.png", 70, 70, 0x7FB3C8},
        {"btm_on_off_01_on.png", 200, 64, 0xFFD54F}, {"btm_on_off_01_off.png", 200, 64, 0x5C8FA3},
        {"ms_named_type_bar01.png", 64, 55, 0xE57373}, {"ms_named_type_bar02.png", 64, 55, 0x81C784},
        {"ms_named_edge01.png", 146, 190, 0xFFF3F0}, {"ms_named_edge02.png", 146, 190, 0xF0FFF2},
        {"ZMQT_01_m.png", 128, 128, 0x3F7FD0, StandIn::Person}, {"ZMQT_01_f.png", 128, 128, 0xE0709A, StandIn::Person},
        {"icon-warning.png", 96, 96, 0xE53935, StandIn::Warning}, {"KT_lock_icon.png", 24, 28, 0x455A64},
        {"media_btn.png", 64, 80, 0xFFFFFF},       {"pannel_dialogue.png", 64, 64, 0x37474F},
        {"button_04.png", 200, 70, 0xFFFFFF},      {"input_box_02.png", 64, 40, 0xFFFFFF},
    };
    return kStandIns;
}

inline bool IsInside(const StandIn& s, int x, int y) {
    const float fx = x + 0.5f, fy = y + 0.5f, w = float(s.nWidth), h = float(s.nHeight);
    auto inEllipse = [&](float cx, float cy, float rx, float ry) {
        return (fx - cx) * (fx - cx) / (rx * rx) + (fy - cy) * (fy - cy) / (ry * ry) <= 1;
    };
    switch (s.eShape) {
        case StandIn::Person: return inEllipse(w / 2, h * 0.34f, w * 0.2f, h * 0.2f) || inEllipse(w / 2, h, w * 0.38f, h * 0.42f);
        case StandIn::Warning: return inEllipse(w / 2, h / 2, w / 2, h / 2);
        case StandIn::Panel: break;
    }
    return true;
}

// Border and marks darker than the fill, so edges and shapes show.
inline bool IsMark(const StandIn& s, int x, int y) {
    if (s.eShape == StandIn::Warning) {
        const int cx = s.nWidth / 2;
        const bool bBar = y > s.nHeight / 5 && y < s.nHeight * 3 / 5;
        const bool bDot = y > s.nHeight * 2 / 3 && y < s.nHeight * 4 / 5;
        return std::abs(x - cx) < s.nWidth / 14 && (bBar || bDot);
    }
    return s.eShape == StandIn::Panel && (x < 2 || y < 2 || x >= s.nWidth - 2 || y >= s.nHeight - 2);
}

inline engine::Texture* Paint(const StandIn& s) {
    std::vector<uint8_t> rgba(static_cast<size_t>(s.nWidth) * s.nHeight * 4, 0);
    for (int y = 0; y < s.nHeight; ++y)
        for (int x = 0; x < s.nWidth; ++x) {
            if (!IsInside(s, x, y)) continue;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * s.nWidth + x) * 4];
            const bool bMark = IsMark(s, x, y);
            const uint32_t c = s.eShape == StandIn::Warning && bMark ? 0xFFFFFF : s.nColour;
            const int nShade = bMark && s.eShape == StandIn::Panel ? 60 : 0;
            p[0] = static_cast<uint8_t>(std::max(0, int(c >> 16 & 0xFF) - nShade));
            p[1] = static_cast<uint8_t>(std::max(0, int(c >> 8 & 0xFF) - nShade));
            p[2] = static_cast<uint8_t>(std::max(0, int(c & 0xFF) - nShade));
            p[3] = 255;
        }
    return engine::Texture::createFromPixels(s.nWidth, s.nHeight, std::move(rgba));
}

inline void InstallStandInPictures() {
    for (const StandIn& s : StandIns()) {
        if (engine::FileUtils::instance().isFileExist(s.pszName)) continue;  // the real one
        engine::SpriteFrameCache::instance().addSpriteFrame(engine::SpriteFrame::create(Paint(s)), s.pszName);
    }
}

}  // namespace standin
