// The asynchronous client of the school platform's web API. It owns the one
// request queue, steps it from the frame loop, and posts every finished
// request as a named notification whose payload is the reply text (valid only
// while the notification is delivered; observers copy what they keep).
//
// Every operation is a form POST to the API base URL followed by the action
// name, answered under a notification with the operation's own name. Reading
// operations answer offline at once, inside the call, with the reply cached
// under their key (an empty text when none) and return 0; otherwise an
// operation returns the request id.
//
// A failed transfer delivers an empty text, an error page is delivered as it
// came; when a transfer error makes the queue give up the requests behind it,
// each of those is still answered, in order, with an empty text.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"
#include "net/SettingUserInfo.h"

class xnPostUrl;
namespace engine {
class NotificationPayload;
}

class Network : public engine::Ref {
public:
    // Makes the instance with its queue when there is none; returns it.
    static Network* Create();
    // The instance, or null before Create.
    static Network* getInstance();
    // Unschedules and releases the instance with its queue (pending requests
    // are dropped unanswered: nobody is left to tell).
    static void Destroy();

    // Once only: steps the queue every `fInterval` seconds, or every frame
    // when it is 0; in worker mode also starts the worker thread.
    void start(float fInterval);
    void networkUpdate(float fDelta);
    // The worker thread's body.
    void threadProcessPacket();
    // Unschedules and releases the instance.
    void stop();
    // True when nothing is pending.
    bool isStop();
    // One step of the queue outside the scheduler.
    void updatePostUrl();

    static bool GetJsonValueFromString(const char* pszText, Json::Value& value);
    // The whole file with one zero byte after it; nSize its size (0, and null,
    // when it cannot be read). A relative path that does not already name the
    // writable directory is taken inside it, unless bAbsolute.
    static std::unique_ptr<char[]> getRawFile(const char* pszPath, long& nSize, bool bAbsolute);

    // The queue's callbacks for every request of this client: both post the
    // request's notification with the reply text.
    static void PostToSuccess(void* pData);
    static void PostToFailed(void* pData);

    // ---- operations of the web API
    int PostGetClassList(int nUserId);
    int PostGetTouristCheckInList(const std::string& strDate, int nSchoolId, int nUserId);
    int PostGetTouristCheckInDetail(const std::string& strDate, int nClassId);
    // Offline without bUseCache the notification carries no payload at all.
    int PostGetTouristInfoByClassId(int nClassId, bool bUseCache);
    int PostGetTouristInfoByClassId1(int nClassId, bool bUseCache);
    int PostGetStudentListByClassId(int nClassId);
    // Always sent, online or not; the two differ only in their notification.
    int PostSubmitTouristChekIn(int nTeacherId, int nClassId, const std::string& strTime,
                                const std::string& strLocation, const std::vector<int>& vecPresent,
                                const std::vector<int>& vecAbsent);
    int PostSubmitTouristChekInOffline(int nTeacherId, int nClassId, const std::string& strTime,
                                       const std::string& strLocation, const std::vector<int>& vecPresent,
                                       const std::vector<int>& vecAbsent);
    int PostGenTouristCode(const std::vector<int>& vecUserIds);
    int PostSetTouristInfo(const std::vector<stSettingUserInfo>& vecTourists);

    // ---- inspection
    xnPostUrl* GetPostUrl() const { return m_pPostUrl.get(); }
    const std::string& GetLastReply() const { return m_strLastReply; }
    // The last delivered request's transfer broke off after its whole body
    // had gone out: the server may have acted on it, its answer is lost.
    // Read it while the reply is delivered.
    bool IsLastReplyLost() const { return m_bLastReplyLost; }
    // The id of the request whose reply is being delivered; 0 outside a
    // delivery and while a cached answer (or any notification not posted for
    // a reply) is delivered. Read it while the notification is delivered.
    int GetDeliveredRequest() const { return m_nDeliveredRequest; }
    bool IsStarted() const { return m_bStarted; }

private:
    friend struct engine::Factory;
    Network();
    ~Network() override;
    bool init();

    // Queues a form POST of the action and starts the queue; the request id.
    // bOwnConnection: a request that must not take effect twice (see
    // xnPostUrl::SetOwnConnection).
    int SendRequest(const char* pszAction, const std::string& strBody, const char* pszNotification,
                    bool bOwnConnection = false);
    // SendRequest for a class or member list: its reply is capped at the list
    // limit (ListReplyFits), so a longer one is given up as it arrives.
    int SendListRequest(const char* pszAction, const std::string& strBody, const char* pszNotification);
    // Posts the text cached under the key (empty when none) at once; 0.
    int AnswerFromCache(const std::string& strKey, const char* pszNotification);
    // Online: SendRequest (SendListRequest with bList). Offline: AnswerFromCache.
    int ReadOrCache(const char* pszAction, const std::string& strBody, const char* pszNotification,
                    const std::string& strKey, bool bList = false);
    int SubmitCheckIn(const char* pszNotification, int nTeacherId, int nClassId, const std::string& strTime,
                      const std::string& strLocation, const std::vector<int>& vecPresent,
                      const std::vector<int>& vecAbsent);
    int TouristInfo(const char* pszNotification, int nClassId, bool bUseCache);
    static void Deliver(void* pData);
    // Posts an answer as the reply to the request (0: to none), and says so
    // while it is delivered.
    void PostAnswer(const std::string& strNotification, const engine::NotificationPayload& payload,
                    int nRequestId);

    std::unique_ptr<xnPostUrl> m_pPostUrl;
    std::string m_strLastReply;
    bool m_bLastReplyLost = false;
    int m_nDeliveredRequest = 0;
    bool m_bStarted = false;

    static engine::RefPtr<Network> s_refInstance;
};

// Class lists and member lists are read whole, and every row becomes
// something on a screen: a reply longer than the settings'
// "max_list_reply_bytes" (default 16 MiB, well below the transfer's cap of
// "max_reply_bytes") is refused before it is parsed, as an unreadable one.
// False for such a reply; true for any other, null included.
bool ListReplyFits(const char* pszReply);
// That limit in bytes.
int64_t ListReplyLimit();

// The API base URL: the development base when GameData's m_nServerType is not
// 0, else the production base (both from the settings).
std::string GetBaseQoxSchoolUrl();

// The teacher's choice between online and offline work (initially true).
extern bool g_bOnlineMode;
// Online choice and a network connection; the platform is not asked when the
// teacher chose offline.
bool InNetOnline();
// Ends the session on the server when the login screen found a network.
void Logout();
