#include "desktop/FlowPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/Configuration.h"
#include "core/LocalizedString.h"
#include "desktop/FlowChecks.h"
#include "desktop/FlowScreen.h"
#include "desktop/FlowSettings.h"
#include "engine/base/Clock.h"
#include "engine/input/TextInput.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"
#include "net/Network.h"
#include "net/xnDownloader.h"

using namespace engine;

namespace {

// A new screen is drawn once it has been on the stage this long (its
// pictures and first replies in), or before the next step touches it.
constexpr double kScreenSettles = 0.5;
// A screen still behind its loading page this long after it arrived is drawn as it is.
constexpr double kLoadingAtMost = 5;
// In the window a person watches: each touch or key comes a moment after the step before.
constexpr double kWindowPauseBeforeAction = 0.3;
// How long the finger of a long press rests: well past the screens' 0.6 s.
constexpr double kLongPressHold = 1.0;
// The stand-in is asked again at most this often while an expectation waits on it.
constexpr int kFramesBetweenServerReads = 15;
// The settings file the application read when the process started.
const std::string& OriginalSettingsPath() {
    // Filled on the first call and then fixed. The constructor makes that call before
    // ApplySettings can change QORTRAVEL_SETTINGS, so later launches still start from the same
    // file.
    static const std::string s_strPath = Configuration::DefaultPath();
    return s_strPath;
}

// The system clock, since the launch time it is compared with comes from outside this process.
// Step limits use the steady clock instead, which a change of the system time does not move.
double WallNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Gives 0 when the variable is unset, empty or not a number, and Launch then leaves out the main
// menu measurement.
double LaunchedAt() {
    const char* pszValue = std::getenv("QORTRAVEL_LAUNCHED_AT");
    return pszValue && *pszValue ? std::atof(pszValue) : 0;
}

std::string Quoted(const std::string& strText) { return "\"" + strText + "\""; }

// The pictures of a process that ran before a kill keep their numbers.
int LastPictureNumber(const std::string& strDirectory) {
    // atoi reads only the leading digits, so "07-MainScene.png" gives 7 and a name without a
    // leading number gives 0. A folder that cannot be opened also gives 0.
    int nLast = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(strDirectory, error)) {
        const std::string strName = entry.path().filename().string();
        if (entry.path().extension() != ".png") continue;
        nLast = std::max(nLast, std::atoi(strName.c_str()));
    }
    return nLast;
}

}  // namespace

// The script, driver, world and application are held by reference, so they must outlive the
// player.
FlowPlayer::FlowPlayer(const FlowScript& script, FlowDriver& driver, FlowWorld& world, Application& app,
                       std::string strOut)
    : m_script(script), m_driver(driver), m_world(world), m_app(app), m_strOut(std::move(strOut)) {
    OriginalSettingsPath();
    // Paths are built as folder + "/" + name, so an empty folder would point at the file system's
    // root.
    if (m_strOut.empty()) m_strOut = ".";
}

