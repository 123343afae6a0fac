// A flow's settings over the settings file the process started with: dotted
// keys reach into sections (made when missing), later steps win, and a
// source that is not JSON is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/JsonUtil.h"
#include "desktop/FlowScript.h"
#include "desktop/FlowSettings.h"

namespace {

// Only the path is made here; each test that writes files creates the folder itself before its
// first write.
const std::string kDir = (std::filesystem::temp_directory_path() / "flow-settings-test").string();

// Goes through the real parser, so the values arrive in the form a played flow gives them. The
// flow must therefore have a launch step, or the parse fails. The steps are returned by value
// because the script ends with this function.
std::vector<FlowStep> Steps(const std::string& strFlow) {
    FlowScript script;
    std::string strError;
    EXPECT_TRUE(script.Parse(strFlow, "t.flow", kDir, strError)) << strError;
    return script.GetSteps();
}

// A file that cannot be opened reads as empty text, so it shows up as a failed parse with its
// path.
Json::Value ReadJson(const std::string& strPath) {
    std::ifstream file(strPath);
    std::stringstream text;
    text << file.rdbuf();
    Json::Value root;
    EXPECT_TRUE(JsonUtil::Parse(text.str(), root)) << strPath;
    return root;
}

// tag_check starts as true, is set to false and then to 3, and ends as 3. The starting file has no
// platform section, so it has to be made for the name, while api_key, which no step mentions,
// comes through unchanged.
TEST(FlowSettingsTest, TheFlowsValuesLieOverTheStartingFile) {
    std::filesystem::create_directories(kDir);
    std::ofstream(kDir + "/start.json") << R"({"api_key": "k", "features": {"tag_check": true}})";
    const std::vector<FlowStep> steps = Steps(
        "setting features.tag_check false\nsetting platform.name a demo phone\n"
        "setting features.tag_check 3\nlaunch\n");
    std::string strError;
    ASSERT_TRUE(FlowSettings::Write(steps, kDir + "/start.json", kDir + "/flow.json", strError)) << strError;
    const Json::Value root = ReadJson(kDir + "/flow.json");
    EXPECT_EQ(root["api_key"].asString(), "k");
    EXPECT_EQ(root["features"]["tag_check"].asInt(), 3);
    EXPECT_EQ(root["platform"]["name"].asString(), "a demo phone");
}

// The message names the source file and not the output. HasAny is checked on a flow with nothing
// but a launch, which has no setting to write.
TEST(FlowSettingsTest, ASourceThatIsNotJsonIsRefused) {
    std::filesystem::create_directories(kDir);
    std::ofstream(kDir + "/broken.json") << "{ not json";
    std::string strError;
    EXPECT_FALSE(FlowSettings::Write(Steps("setting a.b 1\nlaunch\n"), kDir + "/broken.json", kDir + "/out.json",
                                     strError));
    EXPECT_EQ(strError, kDir + "/broken.json does not read as a JSON object");
    EXPECT_FALSE(FlowSettings::HasAny(Steps("launch\n")));
}

}  // namespace
