// The avatar download page against the real stand-in server on loopback: no
// page without an address, the picture saved into res/ under its name, the
// percentage and the file counts as the bytes trickle in, the failures with
// their log line, names that must not leave res/, and the size cap.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "engine/base/Clock.h"
#include "core/LogUtil.h"
#include "core/Utils.h"
#include "engine/ui/Menu.h"
#include "net/xnDownloader.h"
#include "net_support/StandInServer.h"
#include "screens/menu/DownloadLayer.h"
#include "support/TestFiles.h"
#include "support/UiTestSupport.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace uitest {
namespace {

namespace fs = std::filesystem;

// What the writable directory holds, the log folder left out: every entry
// with its kind, and a plain file's bytes.
using Listing = std::map<std::string, std::string>;

Listing ListTree(const std::string& strRoot) {
    Listing listing;
    std::error_code error;
    for (fs::recursive_directory_iterator it(strRoot, error), end; it != end; it.increment(error)) {
        const std::string strName = fs::relative(it->path(), strRoot).string();
        if (strName == "log" || strName.rfind("log/", 0) == 0) continue;
        const fs::file_type eType = it->symlink_status().type();
        if (eType == fs::file_type::regular)
            listing[strName] = "file:" + testfiles::ReadText(it->path().string());
        else if (eType == fs::file_type::symlink)
            listing[strName] = "link:" + fs::read_symlink(it->path()).string();
        else
            listing[strName] = "kind:" + std::to_string(static_cast<int>(eType));
    }
    return listing;
}

class DownloadLayerTest : public UiTest {
protected:
    nettest::StandInServer& Server() { return nettest::StandInServer::Http(); }

    void SetUp() override {
        std::string strPattern = (fs::temp_directory_path() / "qortravel-download-XXXXXX").string();
        ASSERT_NE(mkdtemp(strPattern.data()), nullptr);
        m_strDir = strPattern + "/";
        FileUtils::instance().setWritablePath(m_strDir);
        xnDownloader::Destroy();
        GameData::Destroy();
        LogUtil::Destroy();
        LogUtil::getInstance()->setEnable(true);
        LogUtil::getInstance()->setLevelCtrl(LEVEL_NONE);
        ASSERT_TRUE(Server().IsRunning()) << Server().GetError();
        ASSERT_TRUE(Server().Reset());
        ASSERT_TRUE(Server().ApplyClientSettings());

        m_pScene = m_world.Run(Scene::create());
        m_refObserver = Node::create();
        Observe("NTF_DOWNLOAD_FINISH", m_nFinished);
        Observe("NTF_DOWNLOAD_FAILD", m_nFailed);
    }

    void TearDown() override {
        m_pScene->removeAllChildren();
        Backend().step();
        xnDownloader::Destroy();
        GameData::Destroy();
        LogUtil::Destroy();
        Server().ClearFaults();
        std::error_code ignored;
        fs::remove_all(m_strDir, ignored);
    }

    void Observe(const char* pszName, int& nCount) {
        NotificationCenter::instance().addObserver(m_refObserver.get(), pszName,
                                                   [this, &nCount](const NotificationPayload& payload) {
                                                       ++nCount;
                                                       m_bObjectPosted |= !payload.isNone();
                                                   });
    }

    void Fault(const Json::Value& fault) { ASSERT_TRUE(Server().SetFault(fault)) << fault.toStyledString(); }
    Json::Value FaultOn(const std::string& strPath, const char* pszMode) {
        Json::Value fault;
        fault["path"] = strPath;
        fault["mode"] = pszMode;
        return fault;
    }
    // A drawn portrait of the server's, to be served under any name.
    std::string Portrait() {
        std::string strPng;
        EXPECT_EQ(Server().Send("GET", "/avatars/teacher07.png", "", &strPng), 200);
        EXPECT_EQ(strPng.substr(1, 3), "PNG");
        return strPng;
    }
    Json::Value ServedAs(const std::string& strPath, const std::string& strBytes) {
        Json::Value fault = FaultOn(strPath, "body");
        // The server reads the standard alphabet; ours writes the URL-safe one.
        std::string strBase64 = base64_encode(strBytes);
        std::replace(strBase64.begin(), strBase64.end(), '-', '+');
        std::replace(strBase64.begin(), strBase64.end(), '_', '/');
        fault["body_b64"] = strBase64;
        fault["content_type"] = "image/png";
        return fault;
    }

