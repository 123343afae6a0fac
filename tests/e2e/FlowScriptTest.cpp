// Reading a flow: every step of the vocabulary with its arguments, and every
// way a line can be wrong, each reported with its line and what is wrong
// before anything is played.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "desktop/FlowScript.h"

namespace {

// A folder with one beacon scenario, for the steps that name a file.
class FlowScriptTest : public testing::Test {
protected:
    // Creating a folder that already exists is no error, so a leftover from an earlier run does no
    // harm. The unnamed stream is destroyed at the end of its statement, which writes out and
    // closes the file before a test parses a flow that names it.
    void SetUp() override {
        m_strDir = (std::filesystem::temp_directory_path() / "flow-script-test").string();
        std::filesystem::create_directories(m_strDir);
        std::ofstream(m_strDir + "/beacons.json") << "{\"reports\":[]}";
    }
    // The folder is passed along so that a scenario name in the text is looked up there. One
    // script object may parse many texts in a row, as the bad flows do, so nothing of an earlier
    // text may remain: a remembered launch, for example, would make the next flow's launch a
    // second one.
    bool Parse(const std::string& strText, std::string& strError) {
        return m_script.Parse(strText, "t.flow", m_strDir, strError);
    }
    std::string m_strDir;
    FlowScript m_script;
};

// One flow goes through the vocabulary in a playable order: settings and beacons before launch,
// and start directly after kill. Moving a line changes the step indices and line numbers checked
// below.
TEST_F(FlowScriptTest, ReadsEveryStepWithItsArguments) {
    const std::string strFlow =
        "# a comment\n"
        "setting features.last_heard false\n"
        "setting platform.name a demo phone\n"
        "beacons beacons.json\n"
        "\n"
        "launch\n"
        "tap \"say \\\"hi\\\" \\\\ there\"\n"
        "tap key btn_login\n"
        "tap tags 6/0/17\n"
        "tap at 320.5 45\n"
        "type \"teacher01\"\n"
        "wait 2.5\n"
        "background 10860\n"
        "fault {\"path\": \"/api\", \"status\": 500}\n"
        "expect member \"王小明\" absent within 3\n"
        "expect server roll-call 12 \"Taipei Zoo gate\" present 6 absent 1\n"
        "expect warning on\n"
        "kill\n"
        "start\n"
        "expect screen MainScene\n";
    std::string strError;
    ASSERT_TRUE(Parse(strFlow, strError)) << strError;
    // A copy, because a step is erased from it further down while FindStartAt at the end still
    // works on the script's full list.
    std::vector<FlowStep> steps = m_script.GetSteps();
    // Twenty lines, less the comment and the blank one, give 18 steps.
    ASSERT_EQ(steps.size(), 18u);
    EXPECT_EQ(steps[0].eKind, FlowStepKind::Setting);
    EXPECT_EQ(steps[0].strArg, "features.last_heard");
    EXPECT_EQ(steps[0].strValue, "false");
    // The value is kept as JSON text: false above stays bare, while plain words come back inside
    // quotation marks.
    EXPECT_EQ(steps[1].strValue, "\"a demo phone\"");
    // From here each index is one lower than in the script: launch, step 3 there, is steps[2]
    // here.
    steps.erase(steps.begin());
    EXPECT_EQ(steps[1].strArg, (std::filesystem::path(m_strDir) / "beacons.json").string());
    EXPECT_EQ(steps[2].nLine, 6);
    EXPECT_EQ(steps[3].eKind, FlowStepKind::TapText);
    EXPECT_EQ(steps[3].strArg, "say \"hi\" \\ there");
    EXPECT_EQ(steps[4].eKind, FlowStepKind::TapKey);
    // The tags keep their order from the outermost down, and 0 is a valid tag.
    EXPECT_EQ(steps[5].vecTags, (std::vector<int>{6, 0, 17}));
    EXPECT_DOUBLE_EQ(steps[6].fX, 320.5);
    EXPECT_DOUBLE_EQ(steps[6].fY, 45);
    EXPECT_EQ(steps[7].strArg, "teacher01");
    EXPECT_DOUBLE_EQ(steps[8].fSeconds, 2.5);
    EXPECT_DOUBLE_EQ(steps[9].fSeconds, 10860);
    // The JSON is kept as it was written, spaces included, and is not split into words.
    EXPECT_EQ(steps[10].strArg, "{\"path\": \"/api\", \"status\": 500}");
    EXPECT_EQ(steps[11].ePlace, FlowMemberPlace::Absent);
    // The trailing "within 3" is taken off into fWithin and does not disturb the reading of the
    // place before it.
    EXPECT_DOUBLE_EQ(steps[11].fWithin, 3);
    EXPECT_EQ(steps[12].nClass, 12);
    // The quoted name counts as one argument in spite of its spaces, so the numbers after it still
    // land in nPresent and nAbsent.
    EXPECT_EQ(steps[12].strValue, "Taipei Zoo gate");
    EXPECT_EQ(steps[12].nPresent, 6);
    EXPECT_EQ(steps[12].nAbsent, 1);
    // An expectation written without "within" gets the default limit.
    EXPECT_DOUBLE_EQ(steps[12].fWithin, FlowScript::kDefaultWithin);
    EXPECT_TRUE(steps[13].bOn);
    EXPECT_EQ(m_script.FindStartAt(19), 16);
    EXPECT_EQ(m_script.FindStartAt(18), -1);  // the kill's line
}

TEST_F(FlowScriptTest, ReadsADragAndAMemberInView) {
    std::string strError;
    // A drag is a starting point followed by the distance in x and y. The distance may be
    // negative, unlike the seconds of a wait. "in view" is a place made of two words and still
    // leaves room for a limit.
    ASSERT_TRUE(Parse("launch\ndrag 320 300 0 -650.5\nexpect member \"洪俊宏\" in view within 2\n", strError))
        << strError;
    const std::vector<FlowStep>& steps = m_script.GetSteps();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[1].eKind, FlowStepKind::Drag);
    EXPECT_DOUBLE_EQ(steps[1].fX, 320);
    EXPECT_DOUBLE_EQ(steps[1].fY, 300);
    EXPECT_DOUBLE_EQ(steps[1].fDX, 0);
    EXPECT_DOUBLE_EQ(steps[1].fDY, -650.5);
    EXPECT_EQ(steps[2].ePlace, FlowMemberPlace::InView);
    EXPECT_EQ(steps[2].strArg, "洪俊宏");
    EXPECT_DOUBLE_EQ(steps[2].fWithin, 2);
}

