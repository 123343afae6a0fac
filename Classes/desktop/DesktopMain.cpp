#include "desktop/DesktopMain.h"

#include <jni.h>

#include <cstdio>

#include "AppDelegate.h"
#include "bridge/JniHelper.h"
#include "core/Configuration.h"
#include "desktop/HeadlessWalk.h"
#include "engine/backend/SdlBackend.h"
#include "engine/fs/FileUtils.h"

namespace {

// The window a phone of the design size would show, before it is fitted to the display.
const engine::Size kWindowSize(640, 1136);

// The application's own files go where the platform layer keeps its data,
// as they do inside the phone's sandbox.
void UseDataDirectory() {
    Configuration* pConfig = Configuration::Share();
    if (pConfig->GetPath().empty()) pConfig->Load();
    const std::string strData = pConfig->GetString("platform.data_directory");
    if (!strData.empty()) engine::FileUtils::instance().setWritablePath(strData);
}

int RunInWindow() {
    engine::SdlBackend backend("QOR", kWindowSize);
    AppDelegate app;
    if (!backend.launch(app)) {
        std::fprintf(stderr, "qortravel: cannot open the window\n");
        return 1;
    }
    return backend.run();
}

}  // namespace

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& vecArgs) {
    DesktopOptions options;
    for (size_t i = 0; i < vecArgs.size(); ++i) {
        const std::string& strArg = vecArgs[i];
        const bool bHasValue = i + 1 < vecArgs.size();
        if (strArg == "--headless") options.bHeadless = true;
        else if (strArg == "--resources" && bHasValue) options.strResourceRoot = vecArgs[++i];
        else if (strArg == "--walk" && bHasValue) options.strWalkDirectory = vecArgs[++i];
    }
    return options;
}

int RunDesktop(const DesktopOptions& options) {
    if (!options.strResourceRoot.empty()) engine::FileUtils::instance().setResourceRoot(options.strResourceRoot);
    UseDataDirectory();
    if (!options.bHeadless && engine::SdlBackend::displayAvailable()) return RunInWindow();
    return HeadlessWalk(options.strWalkDirectory).Run();
}

extern "C" JNIEXPORT jint JNICALL Java_com_vek_qortravel_desktop_Launcher_nativeMain(JNIEnv* pEnv, jclass,
                                                                                     jobjectArray jargs) {
    try {
        std::vector<std::string> vecArgs;
        const jsize nCount = jargs ? pEnv->GetArrayLength(jargs) : 0;
        for (jsize i = 0; i < nCount; ++i) {
            auto jstr = static_cast<jstring>(pEnv->GetObjectArrayElement(jargs, i));
            std::string strArg;
            if (JniHelper::ToUtf8(pEnv, jstr, strArg)) vecArgs.push_back(strArg);
            pEnv->DeleteLocalRef(jstr);
        }
        return RunDesktop(ParseDesktopOptions(vecArgs));
    } catch (...) {
        std::fprintf(stderr, "qortravel: the main loop ended with an error\n");
        return 1;
    }
}
