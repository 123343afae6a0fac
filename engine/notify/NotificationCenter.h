#pragma once
// Named notifications delivered on the main thread. A payload is either nothing,
// a zero-terminated text that is valid only while the notification is delivered,
// or an engine object; the kinds never mix. A text may be one its poster
// writes only when an observer first reads it, so that observers which know
// the poster and take what it wrote the text from cost it no writing.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Ref;

// A text written on its first read; the poster keeps it alive while the
// notification is delivered.
class TextOnDemand {
public:
    virtual ~TextOnDemand() = default;
    virtual const char* text() const = 0;
};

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
    static NotificationPayload textOnDemand(const TextOnDemand* source) {
        if (!source) return none();
        NotificationPayload payload(Kind::Text, nullptr, nullptr);
        payload.m_source = source;
        return payload;
    }

    Kind kind() const { return m_kind; }
    bool isNone() const { return m_kind == Kind::None; }
    // The text, or null when the payload is not a text. Copy what you keep.
    const char* text() const { return m_source ? m_source->text() : m_text; }
    // The writer of a text written on demand, or null: an observer that
    // knows it may ask it for more than the text.
    const TextOnDemand* textSource() const { return m_source; }
    // The object, or null when the payload is not an object.
    Ref* object() const { return m_object; }

private:
    NotificationPayload(Kind kind, const char* text, Ref* object)
        : m_kind(kind), m_text(text), m_object(object) {}
    Kind m_kind;
    const char* m_text;
    Ref* m_object;
    const TextOnDemand* m_source = nullptr;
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
