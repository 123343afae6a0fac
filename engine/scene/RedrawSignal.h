#pragma once
// The flag that says the picture may have changed since it was last drawn.
// Nodes raise it on every change that shows, so it costs one store; the
// director reads and lowers it for the window (Director::needsRedraw).

namespace engine {

class RedrawSignal {
public:
    static void raise() { s_raised = true; }
    static bool isRaised() { return s_raised; }
    static void lower() { s_raised = false; }

private:
    static inline bool s_raised = true;
};

}  // namespace engine