// Returns kBadFlow only when nFromLine matches no start step; a step that does not hold gives
// kFailed. Steps after the first failure are not played.
int FlowPlayer::Play(int nFromLine) {
    std::error_code ignored;
    std::filesystem::create_directories(m_strOut, ignored);
    const std::vector<FlowStep>& vecSteps = m_script.GetSteps();
    size_t nFirst = 0;
    if (nFromLine > 0) {
        const int nStart = m_script.FindStartAt(nFromLine);
        if (nStart < 0) {
            std::fprintf(stderr, "flow %s:%d: --from names no start step\n", m_script.GetName().c_str(), nFromLine);
            return kBadFlow;
        }
        nFirst = static_cast<size_t>(nStart);
        // Numbering goes on after the highest picture found: with 07 in the folder the next one is
        // 08, and nothing drawn before the kill is overwritten.
        m_nPictures = LastPictureNumber(m_strOut);
        if (!RestoreOutside(nFirst)) return kFailed;
    }
    for (size_t i = nFirst; i < vecSteps.size() && !m_bFailed; ++i) {
        // Fail reads m_pStep for the line it reports, and the wall-clock limit counts from
        // m_stepStart, so both are set before the step runs.
        m_pStep = &vecSteps[i];
        m_stepStart = std::chrono::steady_clock::now();
        // Launch needs the index rather than the step, because its settings are gathered from the
        // steps before it.
        const bool bHeld = (m_pStep->eKind == FlowStepKind::Launch || m_pStep->eKind == FlowStepKind::Start)
                               ? Launch(i)
                               : PlayStep(*m_pStep);
        // Catches a step that returned false without a report, so that the flow still ends as
        // failed with a message.
        if (!bHeld && !m_bFailed) Fail("the step to be played", "it could not be");
    }
    // The last step may end before its screen has settled long enough to be drawn by WatchScreen.
    if (!m_bFailed) DrawPendingScreen();
    m_measure.Print(stdout);
    std::fflush(stdout);
    return m_bFailed ? kFailed : kHeld;
}

// ---------------------------------------------------------------- the steps

bool FlowPlayer::PlayStep(const FlowStep& step) {
    if (step.IsExpectation()) return Expect(step);
    switch (step.eKind) {
        case FlowStepKind::Setting: return true;  // read at launch
        case FlowStepKind::Beacons:
            return Outside(m_world.UseBeaconScenario(step.strArg), "the beacon scenario " + step.strArg,
                           "the platform layer did not take it");
        case FlowStepKind::Offline:
        case FlowStepKind::Online: {
            std::string strError;
            const bool bOnline = step.eKind == FlowStepKind::Online;
            return Outside(m_world.SetDeviceOnline(bOnline, strError), bOnline ? "online" : "offline", strError);
        }
        case FlowStepKind::Fault: {
            std::string strError;
            return Outside(m_world.QueueServerFaults(step.strArg, strError), "the faults queued", strError);
        }
        case FlowStepKind::Kill: {
            DrawPendingScreen();
            std::fflush(stdout);
            const std::vector<FlowStep>& vecSteps = m_script.GetSteps();
            m_world.KillAndResumeAt(m_strOut, vecSteps[static_cast<size_t>(m_pStep - vecSteps.data()) + 1].nLine);
            return Fail("the process ended by the kill", "it is still running");
        }
        case FlowStepKind::Wait: return WaitSeconds(step.fSeconds);
        case FlowStepKind::Background: return Background(step.fSeconds);
        case FlowStepKind::Png:
            DrawPendingScreen();
            return Png(step.strArg);
        case FlowStepKind::Say: return Say(step.strArg);
        default: return PlayAction(step);
    }
}

// Steps that touch the screen: the new screen is drawn first, as it looked
// (a tap that waits for a loading page draws it once the page has gone).
bool FlowPlayer::PlayAction(const FlowStep& step) {
    if (!FlowScreen::LoadingShown()) DrawPendingScreen();
    if (m_driver.IsWindow() && !WaitSeconds(kWindowPauseBeforeAction)) return false;
    switch (step.eKind) {
        case FlowStepKind::TapText:
            return TapNode([&] { return FlowScreen::FindLabel(step.strArg); }, "a visible label " + Quoted(step.strArg),
                           step.eTouch);
        case FlowStepKind::TapKey: {
            const std::string strText = LocalText(step.strArg.c_str());
            if (strText == step.strArg) return Fail("a string-table key " + step.strArg, "no such key");
            return TapNode([=] { return FlowScreen::FindLabel(strText); },
                           "a visible label " + Quoted(strText) + " (" + step.strArg + ")", step.eTouch);
        }
        case FlowStepKind::TapTags:
            return TapNode([&] { return FlowScreen::FindTagPath(step.vecTags); }, "a visible node at the tag path",
                           step.eTouch);
        case FlowStepKind::TapAt:
            if (!WaitToTouch()) return false;
            return TouchAt(Vec2(static_cast<float>(step.fX), static_cast<float>(step.fY)), step.eTouch);
        case FlowStepKind::Drag:
            if (!WaitToTouch()) return false;
            m_driver.Drag(static_cast<float>(step.fX), static_cast<float>(step.fY), static_cast<float>(step.fDX),
                          static_cast<float>(step.fDY));
            return Frame();
        case FlowStepKind::Type: return TypeStep(step);
        case FlowStepKind::Erase: return Erase();
        case FlowStepKind::Return: return Return();
        case FlowStepKind::Back:
            m_driver.Back();
            return Frame();
        default: return Fail("a step the player knows", "none");
    }
}

