// The engine showcase: a window, or with --png FILE an offscreen picture.

#include <cstdio>
#include <cstring>
#include <string>

#include "ShowcaseScene.h"
#include "engine/backend/Application.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/backend/SdlBackend.h"
#include "engine/fs/FileUtils.h"
#include "engine/scene/Director.h"

namespace {

class ShowcaseApplication : public engine::Application {
public:
    // The design resolution has to be set before the scene is created, because the scene's init
    // reads the director's window size and places its pieces for 640 by 1136.
    bool applicationDidFinishLaunching() override {
        engine::Director& director = engine::Director::instance();
        director.view()->setDesignResolution(engine::Size(640, 1136), engine::ResolutionPolicy::ShowAll);
        director.setClearColor(engine::Color4B(0, 0, 0, 255));
        director.runWithScene(showcase::ShowcaseScene::create());
        return true;
    }
};

// The backend has the same size as the design resolution, so the picture is not scaled. A failed
// launch or a failed write gives exit code 1.
int renderPicture(const std::string& path) {
    engine::HeadlessBackend backend(engine::Size(640, 1136));
    ShowcaseApplication application;
    if (!backend.launch(application)) return 1;
    backend.advance(0.75);  // past the first blink, with the arrow turned
    if (!backend.renderToPng(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int openWindow() {
    // Three quarters of the design size: 640 becomes 480 and 1136 becomes 852, so the shape stays
    // the same.
    engine::SdlBackend backend("QOR showcase", engine::Size(480, 852));
    ShowcaseApplication application;
    if (!backend.launch(application)) return 1;
    return backend.run();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before either branch, since the scene loads its pictures while it is being created.
    engine::FileUtils::instance().setResourceRoot(SHOWCASE_RESOURCES);
    if (argc == 3 && std::strcmp(argv[1], "--png") == 0) return renderPicture(argv[2]);
    return openWindow();
}
