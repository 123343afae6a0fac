/*
 * Starts the application on the desktop for a Java launcher and hands its exit code back. The
 * launcher's arguments become a DesktopOptions, from which RunDesktop chooses between playing a
 * scripted flow, with or without a window, and running interactively in a window. The resource
 * root and the data directory are set before either path creates its AppDelegate. Bad options are
 * recorded while parsing and reported only by RunDesktop.
 */
#include "desktop/DesktopMain.h"

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "AppDelegate.h"
#include "bridge/JniHelper.h"
#include "core/Configuration.h"
#include "desktop/FlowPlayer.h"
#include "desktop/FlowScript.h"
#include "desktop/FlowWorld.h"
#include "engine/backend/SdlBackend.h"
#include "engine/fs/FileUtils.h"

namespace {

// The window a phone of the design size would show, before it is fitted to the display.
const engine::Size kWindowSize(640, 1136);

// The application's own files go where the platform layer keeps its data,
// as they do inside the phone's sandbox.
void UseDataDirectory() {
    // Has to run before the store is first used: sqliteDB::Share builds its file path from the
    // writable path once and keeps that database open. An empty setting leaves the writable path
    // alone.
    Configuration* pConfig = Configuration::Share();
    if (pConfig->GetPath().empty()) pConfig->Load();
    const std::string strData = pConfig->GetString("platform.data_directory");
    if (!strData.empty()) engine::FileUtils::instance().setWritablePath(strData);
}

int RunInWindow() {
    engine::SdlBackend backend("QOR", kWindowSize);
    // Declared after the backend, so it is destroyed while the backend still exists.
    AppDelegate app;
    if (!backend.launch(app)) {
        std::fprintf(stderr, "qortravel: cannot open the window\n");
        return 1;
    }
    return backend.run();
}

int PlayFlow(const DesktopOptions& options, bool bInWindow) {
    FlowScript script;
    std::string strError;
    // A script that does not load ends the run before any driver or application object is made.
    if (!script.Load(options.strFlow, strError)) {
        std::fprintf(stderr, "%s\n", strError.c_str());
        return FlowPlayer::kBadFlow;
    }
    std::unique_ptr<FlowDriver> pDriver;
    if (bInWindow) pDriver = std::make_unique<FlowWindowDriver>();
    else pDriver = std::make_unique<FlowHeadlessDriver>();
    FlowOutsideWorld world;
    AppDelegate app;
    // Declared last and so destroyed first, while the script, driver, world and application it was
    // given are still alive.
    FlowPlayer player(script, *pDriver, world, app, options.strOut);
    return player.Play(options.nFromLine);
}

}  // namespace

// Unknown words are passed over, and so is an option that lacks its value at the end of the list.
// A value is taken whatever it looks like: "--flow --headless" names a script called "--headless".
DesktopOptions ParseDesktopOptions(const std::vector<std::string>& vecArgs) {
    DesktopOptions options;
    for (size_t i = 0; i < vecArgs.size(); ++i) {
        const std::string& strArg = vecArgs[i];
        const bool bHasValue = i + 1 < vecArgs.size();
        if (strArg == "--headless") options.bHeadless = true;
        else if (strArg == "--resources" && bHasValue) options.strResourceRoot = vecArgs[++i];
        else if (strArg == "--flow" && bHasValue) options.strFlow = vecArgs[++i];
        else if (strArg == "--out" && bHasValue) options.strOut = vecArgs[++i];
        else if (strArg == "--from" && bHasValue) {
            const std::string& strLine = vecArgs[++i];
            char* pEnd = nullptr;
            const long nLine = std::strtol(strLine.c_str(), &pEnd, 10);
            // The whole text must be a number from 1 up: "12" is accepted, "12x" and "0" are
            // refused.
            if (strLine.empty() || *pEnd || nLine < 1) options.strError = "--from takes a line number, not " + strLine;
            else options.nFromLine = static_cast<int>(nLine);
        }
    }
    // Checked after the loop, so "--from" may stand before "--flow".
    if (options.nFromLine > 0 && options.strFlow.empty()) options.strError = "--from needs --flow FILE";
    return options;
}

int RunDesktop(const DesktopOptions& options) {
    if (!options.strError.empty()) {
        std::fprintf(stderr, "qortravel: %s\n", options.strError.c_str());
        return FlowPlayer::kBadFlow;
    }
    if (!options.strResourceRoot.empty()) engine::FileUtils::instance().setResourceRoot(options.strResourceRoot);
    UseDataDirectory();
    // With --headless the display is not even queried. A missing display turns a flow headless,
    // but leaves an interactive run with nothing to do but report it.
    const bool bInWindow = !options.bHeadless && engine::SdlBackend::displayAvailable();
    if (!options.strFlow.empty()) return PlayFlow(options, bInWindow);
    if (bInWindow) return RunInWindow();
    std::fprintf(stderr, "qortravel: without a window there is nothing to show: give --flow FILE\n");
    return FlowPlayer::kBadFlow;
}

// JNI finds this function by its name, which spells out the Java package, class and method;
// renaming either side alone breaks the call.
extern "C" JNIEXPORT jint JNICALL Java_com_vek_qortravel_desktop_Launcher_nativeMain(JNIEnv* pEnv, jclass,
                                                                                     jobjectArray jargs) {
    // A C++ exception must not cross into the Java VM, so each one ends here as exit code 1.
    try {
        std::vector<std::string> vecArgs;
        const jsize nCount = jargs ? pEnv->GetArrayLength(jargs) : 0;
        for (jsize i = 0; i < nCount; ++i) {
            auto jstr = static_cast<jstring>(pEnv->GetObjectArrayElement(jargs, i));
            std::string strArg;
            if (JniHelper::ToUtf8(pEnv, jstr, strArg)) vecArgs.push_back(strArg);
            // Local references otherwise last until the native call returns, which here is the
            // whole run of the application.
            pEnv->DeleteLocalRef(jstr);
        }
        return RunDesktop(ParseDesktopOptions(vecArgs));
    } catch (...) {
        std::fprintf(stderr, "qortravel: the main loop ended with an error\n");
        return 1;
    }
}

// Bound by name like nativeMain; converts the backend's answer to a Java boolean.
extern "C" JNIEXPORT jboolean JNICALL Java_com_vek_qortravel_desktop_Launcher_nativeRequestEnd(JNIEnv*, jclass) {
    return engine::SdlBackend::requestClose() ? JNI_TRUE : JNI_FALSE;
}