TEST_F(FlowScriptTest, ReadsLongPressesAndRightClicksOnTheTargetsOfATap) {
    std::string strError;
    // Long presses and right clicks have no kinds of their own: eKind tells how the target is
    // named, by text, key, tags or point, and eTouch tells the gesture. Code that handles only
    // eKind would treat them all as plain taps.
    ASSERT_TRUE(Parse("launch\ntap \"王小明\"\nlong press \"王小明\"\nright click key btn_login\n"
                      "long press at 87.5 900\nright click tags 999/1/101\n",
                      strError))
        << strError;
    const std::vector<FlowStep>& steps = m_script.GetSteps();
    ASSERT_EQ(steps.size(), 6u);
    // A plain tap is marked as such, so eTouch can be read on every step that touches a target.
    EXPECT_EQ(steps[1].eTouch, FlowTouch::Tap);
    EXPECT_EQ(steps[2].eKind, FlowStepKind::TapText);
    EXPECT_EQ(steps[2].eTouch, FlowTouch::LongPress);
    EXPECT_EQ(steps[2].strArg, "王小明");
    EXPECT_EQ(steps[3].eKind, FlowStepKind::TapKey);
    EXPECT_EQ(steps[3].eTouch, FlowTouch::RightClick);
    EXPECT_EQ(steps[3].strArg, "btn_login");
    EXPECT_EQ(steps[4].eKind, FlowStepKind::TapAt);
    EXPECT_EQ(steps[4].eTouch, FlowTouch::LongPress);
    EXPECT_DOUBLE_EQ(steps[4].fX, 87.5);
    EXPECT_EQ(steps[5].eKind, FlowStepKind::TapTags);
    EXPECT_EQ(steps[5].vecTags, (std::vector<int>{999, 1, 101}));
}

