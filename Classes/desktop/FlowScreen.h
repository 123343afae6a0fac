// What a flow looks at and taps on the running scene: visible labels by
// their text, nodes by a path of tags, the roll-call screen's members, count,
// warning and sound. Only visible nodes count, as a teacher sees them.
#pragma once

#include <string>
#include <vector>

#include "desktop/FlowScript.h"
#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

class RollCallScene;

class FlowScreen {
public:
    // LoginScene, MainScene, ...; "Logo" for the start-up scene, "Scene" for
    // any other, "" when none is running.
    static std::string RunningName();
    // A scene runs and no transition is under way.
    static bool IsSettled();
    // A loading page (a reply or a download awaited) covers the screen and takes every touch.
    static bool LoadingShown();
    // A dialog is still sliding out (its tag already -1); until it is gone it takes every touch.
    static bool DialogClosing();
    // The roll-call screen when it is the running scene.
    static RollCallScene* RollCall();

    // The visible label showing exactly this text; the one drawn last (on top) when several do.
    static engine::Node* FindLabel(const std::string& strText);
    // Each tag: the first visible descendant with it, depth first.
    static engine::Node* FindTagPath(const std::vector<int>& vecTags);
    // The node's centre in design points.
    static engine::Vec2 CentreOf(engine::Node* pNode);
    // The texts of the visible labels, for messages; at most nMost, joined by " | ".
    static std::string VisibleTexts(size_t nMost = 12);

    // Where the member of that name is drawn on the roll-call screen.
    static FlowMemberPlace MemberPlace(const std::string& strName);
    // Whether the centre of that member's cell lies in the part of the list the screen shows.
    static bool MemberInView(const std::string& strName);
    // The member ids drawn in the present section, with their beacons.
    struct DrawnMember {
        int nId;
        std::string strBeacon;  // lower case
        bool bPresent;
    };
    static std::vector<DrawnMember> DrawnMembers();
    static bool WarningShown();
    static bool SoundPlaying();
    // A member's cell shows the quiet mark: timed out, its warning waits for confirmation.
    static bool QuietShown();
    // The count label's text; "" without a roll-call screen.
    static std::string CountText();
};
