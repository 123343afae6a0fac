#include "widgets/ErrorHandleScene.h"

#include "core/LocalizedString.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "widgets/LoadingLayer.h"

using namespace engine;

namespace {

constexpr const char* kTimeoutOrFailed = "PostToTimeoutOrFailed";
constexpr const char* kSessionLost = "NetworkSessionLost";

}  // namespace

template <class TBase>
void ErrorHandling<TBase>::AddLoadingPage(bool bShowSpinner) {
    if (this->getChildByTag(kLoadingPageTag)) return;
    this->addChild(LoadingLayer::create(bShowSpinner), g_LoadingZOreder, kLoadingPageTag);
}

template <class TBase>
void ErrorHandling<TBase>::dimissLoadingPage() {
    this->removeChildByTag(kLoadingPageTag);
}

template <class TBase>
void ErrorHandling<TBase>::onAlertOk(CCAlert* pAlert) {
    if (pAlert && pAlert->tag() == kSessionLostTag) Director::instance().popToRootScene();
}

template <class TBase>
void ErrorHandling<TBase>::onEnter() {
    TBase::onEnter();
    NotificationCenter& center = NotificationCenter::instance();
    center.addObserver(this, kTimeoutOrFailed,
                       [this](const NotificationPayload&) { ShowNetworkAlert("network_error", kNetworkErrorTag); });
    center.addObserver(this, kSessionLost,
                       [this](const NotificationPayload&) { ShowNetworkAlert("login_session_lost", kSessionLostTag); });
}

template <class TBase>
void ErrorHandling<TBase>::onExit() {
    NotificationCenter::instance().removeObserver(this, kTimeoutOrFailed);
    NotificationCenter::instance().removeObserver(this, kSessionLost);
    TBase::onExit();
}

template <class TBase>
void ErrorHandling<TBase>::ShowNetworkAlert(const char* pszMessageKey, int nTag) {
    dimissLoadingPage();
    if (this->getChildByTag(nTag)) return;
    CCAlert* pAlert = CCAlert::create(nullptr, LocalText(pszMessageKey), nTag, this, ALERT_TYPE_CONFIRM,
                                      TextHAlignment::Left);
    this->addChild(pAlert, g_ErrorHandleZOreder, nTag);
}

template class ErrorHandling<Scene>;
template class ErrorHandling<Layer>;
