#include "desktop/HeadlessWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <vector>

#include "core/LocalizedString.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/ui/EditBox.h"
#include "rollcall/RollCallScene.h"
#include "ui/CCAlert.h"
#include "ui/GroupScene.h"
#include "ui/LoginScene.h"
#include "ui/MainScene.h"
#include "ui/RecordScene.h"
#include "ui/ScrollMenu.h"
#include "ui/SettingScene.h"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr const char* kLocation = "Taipei Zoo gate";  // the box takes 20 characters
constexpr const char* kNewName = "Xiaoming";

std::string Environment(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue ? pszValue : "";
}

float Width() { return Director::instance().winSize().width; }
float Height() { return Director::instance().winSize().height; }

void Collect(Node* pNode, const std::function<bool(Node*)>& match, std::vector<Node*>& out) {
    if (!pNode || !pNode->isVisible()) return;
    if (match(pNode)) out.push_back(pNode);
    for (const auto& refChild : pNode->children()) Collect(refChild.get(), match, out);
}

std::vector<Node*> FindAll(const std::function<bool(Node*)>& match) {
    std::vector<Node*> vecFound;
    Collect(Director::instance().runningScene(), match, vecFound);
    return vecFound;
}

// Alerts still open, the topmost last.
std::vector<Node*> OpenAlerts() {
    return FindAll([](Node* p) { return dynamic_cast<CCAlert*>(p) && p->tag() != -1; });
}

bool Fail(const char* pszStep) {
    std::fprintf(stderr, "qortravel: the walk stopped at: %s\n", pszStep);
    return false;
}

}  // namespace

// The stepped clock starts at the real time, so dates match the server's.
HeadlessWalk::HeadlessWalk(std::string strDirectory)
    : m_backend(Size(640, 1136), static_cast<double>(std::time(nullptr))), m_strDirectory(std::move(strDirectory)) {
    if (!m_strDirectory.empty() && m_strDirectory.back() != '/') m_strDirectory += '/';
}

// ---------------------------------------------------------------- moving through the application

template <class TScene>
TScene* HeadlessWalk::WaitFor(double fSeconds) {
    Director& director = Director::instance();
    for (double fWaited = 0; fWaited <= fSeconds; fWaited += kFrame) {
        auto* pScene = dynamic_cast<TScene*>(director.runningScene());
        if (pScene && !director.isInTransition()) return pScene;
        m_backend.step(1, kFrame);
    }
    return nullptr;
}

void HeadlessWalk::RealTime(double fSeconds) {
    const auto start = std::chrono::steady_clock::now();
    const auto frame = std::chrono::duration<double>(kFrame);
    for (int nFrame = 1; nFrame * kFrame <= fSeconds; ++nFrame) {
        m_backend.step(1, kFrame);
        std::this_thread::sleep_until(start + nFrame * frame);
    }
}

