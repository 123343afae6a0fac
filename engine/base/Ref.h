#pragma once
// Intrusive reference counting. Every engine object starts with one reference;
// a factory hands that reference to the autorelease pool, which drops it at the
// end of the frame. Whoever keeps an object longer holds a RefPtr to it.

#include <cstdint>
#include <utility>

namespace engine {

class AutoreleasePool;
template <class T> class RefPtr;
struct Factory;

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // Puts the creator's reference into the current frame's pool.
    Ref* autorelease();
    unsigned referenceCount() const { return m_referenceCount; }

    // Set by the notification centre so destruction can drop subscriptions.
    void markObserving() { m_observing = true; }
    // Set by the scheduler when it is given the object as a timer's target:
    // only such objects need their timers looked for when they go.
    void markScheduled() { m_scheduled = true; }
    bool wasScheduled() const { return m_scheduled; }

protected:
    Ref() = default;
    virtual ~Ref();

private:
    template <class T> friend class RefPtr;
    friend class AutoreleasePool;
    friend struct Factory;
    void retain() { ++m_referenceCount; }
    void release();

    unsigned m_referenceCount = 1;
    bool m_observing = false;
    bool m_scheduled = false;
};

// Makes engine objects: construct, initialise, autorelease. Classes with
// protected constructors declare `friend struct engine::Factory;`.
struct Factory {
    template <class T, class... Args>
    static T* make(Args&&... args) {
        T* object = new T();
        if (!object->init(std::forward<Args>(args)...)) {
            object->release();
            return nullptr;
        }
        object->autorelease();
        return object;
    }
};

}  // namespace engine
