/*
 * A smart pointer that keeps its count inside the object it points to. Constructors from a pointer
 * or a copy add a reference, a move passes it on, and null is allowed and counts nothing.
 */
#pragma once
// Strong reference to a Ref. Copying retains, destruction releases.

#include <cstddef>
#include <functional>
#include "engine/base/Ref.h"

namespace engine {

template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Adds to the creator's reference instead of taking it over: a factory object goes from 1 to
    // 2, and back to 1 when the pool drains.
    RefPtr(T* object) : m_object(object) { retainObject(); }
    RefPtr(const RefPtr& o) : m_object(o.m_object) { retainObject(); }
    RefPtr(RefPtr&& o) noexcept : m_object(o.m_object) { o.m_object = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& o) : m_object(o.get()) { retainObject(); }
    ~RefPtr() { releaseObject(); }

    // The parameter already holds its reference before the old object is released on return, so
    // assigning a pointer to itself keeps the object alive.
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(m_object, o.m_object);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const RefPtr& o) const { return m_object == o.m_object; }
    bool operator!=(const RefPtr& o) const { return m_object != o.m_object; }
    bool operator==(const T* o) const { return m_object == o; }
    bool operator!=(const T* o) const { return m_object != o; }
    void reset() { RefPtr().swapWith(*this); }

private:
    void swapWith(RefPtr& o) { std::swap(m_object, o.m_object); }
    void retainObject() { if (m_object) static_cast<Ref*>(m_object)->retain(); }
    void releaseObject() {
        if (m_object) static_cast<Ref*>(m_object)->release();
        m_object = nullptr;
    }

    T* m_object = nullptr;
};

}  // namespace engine

// Hashes the address, in step with operator==, so equal contents in two objects remain two keys.
template <class T>
struct std::hash<engine::RefPtr<T>> {
    size_t operator()(const engine::RefPtr<T>& p) const { return std::hash<T*>()(p.get()); }
};
