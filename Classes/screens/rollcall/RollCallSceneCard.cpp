// The member card of the roll-call screen: a long press (or a right click)
// on a cell opens it over the list. It reads the member and changes nothing:
// the long press is no tap, and the list, the model and the refresh go on
// under it as they would without it.
#include "engine/base/Clock.h"
#include "screens/rollcall/MemberCardLayer.h"
#include "screens/rollcall/RollCallScene.h"

using namespace engine;

namespace {
// Over the list and the scanner banner, under the level picker, the alerts and the loading page.
constexpr int kCardZOrder = 900;
}  // namespace

MemberCardLayer* RollCallScene::GetMemberCard() const {
    return dynamic_cast<MemberCardLayer*>(getChildByTag(kMemberCardTag));
}

void RollCallScene::OpenMemberCard(int nMemberId) {
    const RollCallClientData* pClient = m_pModel->GetClientById(nMemberId);
    if (!pClient) return;
    CloseMemberCard();
    addChild(MemberCardLayer::create(*pClient, Clock::nowSeconds()), kCardZOrder, kMemberCardTag);
}

void RollCallScene::RefreshMemberCard() {
    if (!m_bMemberCard) return;
    MemberCardLayer* pCard = GetMemberCard();
    if (!pCard) return;
    const RollCallClientData* pClient = m_pModel->GetClientById(pCard->GetMemberId());
    if (pClient) pCard->Refresh(*pClient, Clock::nowSeconds());
    else pCard->Close();  // the class was loaded again without the member
}

bool RollCallScene::CloseMemberCard() {
    MemberCardLayer* pCard = GetMemberCard();
    if (pCard) pCard->Close();
    return pCard != nullptr;
}
