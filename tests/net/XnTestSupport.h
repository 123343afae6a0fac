// Shared by the request-queue and downloader tests: a temporary writable
// directory, the settings pointed at the stand-in server, the headless engine
// stepping the frames, and a record of every callback the code under test made.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/HeadlessBackend.h"
#include "engine/base/RefPtr.h"
#include "core/Configuration.h"
#include "core/JsonUtil.h"
#include "core/LogUtil.h"
#include "engine/fs/FileUtils.h"
#include "net_support/StandInServer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "support/TestFiles.h"

namespace xntest {

using testfiles::ReadText;
using testfiles::WriteText;

namespace fs = std::filesystem;

// One callback as the code under test made it, with what it could read then.
struct Event {
    char cKind = '?';  // 'S' success / done, 'F' failure, 'P' progress, 'A' all done
    long long nId = 0;     // request id, or the downloader's tag
    long nHttpCode = 0;
    int nCurlCode = 0;
    bool bOverLimit = false;
    std::string strReply;
    long long nCapacity = 0;
    bool bTerminated = false;  // a zero right after the reply
    std::string strNotification;
    double dProgress[4] = {0, 0, 0, 0};
    std::thread::id thread;
};

inline std::vector<Event>& Events() {
    static std::vector<Event> s_events;
    return s_events;
}

inline std::vector<Event> EventsOf(char cKind) {
    std::vector<Event> out;
    for (const Event& event : Events())
        if (event.cKind == cKind) out.push_back(event);
    return out;
}

// Members of a recorded request.
inline std::string Field(const Json::Value& request, const char* pszName) {
    return JsonUtil::GetString(request, pszName);
}

// Everything a network test needs around the code under test.
class NetTest : public ::testing::Test {
protected:
    virtual bool UseHttps() const { return false; }
    nettest::StandInServer& Server() { return UseHttps() ? nettest::StandInServer::Https() : nettest::StandInServer::Http(); }

    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-nettest-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        engine::FileUtils::instance().reset();
        engine::FileUtils::instance().setWritablePath(m_strDir);
        Configuration::Destroy();
        LogUtil::Destroy();
        LogUtil::getInstance()->setEnable(false);
        Events().clear();
        m_pBackend = std::make_unique<engine::HeadlessBackend>();
        m_refNode = engine::Node::create();
        ASSERT_TRUE(Server().IsRunning()) << Server().GetError();
        ASSERT_TRUE(Server().Reset());
        ASSERT_TRUE(Server().ApplyClientSettings());
    }

    void TearDown() override {
        m_refNode.reset();
        m_pBackend.reset();
        Configuration::Destroy();
        LogUtil::Destroy();
        engine::FileUtils::instance().reset();
        Server().ClearFaults();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    // Runs `step` once per frame (as the API client and the download layer do)
    // and keeps the longest single call, in seconds of real time.
    void ScheduleEveryFrame(std::function<void()> step) {
        m_refNode->schedule(
            [this, step](float) {
                double dStart = nettest::RealSeconds();
                step();
                double dTook = nettest::RealSeconds() - dStart;
                if (dTook > m_dLongestStep) m_dLongestStep = dTook;
                ++m_nSteps;
            },
            0, "network");
    }

    bool StepUntil(const std::function<bool()>& done, double dSeconds = 15.0) {
        return nettest::StepFramesUntil(*m_pBackend, done, dSeconds);
    }
    bool StepUntilEvents(size_t nCount, double dSeconds = 15.0) {
        return StepUntil([nCount] { return Events().size() >= nCount; }, dSeconds);
    }
    // A few more frames, for callbacks that must not come.
    void StepFor(double dSeconds) {
        nettest::StepFramesUntil(*m_pBackend, [] { return false; }, dSeconds);
    }

    bool ApplySettings(const Json::Value& extra) { return Server().ApplyClientSettings(extra); }

    std::string m_strDir;  // the writable directory; ends with "/"
    std::unique_ptr<engine::HeadlessBackend> m_pBackend;
    engine::RefPtr<engine::Node> m_refNode;
    double m_dLongestStep = 0;
    long m_nSteps = 0;
};

}  // namespace xntest
