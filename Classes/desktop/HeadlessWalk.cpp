#include "desktop/HeadlessWalk.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/scene/Director.h"
#include "ui/LoginScene.h"
#include "ui/MainScene.h"

namespace {

constexpr double kFrame = 1.0 / 60;

std::string Environment(const char* pszName) {
    const char* pszValue = std::getenv(pszName);
    return pszValue ? pszValue : "";
}

}  // namespace

HeadlessWalk::HeadlessWalk(std::string strDirectory) : m_strDirectory(std::move(strDirectory)) {
    if (!m_strDirectory.empty() && m_strDirectory.back() != '/') m_strDirectory += '/';
}

template <class TScene>
TScene* HeadlessWalk::WaitFor(double fSeconds) {
    engine::Director& director = engine::Director::instance();
    for (double fWaited = 0; fWaited <= fSeconds; fWaited += kFrame) {
        auto* pScene = dynamic_cast<TScene*>(director.runningScene());
        if (pScene && !director.isInTransition()) return pScene;
        m_backend.step(1, kFrame);
    }
    return nullptr;
}

void HeadlessWalk::WhileNetworkWorks(const std::function<bool()>& busy) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (busy() && std::chrono::steady_clock::now() < deadline) {
        m_backend.step(1, kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void HeadlessWalk::Png(const std::string& strName) {
    const std::string strPath = m_strDirectory + std::to_string(++m_nPictures) + "-" + strName + ".png";
    if (m_backend.renderToPng(strPath)) std::printf("qortravel: drew %s\n", strPath.c_str());
}

// As a teacher does it: the account name, the password, each ended with
// return, then the login button. A remembered login needs none of it.
bool HeadlessWalk::LogIn() {
    m_backend.advance(1.0);
    if (dynamic_cast<MainScene*>(engine::Director::instance().runningScene())) return true;
    const std::string strAccount = Environment("QORTRAVEL_WALK_ACCOUNT");
    if (strAccount.empty()) {
        std::fprintf(stderr, "qortravel: no account to log in with (QORTRAVEL_WALK_ACCOUNT)\n");
        return false;
    }
    const float fWidth = engine::Director::instance().winSize().width;
    const auto typeInto = [this](engine::Vec2 box, const std::string& strText) {
        m_backend.tap(box);
        m_backend.typeText(strText);
        m_backend.pressReturn();
        m_backend.step(1);
    };
    typeInto(engine::Vec2(280, 298), strAccount);
    typeInto(engine::Vec2(280, 228), Environment("QORTRAVEL_WALK_PASSWORD"));
    Png("login-typed");
    m_backend.tap(engine::Vec2(fWidth / 2, 90));
    return true;
}

int HeadlessWalk::Run() {
    std::error_code ignored;
    std::filesystem::create_directories(m_strDirectory.empty() ? "." : m_strDirectory, ignored);
    if (!m_backend.launch(m_app)) return 1;
    m_backend.advance(0.5);
    Png("logo");
    if (!WaitFor<LoginScene>(5)) {
        std::fprintf(stderr, "qortravel: the login screen never came up\n");
        return 1;
    }
    m_backend.advance(0.1);
    Png("login");
    if (!LogIn() || !WaitFor<MainScene>(90)) {
        std::fprintf(stderr, "qortravel: the main menu never came up\n");
        return 1;
    }
    // The avatar arrives over the network at its own pace, not the stepped
    // clock's: frames go on, a few milliseconds apart, until its download
    // layer has left.
    WhileNetworkWorks([] { return MainScene::m_pMainScene && MainScene::m_pMainScene->getChildByTag(6); });
    m_backend.advance(0.2);
    Png("main-menu");
    return 0;
}