    // The page for the logged-in user's avatar, on the scene when there is one.
    DownloadLayer* Open(const std::string& strAvatar) {
        GameData::Share()->m_PlayerInfo.m_strAvatar = strAvatar;
        DownloadLayer* pLayer = DownloadLayer::create(1, 0, true);
        if (pLayer) m_pScene->addChild(pLayer);
        return pLayer;
    }
    bool RunUntilPosted() {
        return nettest::StepFramesUntil(Backend(), [this] { return m_nFinished + m_nFailed > 0; }, 15.0);
    }
    // The page stays 0.1 s after its notification, then leaves the scene.
    void ExpectGoneAfterATenth() {
        m_world.Seconds(0.05);
        EXPECT_EQ(m_pScene->childCount(), 1u) << "still showing";
        m_world.Seconds(0.1);
        EXPECT_EQ(m_pScene->childCount(), 0u) << "removed";
        EXPECT_EQ(DownloadLayer::GetCurrent(), nullptr);
    }

    // Whether some pixel of the last drawn frame inside the box is near white.
    bool HasBrightPixel(Rect box) const {
        for (float y = box.origin.y; y < box.origin.y + box.size.height; y += 1)
            for (float x = box.origin.x; x < box.origin.x + box.size.width; x += 1)
                if (m_world.At(x, y).r > 200) return true;
        return false;
    }

    std::string ResPath(const std::string& strName) const { return m_strDir + "res/" + strName; }
    std::string LogText() { return testfiles::ReadText(LogUtil::getInstance()->getFilePath()); }
    void ClearLog() { testfiles::WriteText(LogUtil::getInstance()->getFilePath(), ""); }
    std::string FailureLine(const std::string& strUrl) { return "(DownLoadIconFailFunc)] download file fail(" + strUrl + ")"; }
    // The failure's whole path: posted once with no object, logged with the
    // address, nothing written, the page gone a tenth later.
    void ExpectFailedLoggedAndNothingWritten(DownloadLayer* pLayer, const std::string& strUrl) {
        EXPECT_EQ(m_nFailed, 1);
        EXPECT_EQ(m_nFinished, 0);
        EXPECT_FALSE(m_bObjectPosted);
        EXPECT_FALSE(pLayer->isScheduled("UpdateDownload"));
        const std::string strLog = LogText();
        EXPECT_NE(strLog.find("][Error]:[("), std::string::npos) << strLog;
        EXPECT_NE(strLog.find("DownloadLayer.cpp:"), std::string::npos) << strLog;
        EXPECT_NE(strLog.find(FailureLine(strUrl)), std::string::npos) << strLog;
        EXPECT_TRUE(ListTree(m_strDir).empty());
        ExpectGoneAfterATenth();
    }
    Json::Value Picture(int nWidth, int nHeight) {
        Json::Value fault = FaultOn("/avatars/face.png", "picture");
        fault["width"] = nWidth;
        fault["height"] = nHeight;
        return fault;
    }

