/*
 * Keeps, for each node, a list of running actions and a paused flag, and steps them once per
 * update. The map holds this state, while a separate vector fixes the stepping order; both must
 * list the same nodes. Removal leaves an emptied entry behind, and the purge at the end of an
 * update drops it.
 */
#include "engine/action/ActionManager.h"

#include <algorithm>
#include "engine/scene/Node.h"

namespace engine {

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    target->m_knownToActions = true;
    auto [it, inserted] = m_entries.try_emplace(target);
    if (inserted) m_order.push_back(target);
    it->second.actions.emplace_back(action);
    action->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    auto it = m_entries.find(action->target());
    if (it == m_entries.end()) return;
    // Erasing may release the last reference, and stop() still has to run afterwards.
    RefPtr<Action> protector(action);
    auto& actions = it->second.actions;
    auto found = std::find(actions.begin(), actions.end(), action);
    if (found == actions.end()) return;
    actions.erase(found);
    action->stop();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    auto it = m_entries.find(target);
    if (it == m_entries.end()) return;
    // Swapped out first, so the list being walked stays intact if stopping an action changes the
    // entry.
    std::vector<RefPtr<Action>> actions;
    actions.swap(it->second.actions);
    for (auto& action : actions) action->stop();
}

size_t ActionManager::runningActionCount(const Node* target) const {
    auto it = m_entries.find(const_cast<Node*>(target));
    return it == m_entries.end() ? 0 : it->second.actions.size();
}

void ActionManager::pauseTarget(Node* target) {
    target->m_knownToActions = true;
    auto [it, inserted] = m_entries.try_emplace(target);
    if (inserted) m_order.push_back(target);
    it->second.paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    auto it = m_entries.find(target);
    if (it != m_entries.end()) it->second.paused = false;
}

void ActionManager::update(double dt) {
    // Actions added during the update start stepping next frame; targets may
    // disappear while others step, so each is looked up again.
    std::vector<Node*> targets = m_order;
    for (Node* target : targets) {
        auto it = m_entries.find(target);
        if (it == m_entries.end() || it->second.paused) continue;
        // Holds the node until its actions have stepped, even if one of them releases it. A pause
        // made by one of these steps takes effect from the next frame.
        RefPtr<Node> protector(target);
        std::vector<RefPtr<Action>> actions = it->second.actions;
        for (auto& action : actions) {
            if (action->target() != target) continue;  // stopped meanwhile
            action->step(dt);
            if (action->isDone()) removeAction(action.get());
        }
    }
    purgeIdleTargets();
}

void ActionManager::forgetTarget(Node* target) {
    removeAllActionsFromTarget(target);
    // The find cannot miss, since a node with an entry is also in the order list.
    if (m_entries.erase(target)) m_order.erase(std::find(m_order.begin(), m_order.end(), target));
}

// A paused node keeps its entry even without actions, so an action added later starts out paused.
void ActionManager::purgeIdleTargets() {
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->second.actions.empty() && !it->second.paused ? m_entries.erase(it) : std::next(it);
    m_order.erase(std::remove_if(m_order.begin(), m_order.end(), [this](Node* n) { return !m_entries.count(n); }),
                  m_order.end());
}

void ActionManager::reset() {
    for (auto& [target, entry] : m_entries)
        for (auto& action : entry.actions) action->stop();
    m_entries.clear();
    m_order.clear();
}

}  // namespace engine
