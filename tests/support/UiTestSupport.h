// A screen's world for the ui tests: the headless backend with its stepped
// clock, the design resolution start-up chooses for the window, the built
// resource archive registered with the settings file's password and the
// Traditional Chinese string table, as the application has them. Frames are
// drawn offscreen into out/ui/ for people to look at.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/Configuration.h"
#include "core/LocalizedString.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/render/OffscreenRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace uitest {

// The design size start-up gives a window: 1136 high, as wide as the window's
// proportions allow but never narrower than 640.
inline engine::Size DesignSizeFor(engine::Size window) {
    const float fWidth = std::trunc(window.width * 1136 / window.height);
    return engine::Size(fWidth > 639 ? fWidth : 640, 1136);
}

class UiWorld {
public:
    explicit UiWorld(engine::Size window = engine::Size(640, 1136)) : m_backend(window), m_frame(window) {
        const engine::Size design = DesignSizeFor(window);
        engine::Director::instance().view()->setDesignResolution(
            design, design.width > 640 ? engine::ResolutionPolicy::NoBorder : engine::ResolutionPolicy::ShowAll);
        Configuration::Share()->LoadFile(SettingsPath());
        engine::FileUtils::instance().addArchive(QT_RESOURCE_DIR "/setting.zip",
                                                 Configuration::Share()->GetString("archive_password"));
        LocalizedString::Create(-1);
    }
    ~UiWorld() {
        LocalizedString::Destroy();
        Configuration::Destroy();
        engine::NotificationCenter::instance().reset();
        engine::TextureCache::instance().removeAll();
        engine::FileUtils::instance().reset();
    }
    UiWorld(const UiWorld&) = delete;
    UiWorld& operator=(const UiWorld&) = delete;

    // The shipped settings, or the file $QORTRAVEL_SETTINGS names, as the
    // application would take it (the screen tests run once more with a copy
    // whose additions are switched off).
    static std::string SettingsPath() {
        const char* pszPath = std::getenv("QORTRAVEL_SETTINGS");
        return pszPath && *pszPath ? pszPath : QT_PROJECT_DIR "/config/settings.json";
    }

    engine::HeadlessBackend& Backend() { return m_backend; }
    engine::Size WinSize() const { return engine::Director::instance().winSize(); }

    // Puts the scene on the stage.
    template <class S>
    S* Run(S* pScene) {
        engine::Director::instance().runWithScene(pScene);
        m_backend.step(1);
        return pScene;
    }
    void Seconds(double fSeconds) { m_backend.advance(fSeconds); }
    void Tap(float x, float y) { m_backend.tap(engine::Vec2(x, y)); }

    // Draws the frame into out/ui/<name>.png; pixels can then be read.
    void Png(const std::string& strName) {
        const std::string strDir = QT_PROJECT_DIR "/out/ui/";
        std::filesystem::create_directories(strDir);
        EXPECT_TRUE(m_frame.renderDirectorFrame(strDir + strName + ".png")) << strName;
    }
    // The last drawn frame's colour under a design point (y up).
    engine::Color4B At(float x, float y) const {
        const engine::Vec2 pixel = engine::Director::instance().view()->designToPixel({x, y});
        return m_frame.pixelAt(static_cast<int>(pixel.x), static_cast<int>(pixel.y));
    }

private:
    engine::HeadlessBackend m_backend;
    engine::OffscreenRenderer m_frame;
};

// One world per test, at the design size.
class UiTest : public ::testing::Test {
protected:
    UiWorld m_world;
    engine::HeadlessBackend& Backend() { return m_world.Backend(); }
};

}  // namespace uitest
