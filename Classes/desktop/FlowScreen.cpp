/*
 * Each query starts from the director's running scene and walks its node tree anew, so an answer
 * holds only for the moment of the call and no state is kept here. Two walkers do the general
 * work: Collect gathers every match, First stops at the first one. The roll-call queries read the
 * list menu's cells instead, taking the member from a cell's user data and the section from the
 * cell's height against the present title. Without a running scene, or on a different screen, the
 * lookups give null, false or an empty result.
 */
#include "desktop/FlowScreen.h"

#include <functional>

#include "InitWorld.h"
#include "bridge/BeaconTable.h"
#include "core/LocalizedString.h"
#include "core/Music.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/MenuItemSprite.h"
#include "screens/group/GroupScene.h"
#include "screens/login/LoginScene.h"
#include "screens/menu/DownloadLayer.h"
#include "screens/menu/MainScene.h"
#include "screens/records/RecordScene.h"
#include "screens/rollcall/RollCallScene.h"
#include "screens/settings/SettingScene.h"
#include "widgets/CCAlert.h"
#include "widgets/LoadingLayer.h"

using namespace engine;

namespace {

// Parents come before their children, so a later entry is drawn later. A hidden node ends the walk
// for its whole subtree, even where the children themselves are marked visible.
void Collect(Node* pNode, const std::function<bool(Node*)>& match, std::vector<Node*>& vecOut) {
    if (!pNode || !pNode->isVisible()) return;
    if (match(pNode)) vecOut.push_back(pNode);
    for (const auto& refChild : pNode->children()) Collect(refChild.get(), match, vecOut);
}

// Depth first over visible nodes of the running scene, in drawing order.
std::vector<Node*> FindAll(const std::function<bool(Node*)>& match) {
    std::vector<Node*> vecFound;
    Collect(Director::instance().runningScene(), match, vecFound);
    return vecFound;
}

// The first visible node that matches, in the order Collect finds them; it stops there.
Node* First(Node* pNode, const std::function<bool(Node*)>& match) {
    if (!pNode || !pNode->isVisible()) return nullptr;
    if (match(pNode)) return pNode;
    for (const auto& refChild : pNode->children())
        if (Node* pFound = First(refChild.get(), match)) return pFound;
    return nullptr;
}

// The text is captured by value, so the returned predicate stays usable after a temporary
// argument, such as the LocalText result, is gone.
std::function<bool(Node*)> LabelShowing(const std::string& strText) {
    return [strText](Node* p) {
        auto* pLabel = dynamic_cast<Label*>(p);
        return pLabel && pLabel->string() == strText;
    };
}

// pFrom itself is never tested and must not be null. The search is depth first: a match deep under
// the first child wins over a direct second child with the same tag.
Node* FirstTagged(Node* pFrom, int nTag) {
    for (const auto& refChild : pFrom->children()) {
        Node* pChild = refChild.get();
        if (!pChild->isVisible()) continue;
        if (pChild->tag() == nTag) return pChild;
        if (Node* pFound = FirstTagged(pChild, nTag)) return pFound;
    }
    return nullptr;
}

// The present section's title on the list: members drawn below it are present.
bool PresentSectionTop(Menu* pList, float& fTop) {
    // Without a visible title fTop stays untouched and the caller visits no members at all.
    Node* pTitle = First(pList, LabelShowing(LocalText("rollcall_attend")));
    if (!pTitle) return false;
    fTop = FlowScreen::CentreOf(pTitle).y;
    return true;
}

// Each drawn member with its cell and whether it is drawn in the present section.
template <class TVisit>
void ForEachDrawnCell(TVisit visit) {
    RollCallScene* pScene = FlowScreen::RollCall();
    Menu* pList = pScene ? pScene->GetListMenu() : nullptr;
    float fPresentTop = 0;
    if (!pList || !PresentSectionTop(pList, fPresentTop)) return;
    for (const auto& refChild : pList->children()) {
        auto* pItem = dynamic_cast<MenuItemSprite*>(refChild.get());
        // The cast is unchecked: a MenuItemSprite placed directly in the list must carry a
        // RollCallClientData or null as its user data. Items with null are skipped below.
        auto* pClient = pItem ? static_cast<RollCallClientData*>(pItem->userData()) : nullptr;
        if (!pClient) continue;
        // World y grows upwards, so below the title means a smaller y: with the title at 400, a
        // cell at 350 is present and one at 450 is absent.
        visit(*pClient, pItem, FlowScreen::CentreOf(pItem).y < fPresentTop);
    }
}

template <class TVisit>
void ForEachDrawnMember(TVisit visit) {
    ForEachDrawnCell([&](const RollCallClientData& client, Node*, bool bPresent) { visit(client, bPresent); });
}

}  // namespace

std::string FlowScreen::RunningName() {
    Scene* pScene = Director::instance().runningScene();
    if (!pScene) return "";
    if (dynamic_cast<LoginScene*>(pScene)) return "LoginScene";
    if (dynamic_cast<MainScene*>(pScene)) return "MainScene";
    if (dynamic_cast<GroupScene*>(pScene)) return "GroupScene";
    if (dynamic_cast<RollCallScene*>(pScene)) return "RollCallScene";
    if (dynamic_cast<RecordScene*>(pScene)) return "RecordScene";
    if (dynamic_cast<SettingScene*>(pScene)) return "SettingScene";
    if (dynamic_cast<InitWorld*>(pScene)) return "Logo";
    return "Scene";
}

