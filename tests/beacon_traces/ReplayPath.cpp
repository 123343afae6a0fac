#include "beacon_traces/ReplayPath.h"

#include <fstream>

#include "support/TestJvm.h"

namespace tracetest {
namespace {

std::string SettingsPath() { return testjvm::TempDir() + "/trace-settings.json"; }

}  // namespace

void WriteScannerSettings(const std::string& strTracePath, const std::string& strClassifierSettings) {
    std::ofstream file(SettingsPath(), std::ios::trunc);
    file << "{\"platform\": {\"bluetooth_status\": 0, \"beacon_trace\": \"" << strTracePath << "\"";
    if (!strClassifierSettings.empty()) file << ", " << strClassifierSettings;
    file << "}}\n";
}

// As the launcher starts the application: Java loads libqortravel.so (the
// same library this program links), so JNI_OnLoad finds the platform classes.
void StartJvm() {
    static const bool s_bStarted = [] {
        WriteScannerSettings("", "");
        testjvm::Start(std::string(QT_PLATFORM_JAR) + ":" + QT_GSON_JAR,
                       {"-Dqortravel.settings=" + SettingsPath(), std::string("-Djava.library.path=") + QT_LIBRARY_DIR});
        testjvm::LocalFrame frame;
        testjvm::detail::CallStatic(&JNIEnv::CallStaticObjectMethod, "com/vek/qortravel/desktop/Launcher", "prepare",
                                    "()Ljava/nio/file/Path;");
        return true;
    }();
    (void)s_bStarted;
}

}  // namespace tracetest
