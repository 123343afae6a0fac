#pragma once
// Holds the creators' references of objects made this frame; the director
// drains it at the end of every frame.

#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
public:
    static AutoreleasePool& instance();

    void add(Ref* object) { m_objects.push_back(object); }
    // Releases everything added so far, including objects added while draining.
    void drain();
    bool contains(const Ref* object) const;
    size_t size() const { return m_objects.size(); }

private:
    AutoreleasePool() = default;
    std::vector<Ref*> m_objects;
};

}  // namespace engine
