#pragma once
// What drives the engine: it owns the window (or its absence), turns the
// platform's input into engine input and runs the frame loop.

namespace engine {

class Application;

class Backend {
public:
    virtual ~Backend() = default;
    // Gives the application its launch; false when it gave up.
    virtual bool launch(Application& application) = 0;
    // Runs frames until the director ends; returns the process exit code.
    virtual int run() = 0;
};

}  // namespace engine
