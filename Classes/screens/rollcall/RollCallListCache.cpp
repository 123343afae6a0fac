/*
 * Hands out sprites and labels for the list from what earlier redraws left behind. Sprites are new
 * each time but share a frame kept by picture name; labels are kept by member id or slot and moved
 * from list to list. BeginRedraw raises the generation, Caption and MemberText stamp the entries
 * they hand out with it, and EndRedraw erases those with an older stamp, so the calls must come in
 * that order.
 */
#include "screens/rollcall/RollCallListCache.h"

#include "core/Pictures.h"
#include "widgets/Widgets.h"

using namespace engine;

SpriteFrame* RollCallListCache::Frame(const char* pszName) {
    if (!pszName) return nullptr;
    // A list of thousands asks for a handful of names, each from the same
    // place in the code: a name met at the same address is checked against
    // itself alone instead of searched among the others.
    for (const SeenName& seen : m_vecSeenNames)
        if (seen.pszName == pszName && *seen.pName == pszName) return seen.pFrame;
    // The map's transparent comparison takes the string_view as it is, so a hit builds no
    // std::string.
    auto it = m_mapFrames.find(std::string_view(pszName));
    if (it == m_mapFrames.end()) {
        Sprite* pSprite = CreateSpriteA(pszName);
        it = m_mapFrames.emplace(pszName, pSprite ? pSprite->spriteFrame() : nullptr).first;
    }
    // Both pointers stay valid as the map grows, because std::map never moves its nodes. Once 16
    // names are noted, further ones go through the map search.
    if (m_vecSeenNames.size() < kSeenNames) m_vecSeenNames.push_back({pszName, &it->first, it->second.get()});
    return it->second.get();
}

Sprite* RollCallListCache::NewSprite(const char* pszName) {
    SpriteFrame* pFrame = Frame(pszName);
    return pFrame ? Sprite::createWithSpriteFrame(pFrame) : nullptr;
}

Scale9Sprite* RollCallListCache::NewBox(const char* pszName, float fWidth, float fHeight) {
    SpriteFrame* pFrame = Frame(pszName);
    Scale9Sprite* pBox = pFrame ? Scale9Sprite::createWithSpriteFrame(pFrame) : nullptr;
    if (!pBox) return nullptr;
    pBox->setPreferredSize(Size(fWidth, fHeight));
    pBox->setAnchorPoint(Vec2(0.5f, 0.5f));
    return pBox;
}

// A label still hangs in the previous list until that list is destroyed,
// which may be later in the frame.
Label* RollCallListCache::Detached(Label* pLabel) {
    // The cache's own reference keeps the label alive while it has no parent.
    pLabel->removeFromParent(false);
    return pLabel;
}

Label* RollCallListCache::Caption(int nMemberId, const std::string& strName, const std::string& strDesc,
                                  float fRoom, CaptionMaker make) {
    KeptCaption& caption = m_mapCaptions[nMemberId];
    // A new entry has no label yet and so always gets here. If make returns null, the next call
    // tries again.
    if (!caption.refLabel || caption.strName != strName || caption.strDesc != strDesc || caption.fRoom != fRoom) {
        caption.strName = strName;
        caption.strDesc = strDesc;
        caption.fRoom = fRoom;
        caption.refLabel = make(strDesc.empty() ? strName : strName + "\n" + strDesc, fRoom);
    }
    NoteDrawn(caption.nGeneration, m_nDrawnCaptions);
    return caption.refLabel ? Detached(caption.refLabel.get()) : nullptr;
}

Label* RollCallListCache::SetText(RefPtr<Label>& refLabel, const std::string& strText, float fFontSize) {
    if (!refLabel) refLabel = Label::createWithSystemFont(strText, kSystemFont, fFontSize);
    refLabel->setString(strText);
    refLabel->setSystemFontSize(fFontSize);
    return Detached(refLabel.get());
}

Label* RollCallListCache::Text(int nSlot, const std::string& strText, float fFontSize) {
    // Slot labels carry no generation, so EndRedraw leaves them in place.
    return SetText(m_mapTexts[nSlot], strText, fFontSize);
}

Label* RollCallListCache::MemberText(int nMemberId, const std::string& strText, float fFontSize) {
    KeptText& kept = m_mapMemberTexts[nMemberId];
    NoteDrawn(kept.nGeneration, m_nDrawnMemberTexts);
    return SetText(kept.refLabel, strText, fFontSize);
}

void RollCallListCache::NoteDrawn(uint64_t& nGeneration, size_t& nDrawn) const {
    // Counts an entry once per redraw however often it is asked for; a double count could hide a
    // stale entry from SweepUndrawn.
    if (nGeneration != m_nGeneration) ++nDrawn;
    nGeneration = m_nGeneration;
}

template <class TMap>
void RollCallListCache::SweepUndrawn(TMap& map, size_t& nDrawn) const {
    // Entries drawn in this redraw are all in the map, so equal numbers mean none is stale. With
    // 40 kept and 38 drawn, the walk erases 2.
    if (map.size() > nDrawn) {
        for (auto it = map.begin(); it != map.end();)
            it = it->second.nGeneration == m_nGeneration ? std::next(it) : map.erase(it);
    }
    nDrawn = 0;
}

void RollCallListCache::EndRedraw() {
    SweepUndrawn(m_mapMemberTexts, m_nDrawnMemberTexts);
    SweepUndrawn(m_mapCaptions, m_nDrawnCaptions);
}

template <class TMap>
void RollCallListCache::Forget(TMap& map, int nMemberId, size_t& nDrawn) const {
    auto it = map.find(nMemberId);
    if (it == map.end()) return;
    // Keeps the count in step with the map during a redraw. Take 31 entries, 30 drawn and 1 stale:
    // dropping a drawn one leaves 30 against 29, so the sweep still runs; against an unchanged 30
    // it would not.
    if (it->second.nGeneration == m_nGeneration) --nDrawn;
    map.erase(it);
}

void RollCallListCache::DropMember(int nMemberId) {
    Forget(m_mapCaptions, nMemberId, m_nDrawnCaptions);
    Forget(m_mapMemberTexts, nMemberId, m_nDrawnMemberTexts);
}
