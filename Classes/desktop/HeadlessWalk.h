// The application without a window: it starts as it does in one, on the
// stepped clock, and walks through its screens the way a teacher would on a
// school day, drawing each screen it reaches into a PNG.
#pragma once

#include <functional>
#include <string>

#include "AppDelegate.h"
#include "engine/backend/HeadlessBackend.h"
#include "engine/scene/Scene.h"

class HeadlessWalk {
public:
    explicit HeadlessWalk(std::string strDirectory);
    // 0 when every step of the walk was reached.
    int Run();

private:
    // ---- the teacher's day, one screen after another
    bool LogIn();
    bool ReachMainMenu();
    bool OpenClass(const char* pszButtonKey, const char* pszPicture);
    bool EditTouristSettings();
    bool SubmitRollCall(const char* pszPicture);
    bool LeaveToMainMenu();
    bool SaveRollCallOffline();
    bool ViewRecords();
    bool WatchAsTeamAssistant();

    // ---- moving through the application
    // Steps frames, at most fSeconds of the application's clock, until the
    // running scene is a TScene; null when it never is.
    template <class TScene>
    TScene* WaitFor(double fSeconds);
    // Steps frames in step with the wall clock: for what happens at its own
    // pace (replies from the network, beacons from the platform's scanner).
    void RealTime(double fSeconds);
    // The same while `busy` holds, at most 20 s.
    void WhileNetworkWorks(const std::function<bool()>& busy);
    // Depth first in the running scene: the first node for which `match` holds.
    engine::Node* Find(const std::function<bool(engine::Node*)>& match) const;
    // The visible label showing the text of a message key.
    engine::Node* FindText(const char* pszKey) const;
    // A tap at the node's centre; false when there is no node.
    bool Tap(engine::Node* pNode);
    void TapAt(float x, float y);
    // The first item of the list on the screen (a class, a roll call).
    bool TapFirstListItem();
    // Confirms the alert on top of the running scene.
    bool ConfirmAlert();
    void Png(const std::string& strName);

    engine::HeadlessBackend m_backend;
    AppDelegate m_app;
    std::string m_strDirectory;
    int m_nPictures = 0;
};
