// What the engine calls when the application launches and when it goes to
// the background and comes back. Launching fixes the design resolution,
// creates the API client and shows the logo scene, which initialises the
// rest (InitWorld).
#pragma once

#include <cstdint>

#include "engine/backend/Application.h"
#include "engine/base/Geometry.h"

// The window in pixels, taken at launch before the design resolution applies.
extern engine::Size REAL_SCREEN_SIZE;

class AppDelegate : public engine::Application {
public:
    // The design size for a window: 1136 points high; as wide as the
    // window's proportions give when that is at least 640 points (filling the
    // window without borders), else 640 wide with bars.
    static engine::Size DesignSizeFor(engine::Size window, bool& bFillsWindow);

    void initSurfaceAttributes() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    int64_t GetBackgroundTime() const { return m_nBackgroundTime; }

private:
    void ChooseDesignResolution();
    void LoginAgainAfterALongBreak();

    int64_t m_nBackgroundTime = 0;
};
