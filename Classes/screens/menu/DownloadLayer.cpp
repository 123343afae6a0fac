#include "screens/menu/DownloadLayer.h"

#include <cstdio>

#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/LogUtil.h"
#include "core/Utils.h"
#include "engine/action/Actions.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"
#include "net/xnDownloader.h"
#include "screens/menu/AvatarFile.h"
#include "screens/menu/AvatarPicture.h"
#include "widgets/Widgets.h"

using namespace engine;

DownloadLayer* DownloadLayer::s_pCurrent = nullptr;
std::vector<std::string> DownloadLayer::s_vecUrls;

namespace {

const char* const kUpdateKey = "UpdateDownload";
const char* const kRemoveKey = "DownloadRemove";
const char* const kGiveUpKey = "DownloadGiveUp";
// The page holds the main menu: it waits this long at most ("avatar_page_seconds").
const long long kPageSeconds = 60;
const double kFadeSeconds = 0.2;
const uint8_t kDimmedOpacity = 180;
const float kRemoveDelay = 0.1f;

// The spinner; while its picture is missing a bare node turns in its place,
// so the page keeps its shape.
Node* CreateTurningSpinner() {
    if (Sprite* pSpinner = CreateSpinner()) return pSpinner;
    Node* pStandIn = Node::create();
    pStandIn->runAction(RepeatForever::create(RotateBy::create(0.1, 20)));
    return pStandIn;
}

}  // namespace

// ---- process-wide

xnDownloader* DownloadLayer::GetDownloader() { return xnDownloader::getInstance(); }

DownloadLayer* DownloadLayer::create(int nMode, int /*nReserved*/, bool /*bFlag*/) {
    s_vecUrls.clear();
    const std::string& strAvatar = GameData::Share()->m_PlayerInfo.m_strAvatar;
    if (!strAvatar.empty()) s_vecUrls.push_back(strAvatar);
    if (s_vecUrls.empty()) return nullptr;

    DownloadLayer* pLayer = Factory::make<DownloadLayer>();
    if (!pLayer) return nullptr;
    pLayer->m_nMode = nMode;
    s_pCurrent = pLayer;
    pLayer->Start();
    return pLayer;
}

DownloadLayer::~DownloadLayer() {
    if (s_pCurrent != this) return;
    s_pCurrent = nullptr;
    // Nobody steps the downloader any more: let go of its transfer.
    GetDownloader()->Stop();
}

// ---- building

bool DownloadLayer::init() {
    if (!Layer::init()) return false;
    SwallowEveryTouch(this);
    AddBackground();
    AddMessageLabel();
    AddSpinner();
    return true;
}

void DownloadLayer::AddBackground() {
    const Size win = Director::instance().winSize();
    m_pBackground = LayerColor::create(Color4B(0, 0, 0, 0), win.width, win.height);
    addChild(m_pBackground);
}

void DownloadLayer::AddMessageLabel() {
    const Size win = Director::instance().winSize();
    m_pMessageLbl = Label::createWithSystemFont(LocalText("download_desc1"), kSystemFont, 40,
                                                Size(win.width - 80, 0), TextHAlignment::Center);
    m_pMessageLbl->setAnchorPoint(Vec2(0.5f, 1.0f));
    m_pMessageLbl->setPosition(win.width / 2, win.height / 2 - 55);
    m_pMessageLbl->setColor(Color3B::white());
    m_pMessageLbl->setVisible(false);
    addChild(m_pMessageLbl);
}

// On the background, so it fades in with the dimming and stays as dim as it.
void DownloadLayer::AddSpinner() {
    const Size win = Director::instance().winSize();
    m_pSpinner = CreateTurningSpinner();
    m_pSpinner->setPosition(win.width / 2, win.height / 2 + 40);
    m_pSpinner->setVisible(false);
    m_pBackground->addChild(m_pSpinner);
}

// ---- running

void DownloadLayer::Start() {
    m_pSpinner->setVisible(true);
    m_pMessageLbl->setVisible(true);
    m_pBackground->runAction(FadeTo::create(kFadeSeconds, kDimmedOpacity));
    DownloadIconRes(s_vecUrls);
    schedule([this](float fDelta) { UpdateDownload(fDelta); }, 0, kUpdateKey);
    // A body that comes just fast enough for the downloader's floor would hold
    // the page until the downloader's total time-out.
    scheduleOnce([this](float) { GiveUp(); }, PageSeconds(), kGiveUpKey);
}

float DownloadLayer::PageSeconds() {
    const long long nSeconds = Configuration::Share()->GetInt("avatar_page_seconds", kPageSeconds);
    return static_cast<float>(nSeconds > 0 ? nSeconds : kPageSeconds);
}

