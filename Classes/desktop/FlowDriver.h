// What plays a flow's frames: the headless backend on a stepped clock (as
// fast as the machine goes), or the window at the wall clock's pace, where a
// person can watch. Both keep the engine's clock manual, so a flow can send
// the application to the background for hours in a moment.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/backend/Application.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"

class FlowDriver {
public:
    virtual ~FlowDriver() = default;
    virtual bool Launch(engine::Application& app) = 0;
    // One frame. bKeepWallPace: no faster than the wall clock (the network
    // is busy and its replies come at their own pace). False once the
    // application has ended (the window was closed).
    virtual bool Frame(bool bKeepWallPace) = 0;
    virtual void EnterBackground() = 0;
    virtual void EnterForeground() = 0;
    virtual bool IsWindow() const = 0;

    // Both backends draw any frame into a PNG of the frame's size.
    bool Png(const std::string& strPath);
    // A press and a release at a design point; the same in both backends.
    void Tap(float fX, float fY);
    // A finger pressed and, later, lifted at a design point (a long press
    // holds it down for frames in between).
    void Press(float fX, float fY);
    void Release(float fX, float fY);
    // The mouse's right button at a design point.
    void RightClick(float fX, float fY);
    // A finger pressed at a design point, moved by (fDX, fDY) in steps, and lifted.
    void Drag(float fX, float fY, float fDX, float fDY);
    void Back();
};

class FlowHeadlessDriver : public FlowDriver {
public:
    static constexpr double kFrame = 1.0 / 60;
    // The stepped clock starts at the wall clock's time, so dates match the server's.
    FlowHeadlessDriver();
    bool Launch(engine::Application& app) override { return m_backend.launch(app); }
    bool Frame(bool bKeepWallPace) override;
    void EnterBackground() override { m_backend.enterBackground(); }
    void EnterForeground() override { m_backend.enterForeground(); }
    bool IsWindow() const override { return false; }

private:
    engine::HeadlessBackend m_backend;
    std::chrono::steady_clock::time_point m_lastFrame;
};

class FlowWindowDriver : public FlowDriver {
public:
    FlowWindowDriver();
    bool Launch(engine::Application& app) override;
    bool Frame(bool bKeepWallPace) override;
    void EnterBackground() override { m_backend.enterBackground(); }
    void EnterForeground() override { m_backend.enterForeground(); }
    bool IsWindow() const override { return true; }

private:
    engine::SdlBackend m_backend;
    std::chrono::steady_clock::time_point m_lastFrame;
};
