/*
 * Keeps a list of subscriptions per name, in the order they were added, and calls their handlers
 * directly from post(). Subscriptions are shared between these lists and the snapshot a running
 * post() walks, so the active flag is what carries a removal into that post. Observers are held by
 * plain pointer, so a subscription must be removed before its observer is destroyed.
 */
#include "engine/notify/NotificationCenter.h"

#include <algorithm>
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace engine {

NotificationCenter& NotificationCenter::instance() {
    // Never destroyed: objects released while the process exits still unsubscribe.
    static NotificationCenter& center = *new NotificationCenter();
    return center;
}

void NotificationCenter::addObserver(Ref* observer, const std::string& name, NotificationHandler handler) {
    if (!observer || !handler || isObserving(observer, name)) return;
    observer->markObserving();
    auto subscription = std::make_shared<Subscription>();
    subscription->observer = observer;
    subscription->handler = std::move(handler);
    m_byName[name].push_back(std::move(subscription));
}

void NotificationCenter::removeObserver(Ref* observer, const std::string& name) {
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return;
    SubscriptionList& list = it->second;
    // Erasing alone would not reach a post() in progress, whose snapshot still holds the
    // subscription; the cleared flag does.
    for (auto& s : list)
        if (s->observer == observer) s->active = false;
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& s) { return !s->active; }), list.end());
}

void NotificationCenter::removeAllObservers(Ref* observer) {
    // Emptied lists stay in the map under their name.
    for (auto& [name, list] : m_byName) {
        for (auto& s : list)
            if (s->observer == observer) s->active = false;
        list.erase(std::remove_if(list.begin(), list.end(), [](auto& s) { return !s->active; }), list.end());
    }
}

void NotificationCenter::post(const std::string& name, const NotificationPayload& payload) {
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return;
    // A snapshot: handlers may subscribe or unsubscribe anyone, themselves included.
    SubscriptionList snapshot = it->second;
    for (auto& subscription : snapshot) {
        // Checked just before each call, since an earlier handler may have removed this observer:
        // if A's handler removes B, B is skipped. It must also precede the next line, because a
        // removed observer may already be destroyed.
        if (!subscription->active) continue;
        // Keeps the observer alive until its handler returns, even if the handler drops the last
        // other reference.
        RefPtr<Ref> protector(subscription->observer);
        NotificationHandler handler = subscription->handler;  // survives its own removal
        handler(payload);
    }
}

bool NotificationCenter::isObserving(const Ref* observer, const std::string& name) const {
    auto it = m_byName.find(name);
    if (it == m_byName.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](auto& s) { return s->active && s->observer == observer; });
}

size_t NotificationCenter::observerCount(const std::string& name) const {
    auto it = m_byName.find(name);
    return it == m_byName.end() ? 0 : it->second.size();
}

void NotificationCenter::reset() {
    // Clearing the flags first stops the rest of a running post() when a handler calls reset().
    for (auto& [name, list] : m_byName)
        for (auto& s : list) s->active = false;
    m_byName.clear();
}

}  // namespace engine
