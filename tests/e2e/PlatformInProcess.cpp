/*
 * Joins the tests to the Java platform layer through one system property, qortravel.settings,
 * which carries the path of a JSON settings file. The path goes in as a JVM option when the JVM is
 * started here, and through System.setProperty when one is already running.
 */
#include "e2e/PlatformInProcess.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/JsonUtil.h"
#include "support/TestFiles.h"
#include "support/TestJvm.h"

namespace e2etest {

std::string WriteShippedSettings(const std::string& strName, const Json::Value& platformMembers) {
    Json::Value settings;
    EXPECT_TRUE(JsonUtil::Parse(testfiles::ReadText(QT_PROJECT_DIR "/config/settings.json"), settings));
    for (const std::string& strKey : platformMembers.getMemberNames()) {
        // Only the named members are overwritten, so the section's others and the rest of the file
        // stay as shipped.
        settings["platform"][strKey] = platformMembers[strKey];
    }
    const std::string strPath = testjvm::TempDir() + "/" + strName;
    std::ofstream(strPath) << JsonUtil::WriteCompact(settings);
    return strPath;
}

void UsePlatform(const std::string& strSettings) {
    if (!testjvm::Started()) {
        testjvm::Start(std::string(QT_PLATFORM_JAR) + ":" + QT_GSON_JAR,
                       {"-Dqortravel.settings=" + strSettings, "-Djava.library.path=" QT_LIBRARY_DIR});
        testjvm::LocalFrame frame;
        testjvm::detail::CallStatic(&JNIEnv::CallStaticObjectMethod, "com/vek/qortravel/desktop/Launcher", "prepare",
                                    "()Ljava/nio/file/Path;");
        // The start option has already set the property, and prepare is not called on the path
        // below.
        return;
    }
    testjvm::LocalFrame frame;
    testjvm::detail::CallStatic(&JNIEnv::CallStaticObjectMethod, "java/lang/System", "setProperty",
                                "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
                                testjvm::JStrUtf8("qortravel.settings"), testjvm::JStrUtf8(strSettings));
}

}  // namespace e2etest