void HeadlessWalk::WhileNetworkWorks(const std::function<bool()>& busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (busy() && std::chrono::steady_clock::now() < deadline) {
        m_backend.step(1, kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

Node* HeadlessWalk::Find(const std::function<bool(Node*)>& match) const {
    std::vector<Node*> vecFound = FindAll(match);
    return vecFound.empty() ? nullptr : vecFound.front();
}

Node* HeadlessWalk::FindText(const char* pszKey) const {
    const std::string strText = LocalText(pszKey);
    return Find([&](Node* p) {
        auto* pLabel = dynamic_cast<Label*>(p);
        return pLabel && pLabel->string() == strText;
    });
}

bool HeadlessWalk::Tap(Node* pNode) {
    if (!pNode) return false;
    const Size size = pNode->contentSize();
    m_backend.tap(pNode->convertToWorldSpace(Vec2(size.width / 2, size.height / 2)));
    m_backend.step(1);
    return true;
}

void HeadlessWalk::TapAt(float x, float y) {
    m_backend.tap(Vec2(x, y));
    m_backend.step(1);
}

bool HeadlessWalk::TapFirstListItem() {
    return Tap(Find([](Node* p) { return p->tag() == 0 && p->parent() && dynamic_cast<ScrollMenu*>(p->parent()); }));
}

bool HeadlessWalk::ConfirmAlert() {
    m_backend.advance(0.5);  // slid in
    std::vector<Node*> vecAlerts = OpenAlerts();
    if (vecAlerts.empty()) return false;
    auto* pAlert = static_cast<CCAlert*>(vecAlerts.back());
    const bool bTapped = Tap(pAlert->GetMenu()->getChildByTag(CCAlert::kConfirmTag));
    m_backend.advance(0.4);  // slid out
    return bTapped;
}

void HeadlessWalk::Png(const std::string& strName) {
    const std::string strPath = m_strDirectory + std::to_string(++m_nPictures) + "-" + strName + ".png";
    if (m_backend.renderToPng(strPath)) std::printf("qortravel: drew %s\n", strPath.c_str());
}

// ---------------------------------------------------------------- the teacher's day

// As a teacher does it: the account name, the password, each ended with
// return, then the login button. A remembered login needs none of it.
bool HeadlessWalk::LogIn() {
    m_backend.advance(1.0);
    if (dynamic_cast<MainScene*>(Director::instance().runningScene())) return true;
    const std::string strAccount = Environment("QORTRAVEL_WALK_ACCOUNT");
    if (strAccount.empty()) return Fail("the login: no account to log in with (QORTRAVEL_WALK_ACCOUNT)");
    const auto typeInto = [this](Vec2 box, const std::string& strText) {
        m_backend.tap(box);
        m_backend.typeText(strText);
        m_backend.pressReturn();
        m_backend.step(1);
    };
    typeInto(Vec2(280, 298), strAccount);
    typeInto(Vec2(280, 228), Environment("QORTRAVEL_WALK_PASSWORD"));
    Png("login-typed");
    TapAt(Width() / 2, 90);
    return true;
}

bool HeadlessWalk::ReachMainMenu() {
    if (!WaitFor<MainScene>(90)) return Fail("the main menu");
    // The avatar arrives over the network at its own pace, not the stepped
    // clock's: frames go on until its download layer has left.
    WhileNetworkWorks([] {
        return MainScene::m_pMainScene && MainScene::m_pMainScene->getChildByTag(MainScene::kDownloadLayerTag);
    });
    m_backend.advance(0.2);
    return true;
}

// From the main menu: the group selection, then the first class. Its members
// become present one by one as the demo beacons are heard.
bool HeadlessWalk::OpenClass(const char* pszButtonKey, const char* pszPicture) {
    if (!Tap(FindText(pszButtonKey)) || !WaitFor<GroupScene>(2)) return Fail("the group selection");
    RealTime(1.0);
    Png("group-selection");
    if (!TapFirstListItem() || !WaitFor<RollCallScene>(2)) return Fail("the roll-call screen");
    RealTime(2.0);
    Png(std::string(pszPicture) + "-arriving");
    RealTime(4.0);
    Png(pszPicture);
    return true;
}

// The first member renamed, the second not in use, codes generated and
// saved; back on the roll-call screen, which loads the class again.
bool HeadlessWalk::EditTouristSettings() {
    TapAt(Width() - 35, Height() - 36);
    if (!WaitFor<SettingScene>(2)) return Fail("the tourist settings");
    RealTime(1.5);
    auto* pName = dynamic_cast<EditBox*>(Find([](Node* p) { return p->tag() == SettingScene::kNameBoxTag; }));
    if (!Tap(pName)) return Fail("the tourist settings: a member's name");
    for (size_t i = pName->text().size(); i > 0; --i) m_backend.pressBackspace();
    m_backend.typeText(kNewName);
    m_backend.pressReturn();
    std::vector<Node*> vecToggles = FindAll([](Node* p) { return p->tag() == SettingScene::kNotInUseToggleTag; });
    if (vecToggles.size() < 2 || !Tap(vecToggles[1])) return Fail("the tourist settings: a member not in use");
    if (!Tap(FindText("rollcall_setting_btn1"))) return Fail("the tourist settings: the codes");
    RealTime(1.5);
    ConfirmAlert();
    Png("tourist-settings");
    if (!Tap(FindText("rollcall_setting_btn2"))) return Fail("the tourist settings: saving");
    RealTime(1.5);
    Png("tourist-settings-saved");
    ConfirmAlert();
    TapAt(35, Height() - 36);
    if (!WaitFor<RollCallScene>(2)) return Fail("back on the roll-call screen");
    RealTime(1.5);
    Png("roll-call-reloaded");
    const bool bRenamed = Find([](Node* p) {
        auto* pLabel = dynamic_cast<Label*>(p);
        return pLabel && pLabel->string() == kNewName;
    });
    return bRenamed || Fail("the renamed member on the reloaded roll-call screen");
}

// The location typed into the submission's dialog, then the answer: the
// server's, or the offline store's.
bool HeadlessWalk::SubmitRollCall(const char* pszPicture) {
    TapAt(Width() / 2, 45);
    m_backend.advance(0.5);
    std::vector<Node*> vecAlerts = OpenAlerts();
    auto* pDialog = vecAlerts.empty() ? nullptr : static_cast<CCAlert*>(vecAlerts.back());
    if (!pDialog || !Tap(pDialog->m_pInputBox)) return Fail("the location of the roll call");
    m_backend.typeText(kLocation);
    m_backend.pressReturn();
    Png(std::string(pszPicture) + "-location");
    ConfirmAlert();
    RealTime(2.0);
    Png(pszPicture);
    return ConfirmAlert() || Fail("the answer to the submission");
}

bool HeadlessWalk::LeaveToMainMenu() {
    for (int nTries = 0; nTries < 4; ++nTries) {
        if (WaitFor<MainScene>(0.5)) return true;
        TapAt(35, Height() - 36);
    }
    return Fail("back to the main menu");
}

// Switched to offline work: the next roll call waits on the device.
bool HeadlessWalk::SaveRollCallOffline() {
    TapAt(55, 95);
    const bool bSaved = OpenClass("rollcall_btn1", "roll-call-offline") && SubmitRollCall("roll-call-saved-offline") &&
                        LeaveToMainMenu();
    TapAt(55, 95);
    return bSaved;
}

// Today's records: the class counts, the class's roll calls (the one
// waiting on the device marked), the members of one of them.
bool HeadlessWalk::ViewRecords() {
    if (!Tap(FindText("rollcall_btn2")) || !WaitFor<RecordScene>(2)) return Fail("the attendance records");
    RealTime(1.5);
    Png("records-classes");
    if (!TapFirstListItem()) return Fail("the records of a class");
    RealTime(1.5);
    Png("records-roll-calls");
    if (!TapFirstListItem()) return Fail("the members of a roll call");
    RealTime(1.5);
    Png("records-members");
    return LeaveToMainMenu();
}

// The same class in team-assistant mode: a member walks away from the group,
// and after the timeout the screen warns and sounds the alarm.
bool HeadlessWalk::WatchAsTeamAssistant() {
    if (!OpenClass("rollcall_btn4", "team-assistant")) return false;
    RealTime(16.0);
    Png("team-assistant-warning");
    return LeaveToMainMenu();
}

int HeadlessWalk::Run() {
    std::error_code ignored;
    std::filesystem::create_directories(m_strDirectory.empty() ? "." : m_strDirectory, ignored);
    if (!m_backend.launch(m_app)) return 1;
    m_backend.advance(0.5);
    Png("logo");
    if (!WaitFor<LoginScene>(5)) return Fail("the login screen"), 1;
    m_backend.advance(0.1);
    Png("login");
    if (!LogIn() || !ReachMainMenu()) return 1;
    Png("main-menu");
    const bool bWalked = OpenClass("rollcall_btn1", "roll-call") && EditTouristSettings() &&
                         SubmitRollCall("roll-call-submitted") && LeaveToMainMenu() && SaveRollCallOffline() &&
                         ViewRecords() && WatchAsTeamAssistant();
    if (!bWalked) return 1;
    Png("main-menu-again");
    return 0;
}