void DownloadLayer::GiveUp() {
    // The failure of the file under way, logged as every failed file is; then
    // nothing more of it is fetched.
    xnDownloader* pDownloader = GetDownloader();
    DownLoadIconFailFunc(pDownloader->GetCurData());
    pDownloader->Stop();
}

void DownloadLayer::UpdateDownload(float /*fDelta*/) {
    xnDownloader* pDownloader = GetDownloader();
    const xnDownloadData* pFile = pDownloader->GetCurData();
    if (pFile && pFile->m_dTotal > 0) SetLoadingPrograss(static_cast<int>(pFile->m_dNow * 100 / pFile->m_dTotal));
    pDownloader->Update();
}

Label* DownloadLayer::GetPercentLabel() const { return dynamic_cast<Label*>(getChildByTag(kDownloadPercentTag)); }

void DownloadLayer::SetLoadingPrograss(int nPercent) {
    Label* pPercent = GetPercentLabel();
    if (!pPercent) {
        const Size win = Director::instance().winSize();
        pPercent = Label::createWithSystemFont("", kSystemFont, 50);
        pPercent->setPosition(win.width / 2, win.height / 2 - 130);
        addChild(pPercent, 0, kDownloadPercentTag);
    }
    char szPercent[16];
    std::snprintf(szPercent, sizeof(szPercent), "%d%%", nPercent);
    pPercent->setString(szPercent);
    xnDownloader* pDownloader = GetDownloader();
    m_pMessageLbl->setString(
        FormatText(LocalText("download_desc2"), pDownloader->GetFilesDone(), pDownloader->GetFilesInAll()));
}

void DownloadLayer::DownloadIconRes(const std::vector<std::string>& vecUrls) {
    xnDownloader* pDownloader = GetDownloader();
    pDownloader->Stop();
    for (const std::string& strUrl : vecUrls) pDownloader->Add(strUrl, "", 0);
    pDownloader->Start(SaveIconFunc, DownLoadIconFailFunc, DownloadAllDoneFunc);
}

// ---- the downloader's callbacks

// Only a picture is kept: anything else saved would be found by the main
// menu, fail to show and never be fetched again.
bool DownloadLayer::SaveIcon(const xnDownloadData* pFile) {
    if (!pFile || pFile->m_nLength <= 0 || !pFile->m_pBuffer) return false;
    const size_t nLength = static_cast<size_t>(pFile->m_nLength);
    if (AvatarPicture::Judge(pFile->m_pBuffer, nLength) != AVATAR_PICTURE) return false;
    std::string strPath;
    return AvatarFile::PathFor(pFile->m_strUrl, strPath) && AvatarFile::Save(strPath, pFile->m_pBuffer, nLength);
}

void DownloadLayer::SaveIconFunc(void* pData) {
    if (SaveIcon(static_cast<const xnDownloadData*>(pData))) return;
    // The downloader counts this file as done: stop it before it goes on to
    // the next file or reports that all arrived.
    GetDownloader()->Stop();
    DownLoadIconFailFunc(pData);
}

void DownloadLayer::DownLoadIconFailFunc(void* pData) {
    const xnDownloadData* pFile = static_cast<const xnDownloadData*>(pData);
    LogUtil* pLog = LogUtil::getInstance();
    pLog->putLog(LEVEL_ERROR, "[(%s:%d)(%s)] %s", __FILE__, __LINE__, __FUNCTION__,
                 pLog->formatLog(LEVEL_ERROR, "download file fail(%s)", pFile ? pFile->m_strUrl.c_str() : "")
                     .c_str());
    if (s_pCurrent) s_pCurrent->DownloadFaild();
}

void DownloadLayer::DownloadAllDoneFunc(void* /*pData*/) {
    if (s_pCurrent) s_pCurrent->DownloadFinish();
}

// ---- ending

void DownloadLayer::DownloadFinish() {
    // The last look before the page goes: every file counted. Only where a
    // size was known is there a percentage to complete; a reply that never
    // announced one shows none, not even at its end.
    if (GetPercentLabel()) SetLoadingPrograss(100);
    unschedule(kGiveUpKey);
    NotificationCenter::instance().post("NTF_DOWNLOAD_FINISH");
    RemoveSoon();
}

void DownloadLayer::DownloadFaild() {
    unschedule(kUpdateKey);
    unschedule(kGiveUpKey);
    NotificationCenter::instance().post("NTF_DOWNLOAD_FAILD");
    RemoveSoon();
}

void DownloadLayer::RemoveSoon() {
    scheduleOnce([this](float) { removeFromParent(true); }, kRemoveDelay, kRemoveKey);
}
