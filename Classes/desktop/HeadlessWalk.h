// The application without a window: it starts as it does in one, on the
// stepped clock, and walks through its first screens the way a teacher
// would, drawing each screen it reaches into a PNG.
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
    // Steps frames, at most fSeconds of the application's clock, until the
    // running scene is a TScene; null when it never is.
    template <class TScene>
    TScene* WaitFor(double fSeconds);
    // Steps frames, in step with the wall clock, while `busy` holds (at most 20 s).
    void WhileNetworkWorks(const std::function<bool()>& busy);
    void Png(const std::string& strName);
    bool LogIn();

    engine::HeadlessBackend m_backend;
    AppDelegate m_app;
    std::string m_strDirectory;
    int m_nPictures = 0;
};
