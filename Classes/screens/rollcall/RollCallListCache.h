// What every redraw of the roll-call list reuses. The list is rebuilt from
// scratch whenever a member changes, and a class can be large, so nothing
// that is slow to make is made twice: each picture is looked up once and its
// sprite frame kept, and each member's caption label is kept with its
// rendered text until the member's name or remark changes, or its cell moves
// far from the list's view (only cells near the view show a caption). A
// redraw of an unchanged class therefore renders no text and decodes no
// picture, however many members it has (the engine's own text cache is
// bounded and would evict captions of a large class between two redraws).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Scale9Sprite.h"
#include "engine/nodes/Sprite.h"

class RollCallListCache {
public:
    // Makes a member's caption label from its text, for a cell that shows
    // fRoom of it below the caption's top.
    using CaptionMaker = engine::Label* (*)(const std::string& strText, float fRoom);

    // A new sprite of the picture (found the way CreateSpriteA finds it);
    // null when the picture cannot be found, which is asked only once.
    engine::Sprite* NewSprite(const char* pszName);
    // A new nine-slice sprite of the picture, fWidth x fHeight, anchored at
    // its centre as Create9Box makes it; null without the picture.
    engine::Scale9Sprite* NewBox(const char* pszName, float fWidth, float fHeight);

    // Starts a redraw: captions handed out from now on belong to it.
    void BeginRedraw() {
        ++m_nGeneration;
        m_nDrawnCaptions = 0;
        m_nDrawnMemberTexts = 0;
    }
    // The caption of the member for this redraw, detached from the previous
    // list: the kept label while name, remark and room are the same, else a
    // new one made from "name", or "name\nremark" when the remark is not empty.
    engine::Label* Caption(int nMemberId, const std::string& strName, const std::string& strDesc, float fRoom,
                           CaptionMaker make);
    // A label of the list that is not a member's (section titles, counts):
    // the kept label of the slot with its text set, detached from the
    // previous list.
    engine::Label* Text(int nSlot, const std::string& strText, float fFontSize);
    // A second label of the member's cell (how long ago it was last heard),
    // kept like a caption: detached, with its text set, which renders only
    // when the text changed. Handed out during a redraw or between redraws.
    engine::Label* MemberText(int nMemberId, const std::string& strText, float fFontSize);
    // Ends a redraw: captions and member texts of members no longer drawn
    // are let go.
    void EndRedraw();
    // Lets go of the member's caption and member text at once: its cell has
    // moved far from the view and shows neither.
    void DropMember(int nMemberId);

    size_t CaptionCount() const { return m_mapCaptions.size(); }
    size_t MemberTextCount() const { return m_mapMemberTexts.size(); }

private:
    struct KeptCaption {
        std::string strName;
        std::string strDesc;
        float fRoom = 0;
        engine::RefPtr<engine::Label> refLabel;
        uint64_t nGeneration = 0;
    };

    engine::SpriteFrame* Frame(const char* pszName);
    static engine::Label* Detached(engine::Label* pLabel);
    // The kept label, made on first use, with its text and size set, detached.
    static engine::Label* SetText(engine::RefPtr<engine::Label>& refLabel, const std::string& strText,
                                  float fFontSize);
    // Marks a kept entry as handed out in this redraw, counting it the first time.
    void NoteDrawn(uint64_t& nGeneration, size_t& nDrawn) const;
    // Lets go of the entries not handed out in this redraw; sweeping costs a
    // walk over every entry, so only when some were left out.
    template <class TMap>
    void SweepUndrawn(TMap& map, size_t& nDrawn) const;
    // Lets go of one member's entry, uncounting it when this redraw drew it.
    template <class TMap>
    void Forget(TMap& map, int nMemberId, size_t& nDrawn) const;

    std::map<std::string, engine::RefPtr<engine::SpriteFrame>, std::less<>> m_mapFrames;
    // Where each name was last handed in, and what it found; frames are kept
    // for the cache's life, so the plain pointers stay good.
    struct SeenName {
        const char* pszName;
        const std::string* pName;
        engine::SpriteFrame* pFrame;
    };
    static constexpr size_t kSeenNames = 16;
    std::vector<SeenName> m_vecSeenNames;
    std::unordered_map<int, KeptCaption> m_mapCaptions;
    std::unordered_map<int, engine::RefPtr<engine::Label>> m_mapTexts;
    struct KeptText {
        engine::RefPtr<engine::Label> refLabel;
        uint64_t nGeneration = 0;
    };
    std::unordered_map<int, KeptText> m_mapMemberTexts;
    size_t m_nDrawnMemberTexts = 0;
    uint64_t m_nGeneration = 0;
    size_t m_nDrawnCaptions = 0;
};