bool FlowPlayer::WaitToTouch() {
    if (!WaitUntil([this] { return ReadyForTouch(); }, FlowScript::kDefaultWithin))
        return m_bFailed ? false : Fail("the screen ready for a touch", "a loading page or a closing dialog");
    DrawPendingScreen();
    return true;
}

bool FlowPlayer::Launch(size_t nStepIndex) {
    if (!ApplySettings(nStepIndex)) return false;
    m_fLaunchedAt = LaunchedAt();
    if (!m_driver.Launch(m_app)) return Fail("the application launched", "it gave up");
    m_bLaunched = true;
    // The settings were read at the launch and stay as they are while it runs.
    m_bBeaconsLive = Configuration::Share()->GetString("platform.beacon_source") == "bluez";
    m_bAwaitingMainMenu = m_fLaunchedAt > 0;
    m_world.UseSteppedBeaconClock(Clock::now());
    return Frame();
}

// The target may still be on its way (a transition, a reply): it is waited
// for. As a teacher waits for a loading page, a tap also waits for the
// loading page or a closing dialog to go and the network to be quiet, and for a node sliding in to stand still.
bool FlowPlayer::TapNode(const std::function<Node*()>& find, const std::string& strWhat, FlowTouch eTouch) {
    Node* pNode = nullptr;
    Vec2 previous(-1e9f, -1e9f);
    const bool bFound = WaitUntil([&] {
        pNode = ReadyForTouch() ? find() : nullptr;
        if (!pNode) return false;
        const Vec2 centre = FlowScreen::CentreOf(pNode);
        const bool bStill = std::fabs(centre.x - previous.x) < 0.5f && std::fabs(centre.y - previous.y) < 0.5f;
        previous = centre;
        return bStill;
    }, FlowScript::kDefaultWithin);
    if (!bFound) return m_bFailed ? false : Fail(strWhat, FlowScreen::VisibleTexts());
    DrawPendingScreen();
    return TouchAt(FlowScreen::CentreOf(pNode), eTouch);
}

bool FlowPlayer::TouchAt(Vec2 point, FlowTouch eTouch) {
    switch (eTouch) {
        case FlowTouch::Tap: m_driver.Tap(point.x, point.y); break;
        case FlowTouch::RightClick: m_driver.RightClick(point.x, point.y); break;
        case FlowTouch::LongPress:
            m_driver.Press(point.x, point.y);
            if (!WaitSeconds(kLongPressHold)) return false;
            m_driver.Release(point.x, point.y);
            break;
    }
    return Frame();
}

bool FlowPlayer::TypeStep(const FlowStep& step) {
    if (!TextInput::instance().hasFocus()) return Fail("a text box with the focus", "none has it");
    TextInput::instance().insertText(step.strArg);
    return Frame();
}

// The byte count is only an upper bound on the presses: "Zoë" has four bytes in UTF-8 but needs
// three, and the check for an empty text ends the loop. If deleting has no effect, the bound still
// ends it and the step fails.
bool FlowPlayer::Erase() {
    TextInput& input = TextInput::instance();
    auto* pBox = dynamic_cast<EditBox*>(input.focused());
    if (!pBox) return Fail("a text box with the focus", "none has it");
    // One character a press; a character is at least one byte.
    for (size_t n = pBox->text().size(); n > 0 && !pBox->text().empty(); --n) input.deleteBackward();
    if (!pBox->text().empty()) return Fail("the text box empty", Quoted(pBox->text()));
    return Frame();
}