TEST_F(FlowScriptTest, ReadsAMemoryLimit) {
    std::string strError;
    ASSERT_TRUE(Parse("launch\nexpect memory below 200\n", strError)) << strError;
    ASSERT_EQ(m_script.GetSteps().size(), 2u);
    EXPECT_EQ(m_script.GetSteps()[1].eKind, FlowStepKind::ExpectMemory);
    // The limit goes into nCount as a whole number, not into one of the seconds fields.
    EXPECT_EQ(m_script.GetSteps()[1].nCount, 200);
}

struct BadFlow {
    const char* pszFlow;
    // Only the beginning of the message, so a row can stop before a part that varies or is long,
    // such as the list of scenes after "takes one of".
    const char* pszError;
};

// Each flow is wrong in one place; the message names the line and the fault.
const BadFlow kBadFlows[] = {
    {"launch\njump\n", "flow t.flow:2: unknown step \"jump\""},
    {"launch\nexpect colour red\n", "flow t.flow:2: unknown expectation \"colour\""},
    {"launch\ntap \"open\n", "flow t.flow:2: a quoted text is not closed"},
    {"launch\ntap \"a\\n\"\n", "flow t.flow:2: only \\\" and \\\\ may follow a backslash"},
    {"launch\ntap Login\n", "flow t.flow:2: tap takes a quoted text, key KEY, tags T1/T2 or at X Y"},
    {"launch\ntap at 10\n", "flow t.flow:2: tap at takes a design point"},
    {"launch\nlong press Login\n", "flow t.flow:2: long press takes a quoted text, key KEY, tags T1/T2 or at X Y"},
    {"launch\nright click at 10\n", "flow t.flow:2: right click at takes a design point"},
    {"launch\nlong \"王小明\"\n", "flow t.flow:2: unknown step \"long\""},
    {"launch\ndrag 320 300 0\n", "flow t.flow:2: drag takes a design point and how far"},
    {"launch\nexpect memory 200\n", "flow t.flow:2: expect memory takes below"},
    {"launch\nexpect member \"A\" in sight\n", "flow t.flow:2: expect member takes a quoted name"},
    {"launch\ntap tags 1//2\n", "flow t.flow:2: tap tags takes whole numbers"},
    {"launch\nwait soon\n", "flow t.flow:2: wait takes seconds"},
    {"launch\nwait -1\n", "flow t.flow:2: wait takes seconds"},
    {"launch\nbackground\n", "flow t.flow:2: background takes seconds"},
    {"launch\ntype teacher01\n", "flow t.flow:2: type takes one quoted text"},
    {"launch\nexpect screen LogoScene\n", "flow t.flow:2: expect screen takes one of"},
    {"launch\nexpect member \"王小明\" late\n", "flow t.flow:2: expect member takes a quoted name"},
    {"launch\nexpect warning maybe\n", "flow t.flow:2: expect warning takes on or off"},
    {"launch\nexpect text \"a\" within x\n", "flow t.flow:2: within takes seconds"},
    {"launch\nwait 1 within 2\n", "flow t.flow:2: only an expect step takes \"within N\""},
    {"launch\nexpect server roll-calls twelve 1\n", "flow t.flow:2: expect server roll-calls takes a class id"},
    {"launch\nexpect server roll-call 12 \"x\" present 1\n", "flow t.flow:2: expect server roll-call takes"},
    {"launch\nfault {\"status\": \n", "flow t.flow:2: fault takes a JSON object or array"},
    {"launch\nfault 500\n", "flow t.flow:2: fault takes a JSON object or array"},
    {"setting features.tag_check\nlaunch\n", "flow t.flow:1: setting takes a key"},
    {"launch\nback now\n", "flow t.flow:2: back takes nothing after it"},
    {"launch\npng my/screen\n", "flow t.flow:2: png takes a name"},
    {"launch\nsay confirmed\n", "flow t.flow:2: say takes one quoted text"},
    {"beacons missing.json\nlaunch\n", "flow t.flow:1: the beacon scenario"},
    {"launch\nkill\nwait 1\nstart\n", "flow t.flow:3: a kill must be followed by start"},
    {"launch\nkill\n", "flow t.flow:2: a kill must be followed by start"},
    {"launch\nstart\n", "flow t.flow:2: start comes right after a kill"},
    {"launch\nlaunch\n", "flow t.flow:2: launch comes once"},
    {"launch\nsetting features.tag_check false\n", "flow t.flow:2: setting comes before launch"},
    {"tap key btn_login\nlaunch\n", "flow t.flow:1: the application is not launched yet"},
    {"# nothing but a comment\n", "flow t.flow: the flow has no launch step"},
};

