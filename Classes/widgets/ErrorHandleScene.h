// What screens derive from to get a loading page and the network-error
// alerts: ErrorHandleScene for a scene, ErrorHandleLayer for a layer. Both
// listen for "PostToTimeoutOrFailed" and "NetworkSessionLost" while on the
// stage and show at most one alert of each kind; confirming the session-lost
// alert goes back to the root scene.
#pragma once

#include "engine/scene/Scene.h"
#include "widgets/CCAlert.h"

template <class TBase>
class ErrorHandling : public TBase, public CCAlertDelegate {
public:
    static constexpr int g_LoadingZOreder = 9;
    static constexpr int g_ErrorHandleZOreder = 10;
    // Fixed child tags.
    static constexpr int kLoadingPageTag = 876654;
    static constexpr int kNetworkErrorTag = -100;
    static constexpr int kSessionLostTag = 4563337;

    void dimissLoadingPage();
    void onAlertOk(CCAlert* pAlert) override;
    void onEnter() override;
    void onExit() override;

protected:
    ErrorHandling() = default;
    void AddLoadingPage(bool bShowSpinner);

private:
    void ShowNetworkAlert(const char* pszMessageKey, int nTag);
};

extern template class ErrorHandling<engine::Scene>;
extern template class ErrorHandling<engine::Layer>;

class ErrorHandleScene : public ErrorHandling<engine::Scene> {
public:
    // Adds the loading page unless one is already shown.
    void showLoadingPage(bool bShowSpinner) { AddLoadingPage(bShowSpinner); }

protected:
    friend struct engine::Factory;
    ErrorHandleScene() = default;
};

class ErrorHandleLayer : public ErrorHandling<engine::Layer> {
public:
    // Adds the loading page, with its spinner, unless one is already shown.
    void showLoadingPage() { AddLoadingPage(true); }

protected:
    friend struct engine::Factory;
    ErrorHandleLayer() = default;
};