// With the focus in a text box the return goes to that box; otherwise Enter is pressed and
// released for the key listeners.
bool FlowPlayer::Return() {
    if (TextInput::instance().hasFocus()) {
        TextInput::instance().insertReturn();
    } else {
        EventDispatcher& dispatcher = Director::instance().eventDispatcher();
        dispatcher.keyPressed(KeyCode::Enter);
        dispatcher.keyReleased(KeyCode::Enter);
    }
    return Frame();
}

bool FlowPlayer::WaitSeconds(double fSeconds) {
    // The small tolerance absorbs rounding in the summed frame times, which could otherwise cost
    // one more frame. The limit is a second longer than the wait, so that the condition is
    // normally what ends it.
    const double fUntil = Clock::now() + fSeconds;
    if (WaitUntil([&] { return Clock::now() >= fUntil - 1e-9; }, fSeconds + 1)) return true;
    return m_bFailed ? false : Fail(std::to_string(fSeconds) + " s of the application's clock", "the wall-clock limit first");
}

// The clock jumps while the application is away, as a phone's does while it sleeps.
bool FlowPlayer::Background(double fSeconds) {
    // Drawn before leaving, as the jump of the clock could change what the screen shows. The clock
    // moves between the two calls, so the application finds the time gone when it returns; the
    // next Frame brings the beacon clock up to it.
    DrawPendingScreen();
    m_driver.EnterBackground();
    Clock::advance(fSeconds);
    m_driver.EnterForeground();
    return Frame();
}

// strError must stay a reference: callers fill it in the same argument list that computes bDone,
// and the reference shows the final text whatever the order of evaluation.
bool FlowPlayer::Outside(bool bDone, const std::string& strWhat, const std::string& strError) {
    return bDone || Fail(strWhat, strError.empty() ? "a refusal" : strError);
}

bool FlowPlayer::Png(const std::string& strName) {
    const std::string strPath = NextPngPath(strName);
    if (!m_driver.Png(strPath)) return Fail("the screen drawn into " + strPath, "it could not be drawn");
    std::printf("qortravel: drew %s\n", strPath.c_str());
    std::fflush(stdout);
    return true;
}

// A line for whoever runs the flow from outside, at once: the steps before
// it have held, and nothing else happened in between.
bool FlowPlayer::Say(const std::string& strText) {
    std::printf("flow-say %s\n", strText.c_str());
    std::fflush(stdout);
    return true;
}

bool FlowPlayer::Expect(const FlowStep& step) {
    std::string strExpected, strFound;
    const bool bOnServer =
        step.eKind == FlowStepKind::ExpectServerRollCalls || step.eKind == FlowStepKind::ExpectServerRollCall;
    // Starts one interval back so that the first look reads at once: at frame 0 the difference is
    // 15, which is not below 15. After a read at frame 40 the next comes at frame 55.
    long nLastRead = -kFramesBetweenServerReads;
    bool bHeld = false;
    const bool bEnded = WaitUntil([&] {
        if (bOnServer && m_nFrame - nLastRead < kFramesBetweenServerReads) return false;
        nLastRead = m_nFrame;
        bHeld = FlowChecks::Holds(step, m_world, strExpected, strFound);
        return bHeld;
    }, step.fWithin);
    if (bEnded && bHeld) return true;
    if (m_bFailed) return false;
    // The last look decides what is reported.
    if (FlowChecks::Holds(step, m_world, strExpected, strFound)) return true;
    // Rounded up, so a limit of 2.5 s is reported as 3 and one of 0.2 s as 1 rather than 0.
    return Fail(strExpected + " within " + std::to_string(static_cast<int>(std::ceil(step.fWithin))) + " s", strFound);
}

