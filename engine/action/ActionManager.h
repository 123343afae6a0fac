#pragma once
// Runs the actions of nodes. It does not keep nodes alive: a node stops its
// actions when it is cleaned up or destroyed.

#include <unordered_map>
#include <vector>
#include "engine/base/RefPtr.h"
#include "engine/action/Action.h"

namespace engine {

class ActionManager {
public:
    void addAction(Action* action, Node* target);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    size_t runningActionCount(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Drops every trace of a node that is going away.
    void forgetTarget(Node* target);

    void update(double dt);
    void reset();

private:
    struct Entry {
        std::vector<RefPtr<Action>> actions;
        bool paused = false;
    };
    void purgeIdleTargets();

    std::unordered_map<Node*, Entry> m_entries;
    std::vector<Node*> m_order;  // targets in the order they got their first action
};

}  // namespace engine