    std::string m_strDir;
    Scene* m_pScene = nullptr;
    RefPtr<Node> m_refObserver;
    int m_nFinished = 0;
    int m_nFailed = 0;
    bool m_bObjectPosted = false;
};

TEST_F(DownloadLayerTest, AnEmptyAvatarAddressGivesNoPageAndPostsNothing) {
    // A page made earlier leaves its address in the list; the next create starts afresh.
    GameData::Share()->m_PlayerInfo.m_strAvatar = Server().Url("/avatars/teacher07.png");
    ASSERT_NE(DownloadLayer::create(1, 0, true), nullptr);
    EXPECT_EQ(DownloadLayer::GetUrls().size(), 1u);
    Backend().step();  // nobody kept it: gone with the frame, and its download with it

    EXPECT_EQ(Open(""), nullptr);
    EXPECT_TRUE(DownloadLayer::GetUrls().empty());
    EXPECT_EQ(DownloadLayer::GetCurrent(), nullptr);
    EXPECT_FALSE(DownloadLayer::GetDownloader()->HasMultiHandle());
    m_world.Seconds(0.5);
    EXPECT_EQ(m_nFinished + m_nFailed, 0);
    EXPECT_FALSE(fs::exists(ResPath("teacher07.png")));
}

TEST_F(DownloadLayerTest, ThePageDimsTurnsTheSpinnerAndBlocksEveryTouch) {
    Json::Value slow = FaultOn("/avatars/face.png", "delay");
    slow["seconds"] = 5;
    Fault(slow);
    int nBehind = 0;
    Menu* pMenu = Menu::create(
        {CreatePictureButton("button_04.png", "behind", 30, Color3B::black(), [&nBehind](Ref*) { ++nBehind; })});
    pMenu->setPosition(320, 800);
    m_pScene->addChild(pMenu);

    DownloadLayer* pLayer = Open(Server().Url("/avatars/face.png"));
    ASSERT_NE(pLayer, nullptr);
    EXPECT_EQ(DownloadLayer::GetCurrent(), pLayer);
    EXPECT_EQ(pLayer->GetMode(), 1);
    EXPECT_EQ(pLayer->opacity(), 255) << "the page itself is never transparent";
    const Size win = m_world.WinSize();

    LayerColor* pBackground = pLayer->GetBackground();
    ASSERT_NE(pBackground, nullptr);
    EXPECT_EQ(pLayer->children()[0].get(), pBackground);
    EXPECT_EQ(pBackground->contentSize(), win);
    EXPECT_EQ(pBackground->color(), Color3B::black());
    EXPECT_EQ(pBackground->opacity(), 0);

    Label* pMessage = pLayer->GetMessageLabel();
    ASSERT_NE(pMessage, nullptr);
    EXPECT_TRUE(pMessage->isVisible());
    EXPECT_EQ(pMessage->string(), LocalText("download_desc1"));
    EXPECT_EQ(pMessage->systemFontSize(), 40);
    EXPECT_EQ(pMessage->dimensions().width, win.width - 80);
    EXPECT_EQ(pMessage->horizontalAlignment(), TextHAlignment::Center);
    EXPECT_EQ(pMessage->anchorPoint(), Vec2(0.5f, 1));
    EXPECT_EQ(pMessage->position(), Vec2(win.width / 2, win.height / 2 - 55));
    EXPECT_EQ(pMessage->color(), Color3B::white());

    Node* pSpinner = pLayer->GetSpinner();
    ASSERT_NE(pSpinner, nullptr);
    EXPECT_EQ(pSpinner->parent(), pBackground);
    EXPECT_TRUE(pSpinner->isVisible());
    EXPECT_EQ(pSpinner->position(), Vec2(win.width / 2, win.height / 2 + 40));
    EXPECT_EQ(pLayer->GetPercentLabel(), nullptr);

    m_world.Seconds(0.5);
    EXPECT_EQ(pBackground->opacity(), 180);
    EXPECT_NEAR(pSpinner->rotation(), 100, 1e-3);
    m_world.Tap(320, 800);
    EXPECT_EQ(nBehind, 0);
    EXPECT_EQ(pLayer->GetPercentLabel(), nullptr) << "no size known yet";
    EXPECT_EQ(m_nFinished + m_nFailed, 0);
}

TEST_F(DownloadLayerTest, TheAvatarLandsInResUnderItsNameAndThePageGoesATenthLater) {
    const std::string strPng = Portrait();
    Fault(ServedAs("/avatars/face.png", strPng));
    ASSERT_FALSE(fs::exists(m_strDir + "res"));

    const mode_t nMask = umask(022);
    ASSERT_NE(Open(Server().Url("/avatars/face.png")), nullptr);
    ASSERT_TRUE(RunUntilPosted());
    umask(nMask);
    EXPECT_EQ(m_nFinished, 1);
    EXPECT_EQ(m_nFailed, 0);
    EXPECT_FALSE(m_bObjectPosted);
    EXPECT_EQ(testfiles::ReadText(ResPath("face.png")), strPng);
    EXPECT_EQ(ListTree(m_strDir).size(), 2u) << "res/ and the picture, no temporary left";
    // The teacher's picture is hers alone, whatever the umask.
    EXPECT_EQ(fs::status(m_strDir + "res").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(ResPath("face.png")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    ExpectGoneAfterATenth();
    m_world.Seconds(0.5);
    EXPECT_EQ(m_nFinished, 1) << "posted once";
    EXPECT_EQ(Server().Requests("/avatars/face.png").size(), 1u);
    EXPECT_EQ(LogText().find("download file fail"), std::string::npos);
}

TEST_F(DownloadLayerTest, ThePercentAndTheCountsFollowTheBytesAsTheyTrickleIn) {
    // Nothing for 0.3 s, then 20 pieces of 10000 bytes 0.03 s apart: only a
    // picture is kept, so the body is a real PNG padded after its end.
    Json::Value trickle = FaultOn("/avatars/face.png", "picture");
    trickle["size"] = 200000;
    trickle["chunk"] = 10000;
    trickle["pause"] = 0.03;
    trickle["delay"] = 0.3;
    Fault(trickle);
    LayerColor* pWhite = LayerColor::create(Color4B(255, 255, 255, 255));
    m_pScene->addChild(pWhite);

    DownloadLayer* pLayer = Open(Server().Url("/avatars/face.png"));
    ASSERT_NE(pLayer, nullptr);
    Backend().step(5);
    EXPECT_EQ(pLayer->GetPercentLabel(), nullptr) << "no progress with a known size yet";
    EXPECT_EQ(pLayer->GetMessageLabel()->string(), LocalText("download_desc1"));

    char szCounting[256], szAllDone[256];
    std::snprintf(szCounting, sizeof(szCounting), LocalText("download_desc2"), 0, 1);
    std::snprintf(szAllDone, sizeof(szAllDone), LocalText("download_desc2"), 1, 1);
    const std::regex percentForm("([0-9]{1,3})%");
    std::vector<int> vecPercents;
    bool bDrawn = false;
    bool bFinished = nettest::StepFramesUntil(Backend(), [&] {
        if (m_nFinished + m_nFailed > 0) return true;
        Label* pPercent = pLayer->GetPercentLabel();
        if (!pPercent) return false;
        EXPECT_EQ(pPercent->tag(), 4);
        std::smatch match;
        const std::string strPercent = pPercent->string();
        EXPECT_TRUE(std::regex_match(strPercent, match, percentForm)) << strPercent;
        if (match.size() == 2) vecPercents.push_back(std::stoi(match[1].str()));
        EXPECT_EQ(pLayer->GetMessageLabel()->string(), szCounting);
        if (!bDrawn && !vecPercents.empty() && vecPercents.back() >= 20 && vecPercents.back() <= 80) {
            m_world.Png("download_layer");
            bDrawn = true;
            EXPECT_NEAR(m_world.At(20, 20).r, 75, 3) << "the white behind, dimmed to 180";
            EXPECT_TRUE(HasBrightPixel(pPercent->boundingBox())) << "the percentage is drawn";
        }
        return false;
    });
    ASSERT_TRUE(bFinished);
    EXPECT_EQ(m_nFinished, 1);
    EXPECT_TRUE(bDrawn) << "a frame between 20% and 80%";
    ASSERT_GE(vecPercents.size(), 3u);
    for (size_t i = 1; i < vecPercents.size(); ++i) EXPECT_LE(vecPercents[i - 1], vecPercents[i]);
    EXPECT_LT(vecPercents.front(), 50);

    Label* pPercent = pLayer->GetPercentLabel();
    ASSERT_NE(pPercent, nullptr);
    EXPECT_EQ(pPercent->string(), "100%");
    EXPECT_EQ(pPercent->systemFontSize(), 50);
    const Size win = m_world.WinSize();
    EXPECT_EQ(pPercent->position(), Vec2(win.width / 2, win.height / 2 - 130));
    EXPECT_EQ(pLayer->GetMessageLabel()->string(), szAllDone);
    EXPECT_EQ(fs::file_size(ResPath("face.png")), 200000u);
}

// A chunked reply announces no size: there is no percentage to tell, not
// even once every file has arrived. The chunks carry a real picture, padded.
TEST_F(DownloadLayerTest, WithoutAKnownSizeNoPercentageShowsUpToTheEnd) {
    Json::Value chunked = FaultOn("/avatars/face.png", "tiny_chunks");
    chunked["picture"] = true;
    chunked["size"] = 3000;
    Fault(chunked);
    DownloadLayer* pLayer = Open(Server().Url("/avatars/face.png"));
    ASSERT_NE(pLayer, nullptr);
    int nFramesWithPercent = 0;
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [&] {
        nFramesWithPercent += pLayer->GetPercentLabel() != nullptr;
        return m_nFinished + m_nFailed > 0;
    }));
    EXPECT_EQ(m_nFinished, 1);
    EXPECT_EQ(fs::file_size(ResPath("face.png")), 3000u) << "the whole file arrived";
    EXPECT_EQ(nFramesWithPercent, 0);
    EXPECT_EQ(pLayer->GetPercentLabel(), nullptr) << "no 100% at the end either";
    ExpectGoneAfterATenth();
}

// A body that comes fast enough for the downloader's floor but never ends:
// the page gives up after its own limit with the failure's path.
TEST_F(DownloadLayerTest, ThePageGivesUpAfterItsTimeLimitAndTheMenuIsUsableAgain) {
    Json::Value extra;
    extra["avatar_page_seconds"] = 3;
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    Json::Value slow = FaultOn("/avatars/face.png", "big");
    slow["size"] = 50 * 1024 * 1024;
    slow["chunk"] = 65536;
    slow["pause"] = 0.05;
    Fault(slow);
    DownloadLayer* pLayer = Open(Server().Url("/avatars/face.png"));
    ASSERT_NE(pLayer, nullptr);
    const double dOpened = engine::Clock::nowSeconds();
    ASSERT_TRUE(nettest::StepFramesUntil(Backend(), [&] { return m_nFinished + m_nFailed > 0; }, 30));
    EXPECT_EQ(m_nFailed, 1);
    EXPECT_EQ(m_nFinished, 0);
    EXPECT_NEAR(engine::Clock::nowSeconds() - dOpened, 3, 0.5) << "at the page's limit, not the downloader's";
    EXPECT_FALSE(fs::exists(ResPath("face.png")));
    ExpectGoneAfterATenth();
}

TEST_F(DownloadLayerTest, AFailedDownloadPostsFailedLogsAndWritesNothing) {
    // A stall fails after the settings' window rather than after half an hour,
    // so the page goes and the menu under it is usable again.
    Json::Value extra;
    extra["download_low_speed_seconds"] = 1;
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    const char* const kModes[] = {"html", "reset", "close", "empty404", "notfound", "silence", "endless_chunked"};
    for (const char* pszMode : kModes) {
        SCOPED_TRACE(pszMode);
        m_nFinished = m_nFailed = 0;
        ClearLog();
        Json::Value fault = FaultOn("/avatars/face.png", pszMode);
        fault["seconds"] = 20;  // how long a stall holds the connection at most
        fault["pause"] = 5;     // a byte of a never-ending body every 5 s
        Fault(fault);
        const std::string strUrl = Server().Url("/avatars/face.png");
        DownloadLayer* pLayer = Open(strUrl);
        ASSERT_NE(pLayer, nullptr);
        ASSERT_TRUE(RunUntilPosted());
        ExpectFailedLoggedAndNothingWritten(pLayer, strUrl);
    }
}

// What arrives with a 2xx status but is no picture of a sane size goes the
// failure's way: kept, it would be found by the main menu, fail to show and
// never be fetched again.
TEST_F(DownloadLayerTest, ABodyThatIsNoSanePictureFailsLogsAndWritesNothing) {
    const std::string strPortrait = Portrait();
    auto claiming = [this](int nWidth, int nHeight) {
        Json::Value fault = Picture(8, 8);
        fault["claim_width"] = nWidth;
        fault["claim_height"] = nHeight;
        return fault;
    };
    Json::Value json = ServedAs("/avatars/face.png", R"({"success":true,"data":[]})");
    json["content_type"] = "application/json";
    Json::Value partial = Picture(16, 16);
    partial["status"] = 206;
    partial["headers"]["Content-Range"] = "bytes 0-99/100";
    struct Case {
        const char* pszWhat;
        Json::Value fault;
    } const kCases[] = {
        {"JSON with 200", json},
        {"text that says it is a PNG", ServedAs("/avatars/face.png", "PNG bytes")},
        {"a picture cut short", ServedAs("/avatars/face.png", strPortrait.substr(0, strPortrait.size() / 2))},
        {"a whole picture as a 206 partial reply", partial},
        {"a small PNG claiming 60000 x 60000", claiming(60000, 60000)},
        {"a PNG claiming a side past the limit", claiming(8, 4097)},
        {"a real PNG one pixel too wide", Picture(4097, 1)},
        {"a real PNG one pixel too high", Picture(1, 4097)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        m_nFinished = m_nFailed = 0;
        ClearLog();
        Fault(c.fault);
        const std::string strUrl = Server().Url("/avatars/face.png");
        DownloadLayer* pLayer = Open(strUrl);
        ASSERT_NE(pLayer, nullptr);
        ASSERT_TRUE(RunUntilPosted());
        ExpectFailedLoggedAndNothingWritten(pLayer, strUrl);
    }
}

// The pictures kept: at the limit on either side, with bytes after their
// end, and one the server compressed, saved as the picture itself.
TEST_F(DownloadLayerTest, APictureAtTheLimitPaddedOrCompressedIsSavedAsThePicture) {
    Json::Value padded = Picture(8, 8);
    padded["size"] = 5000;
    Json::Value compressed = Picture(48, 32);
    compressed["gzip"] = true;
    struct Case {
        const char* pszWhat;
        Json::Value fault;
    } const kCases[] = {
        {"4096 wide", Picture(4096, 1)},
        {"4096 high", Picture(1, 4096)},
        {"padded after its end", padded},
        {"gzip-compressed", compressed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        m_nFinished = m_nFailed = 0;
        std::error_code ignored;
        fs::remove_all(m_strDir + "res", ignored);
        // What the picture is, fetched plainly: the file must hold exactly it.
        Json::Value plain = c.fault;
        plain["gzip"] = false;
        plain["path"] = "/avatars/plain.png";
        Fault(plain);
        std::string strExpected;
        ASSERT_EQ(Server().Send("GET", "/avatars/plain.png", "", &strExpected), 200);
        ASSERT_EQ(strExpected.substr(1, 3), "PNG");
        Fault(c.fault);
        ASSERT_NE(Open(Server().Url("/avatars/face.png")), nullptr);
        ASSERT_TRUE(RunUntilPosted());
        EXPECT_EQ(m_nFinished, 1);
        EXPECT_EQ(m_nFailed, 0);
        EXPECT_EQ(testfiles::ReadText(ResPath("face.png")), strExpected);
        ExpectGoneAfterATenth();
    }
}

TEST_F(DownloadLayerTest, NamesThatWouldNotStayAPlainFileInResFailAndWriteNothing) {
    struct Case {
        const char* pszWhat;
        std::string strPath;  // the avatar's path on the server
        std::function<void(const std::string&)> prepare;  // given the writable directory
    };
    const std::string strOutside = "outside/victim.png";
    auto makeVictim = [strOutside](const std::string& strDir) {
        fs::create_directories(strDir + "outside");
        testfiles::WriteText(strDir + strOutside, "not to be touched");
    };
    const Case kCases[] = {
        {"an empty last segment", "/avatars/", nullptr},
        {"a dot", "/avatars/.", nullptr},
        {"two dots", "/avatars/..", nullptr},
        {"a backslash", "/avatars/..\\face.png", nullptr},
        {"a zero", std::string("/avatars/face.png\0.sh", 21), nullptr},
        {"a name too long for a file", "/avatars/" + std::string(300, 'a') + ".png", nullptr},
        {"a link in res/ to a file outside", "/avatars/face.png",
         [&](const std::string& strDir) {
             makeVictim(strDir);
             fs::create_directories(strDir + "res");
             fs::create_symlink(strDir + strOutside, strDir + "res/face.png");
         }},
        {"a folder in res/ by that name", "/avatars/face.png",
         [](const std::string& strDir) { fs::create_directories(strDir + "res/face.png"); }},
        {"res/ a link to a folder outside", "/avatars/face.png",
         [&](const std::string& strDir) {
             makeVictim(strDir);
             fs::create_directory_symlink(strDir + "outside", strDir + "res");
         }},
    };
    // Every request answered with a picture: only the name can fail the download.
    Json::Value always = ServedAs("*", Portrait());
    always["count"] = 0;
    Fault(always);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        m_nFinished = m_nFailed = 0;
        ClearLog();
        std::error_code ignored;
        fs::remove_all(m_strDir + "res", ignored);
        fs::remove_all(m_strDir + "outside", ignored);
        if (c.prepare) c.prepare(m_strDir);
        const Listing before = ListTree(m_strDir);

        const std::string strUrl = Server().BaseUrl() + c.strPath;
        ASSERT_NE(Open(strUrl), nullptr);
        ASSERT_TRUE(RunUntilPosted());
        EXPECT_EQ(m_nFailed, 1);
        EXPECT_EQ(m_nFinished, 0);
        EXPECT_EQ(ListTree(m_strDir), before);
        // The line shows the address as far as "%s" reads it: up to a zero.
        EXPECT_NE(LogText().find(FailureLine(strUrl.c_str())), std::string::npos) << LogText();
        ExpectGoneAfterATenth();
    }
}

TEST_F(DownloadLayerTest, AReplyOverTheCapFails) {
    Json::Value extra;
    extra["max_reply_bytes"] = 30000;
    ASSERT_TRUE(Server().ApplyClientSettings(extra));
    // A real picture padded past the cap: only the cap can fail it.
    Json::Value huge = Picture(8, 8);
    huge["size"] = 40000;
    Fault(huge);

    ASSERT_NE(Open(Server().Url("/avatars/face.png")), nullptr);
    ASSERT_TRUE(RunUntilPosted());
    EXPECT_EQ(m_nFailed, 1);
    EXPECT_EQ(m_nFinished, 0);
    EXPECT_TRUE(ListTree(m_strDir).empty());
    ExpectGoneAfterATenth();
}

}  // namespace
}  // namespace uitest