// ---------------------------------------------------------------- frames

bool FlowPlayer::Frame() {
    if (!m_driver.Frame(NetworkBusy() || BeaconsLive())) return Fail("the application running", "it has ended");
    ++m_nFrame;
    if (m_bLaunched) {
        m_world.AdvanceBeaconClock(Clock::now());
        if (m_world.BeaconDeliveriesWaiting()) m_measure.OnDeliveries(m_world.TakeBeaconDeliveries(), m_nFrame);
    }
    WatchScreen();
    return true;
}

// The condition is tested before the first frame, so one that already holds costs no time and a
// limit of 0 still gets one look. False means either limit passed or a frame failed; m_bFailed
// tells the callers which.
bool FlowPlayer::WaitUntil(const std::function<bool()>& holds, double fSeconds) {
    const double fDeadline = Clock::now() + fSeconds;
    while (!holds()) {
        if (Clock::now() >= fDeadline || WallLimitPassed()) return false;
        if (!Frame()) return false;
    }
    return true;
}

// Counted from the start of the step, so several waits inside one step share a single limit.
bool FlowPlayer::WallLimitPassed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_stepStart).count() >
           m_fWallSecondsPerStep;
}

void FlowPlayer::WatchScreen() {
    if (!FlowScreen::IsSettled()) return;
    const std::string strScreen = FlowScreen::RunningName();
    if (strScreen != m_strScreen) {
        m_strScreen = strScreen;
        m_strPendingScreen = strScreen;
        m_fPendingScreenAt = Clock::now() + kScreenSettles;
    }
    // A new screen is drawn once it shows what it came for, not its loading
    // page; the tree is looked through only while a screen waits to be drawn.
    const double fNow = Clock::now();
    if (!m_strPendingScreen.empty() && fNow >= m_fPendingScreenAt &&
        (fNow >= m_fPendingScreenAt + kLoadingAtMost || !FlowScreen::LoadingShown()))
        DrawPendingScreen();
    if (m_bAwaitingMainMenu && strScreen == "MainScene") {
        m_bAwaitingMainMenu = false;
        std::printf("flow-measure main-menu-after-launch %.3f\n", WallNow() - m_fLaunchedAt);
        std::fflush(stdout);
    }
    const void* pScene = FlowScreen::RollCall();
    const bool bNewScene = pScene != m_pMeasuredScene;
    if (bNewScene) {
        m_measure.ForgetScreen();
        m_pMeasuredScene = pScene;
    }
    if (pScene && (bNewScene || PictureMayHaveChanged()))
        m_measure.OnDrawn(FlowScreen::DrawnMembers(), m_nFrame, Clock::now());
}

// A frame the window did not draw showed the members the last drawn one did:
// nothing on the stage changed. Without a window the signal stays raised.
bool FlowPlayer::PictureMayHaveChanged() {
    const Director& director = Director::instance();
    const bool bChanged = director.needsRedraw() || director.redrawCount() != m_nRedrawsSeen;
    m_nRedrawsSeen = director.redrawCount();
    return bChanged;
}

// A screen that has already been left is dropped, since the picture would show another one under
// its name. Png's result can be ignored here because a failure sets m_bFailed, which ends Play's
// loop.
void FlowPlayer::DrawPendingScreen() {
    if (m_strPendingScreen.empty()) return;
    const std::string strName = m_strPendingScreen;
    m_strPendingScreen.clear();
    if (strName == FlowScreen::RunningName()) Png(strName);
}

bool FlowPlayer::ReadyForTouch() const {
    return FlowScreen::IsSettled() && !NetworkBusy() && !FlowScreen::LoadingShown() && !FlowScreen::DialogClosing();
}

// Replies come at their own pace, not the stepped clock's.
bool FlowPlayer::NetworkBusy() const {
    // Either the request queue or a running download counts as busy.
    Network* pNetwork = Network::getInstance();
    if (pNetwork && !pNetwork->isStop()) return true;
    return xnDownloader::getInstance()->HasMultiHandle();
}

