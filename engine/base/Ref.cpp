/*
 * Counts references and deletes an object when its count reaches zero; the pool holds creators'
 * references until drain() gives them back.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include "engine/base/AutoreleasePool.h"
#include "engine/notify/NotificationCenter.h"

namespace engine {

Ref::~Ref() {
    if (m_observing) NotificationCenter::instance().removeAllObservers(this);
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

void Ref::release() {
    if (--m_referenceCount == 0) delete this;
}

AutoreleasePool& AutoreleasePool::instance() {
    // Allocated and not destroyed, so it can still be used during static destruction.
    static AutoreleasePool& pool = *new AutoreleasePool();
    return pool;
}

void AutoreleasePool::drain() {
    // Destructors may autorelease new objects; take turns until nothing is left.
    while (!m_objects.empty()) {
        // Swapped out first, because a release may add to m_objects during the loop.
        std::vector<Ref*> batch;
        batch.swap(m_objects);
        for (Ref* object : batch) object->release();
    }
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(m_objects.begin(), m_objects.end(), object) != m_objects.end();
}

}  // namespace engine
