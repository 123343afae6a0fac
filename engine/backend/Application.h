#pragma once
// What a program built on the engine hands to a backend: the hooks the
// platform calls at launch and when it goes to and returns from the background.

namespace engine {

class Application {
public:
    virtual ~Application() = default;
    // Before the window exists; the drawing surface it asks for is noted.
    virtual void initSurfaceAttributes() {}
    // Returns false to give up the launch.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

}  // namespace engine