TEST_F(FlowScriptTest, SayTakesTheTextItPrints) {
    std::string strError;
    // After the compiler the flow reads say "confirmed \"k1\"", and the parser then removes the
    // outer quotes and the backslashes.
    ASSERT_TRUE(Parse("launch\nsay \"confirmed \\\"k1\\\"\"\n", strError)) << strError;
    ASSERT_EQ(m_script.GetSteps().size(), 2u);
    EXPECT_EQ(m_script.GetSteps()[1].eKind, FlowStepKind::Say);
    EXPECT_EQ(m_script.GetSteps()[1].strArg, "confirmed \"k1\"");
    // This matters for limits too, since "within N" is accepted on expect steps alone.
    EXPECT_FALSE(m_script.GetSteps()[1].IsExpectation());
}

TEST_F(FlowScriptTest, ReportsTheLineAndTheFaultOfEveryBadFlow) {
    for (const BadFlow& bad : kBadFlows) {
        // A new string for each row, so a message from the row before cannot satisfy this one.
        std::string strError;
        EXPECT_FALSE(Parse(bad.pszFlow, strError)) << bad.pszFlow;
        // rfind with position 0 can match only at the very start, which makes it a prefix test.
        // Both checks are non-fatal, so one wrong row does not hide those after it.
        EXPECT_EQ(strError.rfind(bad.pszError, 0), 0u) << bad.pszFlow << "\n  gave: " << strError;
    }
}

TEST_F(FlowScriptTest, AMissingFlowFileIsReportedByName) {
    std::string strError;
    EXPECT_FALSE(m_script.Load(m_strDir + "/none.flow", strError));
    // The message carries the path as given and no line number, as no line was read.
    EXPECT_EQ(strError, "flow " + m_strDir + "/none.flow: cannot read the file");
}

// Unlike Parse, which is handed the folder, Load has to derive it from the flow's own path, so a
// flow works from whatever directory the process runs in.
TEST_F(FlowScriptTest, ScenarioPathsAreTakenBesideTheFlowFile) {
    const std::string strPath = m_strDir + "/beside.flow";
    // The temporary stream closes here, so the whole text is on disk before Load opens the file.
    std::ofstream(strPath) << "beacons beacons.json\nlaunch\n";
    std::string strError;
    ASSERT_TRUE(m_script.Load(strPath, strError)) << strError;
    EXPECT_EQ(m_script.GetSteps()[0].strArg, m_strDir + "/beacons.json");
}

}  // namespace