bool FlowScreen::IsSettled() {
    const Director& director = Director::instance();
    return director.runningScene() && !director.isInTransition();
}

bool FlowScreen::LoadingShown() {
    // First accepts a null scene, so this is false when nothing runs.
    return First(Director::instance().runningScene(),
                 [](Node* p) { return dynamic_cast<DownloadLayer*>(p) || dynamic_cast<LoadingLayer*>(p); });
}

bool FlowScreen::DialogClosing() {
    return First(Director::instance().runningScene(),
                 [](Node* p) { return dynamic_cast<CCAlert*>(p) && p->tag() == -1; });
}

RollCallScene* FlowScreen::RollCall() { return dynamic_cast<RollCallScene*>(Director::instance().runningScene()); }

Node* FlowScreen::FindLabel(const std::string& strText) {
    std::vector<Node*> vecFound = FindAll(LabelShowing(strText));
    // Collect's order puts the topmost label last, hence back() and not the first match.
    return vecFound.empty() ? nullptr : vecFound.back();
}

Node* FlowScreen::FindTagPath(const std::vector<int>& vecTags) {
    Node* pNode = Director::instance().runningScene();
    // Each tag is searched below the node found for the previous one, without backtracking: for
    // {3, 7} the first visible 3 is kept, and the result is null if it has no visible 7, even when
    // another 3 does. An empty path gives the scene itself.
    for (int nTag : vecTags) {
        if (!pNode) return nullptr;
        pNode = FirstTagged(pNode, nTag);
    }
    return pNode;
}

Vec2 FlowScreen::CentreOf(Node* pNode) {
    const Size size = pNode->contentSize();
    // The centre is taken in the node's own space and then converted, so a 100 by 40 node passes
    // (50, 20) and its ancestors' transforms are applied.
    return pNode->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
}

std::string FlowScreen::VisibleTexts(size_t nMost) {
    std::string strTexts;
    size_t nCount = 0;
    for (Node* pNode : FindAll([](Node* p) { return dynamic_cast<Label*>(p) != nullptr; })) {
        const std::string& strText = static_cast<Label*>(pNode)->string();
        if (strText.empty()) continue;
        // The count is compared before it grows, so the mark appears only when a further non-empty
        // text exists: with nMost 2, two texts print whole and a third becomes "...".
        if (nCount++ == nMost) return strTexts + " | ...";
        strTexts += (strTexts.empty() ? "\"" : " | \"") + strText + "\"";
    }
    return strTexts.empty() ? "no text" : strTexts;
}

FlowMemberPlace FlowScreen::MemberPlace(const std::string& strName) {
    FlowMemberPlace ePlace = FlowMemberPlace::Missing;
    ForEachDrawnMember([&](const RollCallClientData& client, bool bPresent) {
        // With two members of the same name the first cell in the list decides. Missing is also
        // the answer when the roll-call screen or its present title isn't there.
        if (client.m_strName == strName && ePlace == FlowMemberPlace::Missing)
            ePlace = bPresent ? FlowMemberPlace::Present : FlowMemberPlace::Absent;
    });
    return ePlace;
}

bool FlowScreen::MemberInView(const std::string& strName) {
    RollCallScene* pScene = RollCall();
    if (!pScene || !pScene->GetListView()) return false;
    const Rect shown = pScene->GetListView()->worldBoundingBox();
    bool bInView = false;
    ForEachDrawnCell([&](const RollCallClientData& client, Node* pCell, bool) {
        // Both the view's box and the cell's centre are in world coordinates. Any cell with the
        // name is enough, unlike MemberPlace, which keeps the first.
        if (client.m_strName == strName && shown.containsPoint(CentreOf(pCell))) bInView = true;
    });
    return bInView;
}

std::vector<FlowScreen::DrawnMember> FlowScreen::DrawnMembers() {
    std::vector<DrawnMember> vecMembers;
    ForEachDrawnMember([&](const RollCallClientData& client, bool bPresent) {
        // Members of both sections are listed, told apart by bPresent. The values are copied, so
        // the result doesn't depend on the cells staying alive.
        vecMembers.push_back(DrawnMember{client.m_nId, LowerBeaconId(client.m_strBeaconId), bPresent});
    });
    return vecMembers;
}

// The icon blinks by hiding and showing itself, so it counts while hidden.
bool FlowScreen::WarningShown() {
    RollCallScene* pScene = RollCall();
    return pScene && First(pScene, [](Node* p) {
        return dynamic_cast<MenuItemSprite*>(p) &&
               dynamic_cast<Sprite*>(p->getChildByTag(RollCallScene::kWarningIconTag));
    });
}

bool FlowScreen::SoundPlaying() { return IsPlayingMusic(); }

bool FlowScreen::QuietShown() {
    RollCallScene* pScene = RollCall();
    // The cell must be visible to be reached, but the mark is looked up by tag alone, so its own
    // visibility plays no part.
    return pScene && First(pScene, [](Node* p) {
        return dynamic_cast<MenuItemSprite*>(p) && p->getChildByTag(RollCallScene::kQuietMarkTag);
    });
}

std::string FlowScreen::CountText() {
    RollCallScene* pScene = RollCall();
    Label* pCount = pScene ? pScene->GetCountLabel() : nullptr;
    return pCount ? pCount->string() : "";
}
