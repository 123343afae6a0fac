#pragma once
// Named notifications delivered on the main thread. A payload is either nothing,
// a zero-terminated text that is valid only while the notification is delivered,
// or an engine object; the kinds never mix.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Ref;

class NotificationPayload {
public:
    enum class Kind { None, Text, Object };

    static NotificationPayload none() { return NotificationPayload(Kind::None, nullptr, nullptr); }
    static NotificationPayload text(const char* text) {
        return text ? NotificationPayload(Kind::Text, text, nullptr) : none();
    }
    static NotificationPayload object(Ref* object) {
        return object ? NotificationPayload(Kind::Object, nullptr, object) : none();
    }

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    // The text, or null when the payload is not a text. Copy what you keep.
    const char* text() const { return m_text; }
    // The object, or null when the payload is not an object.
    Ref* object() const { return m_object; }

private:
    NotificationPayload(Kind kind, const char* text, Ref* object)
        : m_kind(kind), m_text(text), m_object(object) {}
    Kind m_kind;
    const char* m_text;
    Ref* m_object;
};

using NotificationHandler = std::function<void(const NotificationPayload&)>;

class NotificationCenter {
public:
    static NotificationCenter& instance();

    // One subscription per observer and name; adding it again keeps the first.
    void addObserver(Ref* observer, const std::string& name, NotificationHandler handler);
    void removeObserver(Ref* observer, const std::string& name);
    void removeAllObservers(Ref* observer);
    // Delivers to the observers subscribed when the post starts, in the order
    // they subscribed; those removed meanwhile are skipped.
    void post(const std::string& name, const NotificationPayload& payload = NotificationPayload::none());

    bool isObserving(const Ref* observer, const std::string& name) const;
    size_t observerCount(const std::string& name) const;
    void reset();

private:
    struct Subscription {
        Ref* observer;
        NotificationHandler handler;
        bool active = true;
    };
    using SubscriptionList = std::vector<std::shared_ptr<Subscription>>;

    NotificationCenter() = default;
    std::unordered_map<std::string, SubscriptionList> m_byName;
};

}  // namespace engine
