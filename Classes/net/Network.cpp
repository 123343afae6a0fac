#include "net/Network.h"

#include <algorithm>
#include <cstring>

#include "core/Configuration.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "engine/fs/FileUtils.h"
#include "net/PhpCalls.h"
#include "net/Reachability.h"
#include "net/xnPostUrl.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/scene/Director.h"

namespace {

const char* const kUpdateKey = "networkUpdate";

// A request given up unsent, or one whose body did not get out whole, cannot
// have been acted on; one that broke off after that may have been.
bool IsLostAfterSending(const xnPostUrlData& request) {
    if (request.m_eCurlCode == CURLE_OK || request.m_eCurlCode == CURLE_ABORTED_BY_CALLBACK) return false;
    return !request.m_strBody.empty() && request.m_nBodySent >= static_cast<int64_t>(request.m_strBody.size());
}

}  // namespace

engine::RefPtr<Network> Network::s_refInstance;
bool g_bOnlineMode = true;

Network::Network() = default;

Network::~Network() = default;

bool Network::init() {
    m_pPostUrl = std::make_unique<xnPostUrl>();
    return true;
}

Network* Network::Create() {
    if (!s_refInstance) s_refInstance = engine::Factory::make<Network>();
    return s_refInstance.get();
}

Network* Network::getInstance() { return s_refInstance.get(); }

void Network::Destroy() {
    if (!s_refInstance) return;
    // The scheduler keeps a raw pointer to its target.
    engine::Director::instance().scheduler().unschedule(kUpdateKey, s_refInstance.get());
    s_refInstance.reset();
}

void Network::start(float fInterval) {
    if (m_bStarted) return;
    m_bStarted = true;
    // Interval 0 is every frame for the scheduler.
    engine::Director::instance().scheduler().schedule([this](float fDelta) { networkUpdate(fDelta); }, this,
                                                      fInterval > 0 ? fInterval : 0, kUpdateKey);
    if (m_pPostUrl->GetWorkerMode() > 0) m_pPostUrl->StartWorker();
}

void Network::networkUpdate(float) { updatePostUrl(); }

void Network::updatePostUrl() {
    // An observer of a reply may destroy the client; the queue must outlive
    // the step that is calling it back.
    engine::RefPtr<Network> refSelf(this);
    if (m_pPostUrl) m_pPostUrl->Update();
}

void Network::threadProcessPacket() {
    if (m_pPostUrl) m_pPostUrl->ThreadUpdate();
}

void Network::stop() {
    m_bStarted = false;
    Destroy();
}

bool Network::isStop() { return !m_pPostUrl || m_pPostUrl->isStop(); }

bool Network::GetJsonValueFromString(const char* pszText, Json::Value& value) {
    return JsonUtil::ParseText(pszText, value);
}

std::unique_ptr<char[]> Network::getRawFile(const char* pszPath, long& nSize, bool bAbsolute) {
    nSize = 0;
    if (!pszPath) return nullptr;
    std::string strPath = pszPath;
    const std::string& strWritable = engine::FileUtils::instance().writablePath();
    if (!bAbsolute && strPath.find(strWritable) == std::string::npos) strPath = strWritable + strPath;
    auto bytes = engine::FileUtils::readFileOnDisk(strPath);
    if (!bytes) return nullptr;
    std::unique_ptr<char[]> pBuffer(new char[bytes->size() + 1]);
    if (!bytes->empty()) std::copy(bytes->begin(), bytes->end(), pBuffer.get());
    pBuffer[bytes->size()] = '\0';
    nSize = static_cast<long>(bytes->size());
    return pBuffer;
}

void Network::Deliver(void* pData) {
    xnPostUrlData* pRequest = static_cast<xnPostUrlData*>(pData);
    if (!pRequest) return;
    if (pRequest->m_pBuffer) pRequest->m_pBuffer[pRequest->m_nLength] = '\0';
    // A transfer that broke off (or was never sent because the queue gave up
    // after an earlier error) delivers an empty text: a fragment of a reply
    // must not reach an observer that would try to read it.
    const bool bBroken = pRequest->m_eCurlCode != CURLE_OK || pRequest->m_bOverLimit;
    // A copy of our own, delivered: an observer may send the next request, and
    // a later reply then replaces the last reply while this one is still
    // delivered. One copy is enough: a list reply can be megabytes long.
    const std::string strReply = bBroken ? std::string() : pRequest->GetReply();
    const engine::NotificationPayload payload = engine::NotificationPayload::text(strReply.c_str());
    // An observer may destroy the client while its reply is delivered.
    const engine::RefPtr<Network> refNetwork(getInstance());
    if (!refNetwork) {
        engine::NotificationCenter::instance().post(pRequest->m_strNotification, payload);
        return;
    }
    refNetwork->m_strLastReply = strReply;
    refNetwork->m_bLastReplyLost = IsLostAfterSending(*pRequest);
    refNetwork->PostAnswer(pRequest->m_strNotification, payload, static_cast<int>(pRequest->m_nRequestId));
}

void Network::PostAnswer(const std::string& strNotification, const engine::NotificationPayload& payload,
                         int nRequestId) {
    // An observer may ask again, and a cached answer then comes inside this
    // delivery: the outer reply's id is back once the inner one is done.
    const int nOuter = m_nDeliveredRequest;
    m_nDeliveredRequest = nRequestId;
    engine::NotificationCenter::instance().post(strNotification, payload);
    m_nDeliveredRequest = nOuter;
}

void Network::PostToSuccess(void* pData) { Deliver(pData); }

void Network::PostToFailed(void* pData) { Deliver(pData); }

int Network::SendRequest(const char* pszAction, const std::string& strBody, const char* pszNotification,
                         bool bOwnConnection) {
    const int nId = m_pPostUrl->Add(XNPOST_FORM, GetBaseQoxSchoolUrl() + pszAction, strBody, XNPOST_COOKIES_SEND,
                                    pszNotification, &Network::PostToSuccess, &Network::PostToFailed, nullptr);
    if (bOwnConnection) m_pPostUrl->SetOwnConnection(nId);
    m_pPostUrl->Start();
    return nId;
}

int64_t ListReplyLimit() {
    constexpr long long kDefaultMaxListBytes = 16LL * 1024 * 1024;
    const long long nMax = Configuration::Share()->GetInt("max_list_reply_bytes", kDefaultMaxListBytes);
    return nMax > 0 ? nMax : kDefaultMaxListBytes;
}

bool ListReplyFits(const char* pszReply) {
    if (!pszReply) return true;
    // strnlen stops at the limit: a reply far longer is not walked to its end.
    const size_t nLimit = static_cast<size_t>(ListReplyLimit());
    return strnlen(pszReply, nLimit + 1) <= nLimit;
}

int Network::SendListRequest(const char* pszAction, const std::string& strBody, const char* pszNotification) {
    const int nId = SendRequest(pszAction, strBody, pszNotification);
    m_pPostUrl->SetReplyCap(nId, ListReplyLimit());
    return nId;
}

std::string GetBaseQoxSchoolUrl() {
    const bool bDevelopment = GameData::Share()->m_nServerType != 0;
    return Configuration::Share()->GetString(bDevelopment ? "api_base_development" : "api_base_production");
}

bool InNetOnline() { return g_bOnlineMode && IsInternetReachable(); }

void Logout() {
    if (GameData::Share()->m_bNetworkActive) phpLogout();
    // Told or not, the session is over on this device: its cookie goes with it.
    phpClearCookies();
}
