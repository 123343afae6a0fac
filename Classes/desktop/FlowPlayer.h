// Plays a flow through the running application: each step a tap, a text, a
// wait or a look at the screen, frame by frame on the driver's clock. Every
// wait has a limit, on the application's clock and on the wall clock, so a
// flow ends, held or failed, and never hangs. It draws every new screen it
// passes into a numbered PNG, and one at a failure.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "desktop/FlowDriver.h"
#include "desktop/FlowMeasure.h"
#include "desktop/FlowScript.h"
#include "desktop/FlowWorld.h"

class FlowPlayer {
public:
    // Exit statuses of Play.
    enum { kHeld = 0, kFailed = 1, kBadFlow = 2 };
    // The longest one step may take on the wall clock, whatever it waits for.
    static constexpr double kWallSecondsPerStep = 120;

    // strOut: where the PNGs go. The application is launched by the flow's
    // launch (or start) step.
    FlowPlayer(const FlowScript& script, FlowDriver& driver, FlowWorld& world, engine::Application& app,
               std::string strOut);

    // Plays the flow from its first step, or from the start step on line
    // nFromLine (0: from the first). Messages go to stderr, drawn PNGs and
    // measurements to stdout.
    int Play(int nFromLine = 0);

    // Tests: the wall-clock limit of a step.
    void SetWallSecondsPerStep(double fSeconds) { m_fWallSecondsPerStep = fSeconds; }

private:
    // ---- the steps
    bool PlayStep(const FlowStep& step);
    bool PlayAction(const FlowStep& step);
    bool Launch(size_t nStepIndex);
    bool TapNode(const std::function<engine::Node*()>& find, const std::string& strWhat, FlowTouch eTouch);
    // A tap, a long press or a right click at a design point, and the frame after it.
    bool TouchAt(engine::Vec2 point, FlowTouch eTouch);
    bool TypeStep(const FlowStep& step);
    bool Erase();
    bool Return();
    bool WaitSeconds(double fSeconds);
    bool Background(double fSeconds);
    bool Outside(bool bDone, const std::string& strWhat, const std::string& strError);
    bool Png(const std::string& strName);
    bool Say(const std::string& strText);
    bool Expect(const FlowStep& step);

    // ---- frames
    // One frame, then the beacons it heard, the screen it reached, the measurements.
    bool Frame();
    // Frames until `holds`, at most fSeconds of the application's clock and
    // the step's wall-clock limit.
    bool WaitUntil(const std::function<bool()>& holds, double fSeconds);
    bool WallLimitPassed() const;
    void WatchScreen();
    bool PictureMayHaveChanged();
    void DrawPendingScreen();
    bool NetworkBusy() const;
    bool BeaconsLive() const;
    // No transition, loading page, closing dialog or network work under way.
    bool ReadyForTouch() const;
    // Waits until a touch at a design point can be made; false (a failure reported) when none could.
    bool WaitToTouch();

    // ---- before a launch
    // The settings file the application reads, with the flow's settings up to nStepIndex.
    bool ApplySettings(size_t nStepIndex);
    // After a kill: what the steps before the start had set outside the application.
    bool RestoreOutside(size_t nStartIndex);

    bool Fail(const std::string& strExpected, const std::string& strFound);
    std::string NextPngPath(const std::string& strName);

    const FlowScript& m_script;
    FlowDriver& m_driver;
    FlowWorld& m_world;
    engine::Application& m_app;
    std::string m_strOut;
    double m_fWallSecondsPerStep = kWallSecondsPerStep;

    const FlowStep* m_pStep = nullptr;  // the step being played
    std::chrono::steady_clock::time_point m_stepStart;
    bool m_bLaunched = false;
    bool m_bBeaconsLive = false;  // heard through the machine's Bluetooth (the launch's settings)
    bool m_bFailed = false;
    long m_nFrame = 0;
    int m_nPictures = 0;

    std::string m_strScreen;          // the running scene's name at the last frame
    std::string m_strPendingScreen;   // drawn once it has been on the stage a moment
    double m_fPendingScreenAt = 0;
    const void* m_pMeasuredScene = nullptr;  // the roll-call screen whose members are measured
    uint64_t m_nRedrawsSeen = 0;             // the director's redraw count at the last look at its members
    bool m_bAwaitingMainMenu = false;
    double m_fLaunchedAt = 0;         // QORTRAVEL_LAUNCHED_AT, wall seconds
    FlowMeasure m_measure;
};