// Beacons heard through the machine's Bluetooth arrive on the wall clock: a
// stepped clock that ran ahead of them would time a member out before the
// first advertisement came.
bool FlowPlayer::BeaconsLive() const { return m_bLaunched && m_bBeaconsLive; }

// ---------------------------------------------------------------- before a launch

bool FlowPlayer::ApplySettings(size_t nStepIndex) {
    const std::vector<FlowStep>& vecSteps = m_script.GetSteps();
    // Only steps before this launch count, so a setting placed after it takes effect at the next
    // launch.
    const std::vector<FlowStep> vecBefore(vecSteps.begin(), vecSteps.begin() + static_cast<long>(nStepIndex));
    const std::string strPath = m_strOut + "/flow-settings.json";
    std::string strError;
    if (!FlowSettings::Write(vecBefore, OriginalSettingsPath(), strPath, strError))
        return Fail("the flow's settings in " + strPath, strError);
    // Without settings in the flow the environment is left alone. Otherwise the variable is set
    // first and the configuration loaded again, so that values already in memory are replaced.
    if (!FlowSettings::HasAny(vecBefore)) return true;
    setenv("QORTRAVEL_SETTINGS", strPath.c_str(), 1);
    return Configuration::Share()->Load() || Fail("the flow's settings in " + strPath, "a file that cannot be read");
}

// The beacon scenario and the device's network are the platform's and the
// stand-in's; a new process starts without them.
bool FlowPlayer::RestoreOutside(size_t nStartIndex) {
    const std::vector<FlowStep>& vecSteps = m_script.GetSteps();
    const FlowStep* pBeacons = nullptr;
    const FlowStep* pNetwork = nullptr;
    // The last step of each kind wins: offline followed by online replays only the online. Faults
    // queued before the kill are not queued again.
    for (size_t i = 0; i < nStartIndex; ++i) {
        if (vecSteps[i].eKind == FlowStepKind::Beacons) pBeacons = &vecSteps[i];
        if (vecSteps[i].eKind == FlowStepKind::Offline || vecSteps[i].eKind == FlowStepKind::Online)
            pNetwork = &vecSteps[i];
    }
    for (const FlowStep* pStep : {pBeacons, pNetwork}) {
        if (!pStep) continue;
        m_pStep = pStep;
        m_stepStart = std::chrono::steady_clock::now();
        if (!PlayStep(*pStep)) return false;
    }
    return true;
}

// Only the first failure is reported. The result is always false, so callers can return it
// directly.
bool FlowPlayer::Fail(const std::string& strExpected, const std::string& strFound) {
    if (m_bFailed) return false;
    m_bFailed = true;
    std::string strScreen = "none";
    if (m_bLaunched) {
        // Calls the driver rather than Png, so a picture that cannot be drawn just leaves "none"
        // in the message.
        const std::string strPath = NextPngPath("failed-line" + std::to_string(m_pStep ? m_pStep->nLine : 0));
        if (m_driver.Png(strPath)) strScreen = strPath;
    }
    std::fprintf(stderr, "flow %s:%d: %s: expected %s, found %s; screen: %s\n", m_script.GetName().c_str(),
                 m_pStep ? m_pStep->nLine : 0, m_pStep ? m_pStep->strText.c_str() : "", strExpected.c_str(),
                 strFound.c_str(), strScreen.c_str());
    return false;
}

std::string FlowPlayer::NextPngPath(const std::string& strName) {
    char szNumber[16];
    // Raised before use, so a new folder starts at 01. The width is a minimum: after 99 comes 100.
    // A number is used up even if the drawing then fails.
    std::snprintf(szNumber, sizeof szNumber, "%02d", ++m_nPictures);
    return m_strOut + "/" + szNumber + "-" + strName + ".png";
}
