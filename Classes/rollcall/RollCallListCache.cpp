/*
 * Keeps pictures and labels between redraws of the list, so that a redraw takes them from maps
 * instead of making them again. Sprites and boxes are new nodes around a shared frame, while
 * labels are themselves reused and moved from the old list to the new. Member labels are stamped
 * with the current generation when asked for, and EndRedraw drops those whose stamp is older.
 */
#include "rollcall/RollCallListCache.h"

#include "core/Pictures.h"
#include "ui/Widgets.h"

using namespace engine;

SpriteFrame* RollCallListCache::Frame(const char* pszName) {
    if (!pszName) return nullptr;
    auto it = m_mapFrames.find(std::string_view(pszName));
    if (it == m_mapFrames.end()) {
        Sprite* pSprite = CreateSpriteA(pszName);
        // A picture that could not be made is stored as null too, so later redraws do not try to
        // load it again.
        it = m_mapFrames.emplace(pszName, pSprite ? pSprite->spriteFrame() : nullptr).first;
    }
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
    // The map's reference keeps the label alive once its old parent lets go of it.
    pLabel->removeFromParent(false);
    return pLabel;
}

Label* RollCallListCache::Caption(int nMemberId, const std::string& strName, const std::string& strDesc,
                                  CaptionMaker make) {
    KeptCaption& caption = m_mapCaptions[nMemberId];
    // An unchanged caption skips the maker; a maker that returned null is asked again next time.
    if (!caption.refLabel || caption.strName != strName || caption.strDesc != strDesc) {
        caption.strName = strName;
        caption.strDesc = strDesc;
        caption.refLabel = make(strDesc.empty() ? strName : strName + "\n" + strDesc);
    }
    // Compared before the stamp is renewed, so a member asked for twice in one redraw counts once.
    if (caption.nGeneration != m_nGeneration) ++m_nDrawnCaptions;
    caption.nGeneration = m_nGeneration;
    return caption.refLabel ? Detached(caption.refLabel.get()) : nullptr;
}

// Slot labels carry no stamp and are not swept by EndRedraw.
Label* RollCallListCache::Text(int nSlot, const std::string& strText, float fFontSize) {
    RefPtr<Label>& refLabel = m_mapTexts[nSlot];
    if (!refLabel) refLabel = Label::createWithSystemFont(strText, kSystemFont, fFontSize);
    refLabel->setString(strText);
    refLabel->setSystemFontSize(fFontSize);
    return Detached(refLabel.get());
}

Label* RollCallListCache::MemberText(int nMemberId, const std::string& strText, float fFontSize) {
    KeptText& kept = m_mapMemberTexts[nMemberId];
    if (!kept.refLabel) kept.refLabel = Label::createWithSystemFont(strText, kSystemFont, fFontSize);
    kept.refLabel->setString(strText);
    kept.refLabel->setSystemFontSize(fFontSize);
    if (kept.nGeneration != m_nGeneration) ++m_nDrawnMemberTexts;
    kept.nGeneration = m_nGeneration;
    return Detached(kept.refLabel.get());
}

// Call it after the last label of a redraw is fetched, since whatever was not asked for by then is
// dropped. With 30 captions kept and 28 drawn, the sizes differ and the sweep erases the 2 with an
// old stamp; with 30 drawn it is skipped.
void RollCallListCache::EndRedraw() {
    if (m_mapMemberTexts.size() > m_nDrawnMemberTexts) {
        for (auto it = m_mapMemberTexts.begin(); it != m_mapMemberTexts.end();)
            it = it->second.nGeneration == m_nGeneration ? std::next(it) : m_mapMemberTexts.erase(it);
    }
    m_nDrawnMemberTexts = 0;
    // Sweeping costs a walk over every caption, so only when members left.
    if (m_mapCaptions.size() > m_nDrawnCaptions) {
        for (auto it = m_mapCaptions.begin(); it != m_mapCaptions.end();)
            it = it->second.nGeneration == m_nGeneration ? std::next(it) : m_mapCaptions.erase(it);
    }
    m_nDrawnCaptions = 0;
}
