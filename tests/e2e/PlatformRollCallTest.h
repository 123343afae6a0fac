// The roll-call screen over the real platform layer in this process's JVM
// (e2e/PlatformInProcess.h): the screen asks the platform for the Bluetooth
// state and opens scanning, the platform's scanner reports from its own
// thread through bcReturn into the bridge, and the bridge's summaries reach
// the screen through the pump.
//
// Frames are stepped in step with the wall clock, since the platform's
// scanners run on it, so the engine's clock never runs ahead of them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "bridge/ObjCalls.h"
#include "e2e/PlatformInProcess.h"
#include "screens/rollcall/RollCallUiSupport.h"
#include "support/TestJvm.h"

namespace rollui {

class PlatformRollCallTest : public RollCallUiTest {
protected:
    // The platform reads `strSettings`; called by a test's SetUp.
    void SetUpPlatform(const std::string& strSettings) {
        RollCallUiTest::SetUp();
        e2etest::UsePlatform(strSettings);
        ASSERT_TRUE(testjvm::Started());
        RollCallModel::SetBleCheckHook(nullptr);  // the platform answers
        ObjCalls_Init();                          // as start-up does, on this thread
    }
    void TearDown() override {
        DropWorld();  // the screen closes scanning
        ObjCalls_Uninit();
        testjvm::ExpectNoJniWarning();
        RollCallUiTest::TearDown();
    }

    // One frame per sixtieth of a second of wall-clock time, until done;
    // `everyFrame` runs before each frame.
    bool StepWithTheWallClock(const std::function<bool()>& done, double dSeconds,
                              const std::function<void()>& everyFrame = [] {}) {
        using WallClock = std::chrono::steady_clock;
        const WallClock::time_point start = WallClock::now();
        for (long nFrame = 1; !done(); ++nFrame) {
            if (WallClock::now() - start > std::chrono::duration<double>(dSeconds)) return false;
            everyFrame();
            Backend().step(1);
            std::this_thread::sleep_until(start + std::chrono::duration_cast<WallClock::duration>(
                                                      std::chrono::duration<double>(nFrame / 60.0)));
        }
        return true;
    }

    // The member drawn in its cell on the present side.
    bool DrawnPresent(RollCallScene* pScreen, int nId) {
        engine::MenuItemSprite* pCell = Cell(pScreen, nId);
        return pCell && pCell->userData() == Member(pScreen, nId) && Member(pScreen, nId)->m_nState == rolltest::P;
    }
};

}  // namespace rollui
