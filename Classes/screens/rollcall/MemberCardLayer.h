// The member card over the roll-call screen: the member's name, the whole
// remark, the tag's id and when the tag was last heard near, on a card in the
// middle of a dimmed window. It takes every touch while it is open, so
// nothing behind it reacts; a tap beside the card closes it. What it says is
// MemberCard's.
#pragma once

#include <cstdint>

#include "engine/nodes/Label.h"
#include "engine/scene/Node.h"
#include "rollcall/RollCallClientData.h"

class MemberCardLayer : public engine::Node {
public:
    static MemberCardLayer* create(const RollCallClientData& client, int64_t nNow);

    int GetMemberId() const { return m_nMemberId; }
    // At the screen's refresh: the last-heard line, made again only when it
    // would read differently.
    void Refresh(const RollCallClientData& client, int64_t nNow);
    void Close() { removeFromParent(); }

    engine::Node* GetCard() const { return m_pCard; }
    engine::Label* GetNameLabel() const { return m_pName; }
    engine::Label* GetRemarkLabel() const { return m_pRemark; }
    engine::Label* GetTagLabel() const { return m_pTag; }
    engine::Label* GetLastHeardLabel() const { return m_pLastHeard; }

protected:
    friend struct engine::Factory;
    MemberCardLayer() = default;
    using engine::Node::init;
    bool init(const RollCallClientData& client, int64_t nNow);

private:
    void Build(const RollCallClientData& client, int64_t nNow);
    // The remark, whole, in a scrolling view when it is taller than fMaxHeight.
    engine::Node* RemarkView(float fMaxHeight);
    void CloseOnTapsBesideTheCard();

    int m_nMemberId = 0;
    int64_t m_nShownNear = 0;   // the last near time the line was made for
    int64_t m_nShownAt = 0;     // the clock it was made at
    int64_t m_nLineUntil = 0;   // when that line reads differently
    engine::Node* m_pCard = nullptr;
    engine::Label* m_pName = nullptr;
    engine::Label* m_pRemark = nullptr;
    engine::Label* m_pTag = nullptr;
    engine::Label* m_pLastHeard = nullptr;
};
