// The main menu's rules, apart from its screen: how the answer to one upload
// of a roll call kept offline is judged, the run that uploads the waiting
// roll calls one after another, what becomes of the avatar, the mode the
// online/offline switch starts in, when the back key may ask to exit, and
// the order of a logout.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "rollcall/OfflineManager.h"

// What the answer to one offline upload says.
enum UploadReply {
    UPLOAD_REPLY_ACCEPTED = 0,  // "success" is true: the roll call is on the server
    UPLOAD_REPLY_OFFLINE = 1,   // no JSON, or no true "success": the server cannot be reached as it should
    UPLOAD_REPLY_REFUSED = 2,   // the server named its reason in "error"
};

// Judges the reply text or the failure text (null: no text at all). For
// every answer but UPLOAD_REPLY_ACCEPTED, strMessage receives the message the
// teacher is shown; otherwise it is emptied.
int JudgeUploadReply(const char* pszReply, std::string& strMessage);

// What the upload run asks of the main menu.
class OfflineUploadOwner {
public:
    virtual void ShowLoading() = 0;
    virtual void HideLoading() = 0;
    virtual void ShowUploadButton(bool bShow) = 0;
    // A one-button alert titled "error_title" with the message text.
    virtual void ShowUploadAlert(const std::string& strMessage) = 0;
    // The number of roll calls waiting on the device, on the upload button.
    virtual void ShowWaitingCount(size_t /*nCount*/) {}
    // Asks whether the roll call of the message is the one the server holds;
    // the answer comes back through OfflineUploader::OnSameAnswer.
    virtual void AskSameRollCall(const std::string& /*strMessage*/) {}

protected:
    ~OfflineUploadOwner() = default;
};

// Uploads the roll calls of the offline store, oldest first, one at a time,
// under one loading page. A failed upload ends the run with one alert and
// leaves that roll call first in the store, so the next run starts with it.
//
// With the waiting roll calls feature on, the menu also shows how many roll
// calls wait, after every step; and a roll call is marked as sent without
// answer from before its request leaves, the mark staying only when its
// answer was lost after the request went out (or the process was killed
// while it was out). Before a
// marked roll call is sent again, the server's roll calls of its class and
// date are read: when one is its exact copy, the teacher decides whether it
// is the same roll call (it leaves the device unsent) or another one (it is
// sent). Nothing is dropped without the teacher's answer.
class OfflineUploader {
public:
    explicit OfflineUploader(OfflineUploadOwner* pOwner) : m_pOwner(pOwner) {}

    // The upload button: refuses with "offline_desc" while not online,
    // otherwise sends the oldest waiting roll call.
    void Start();
    // An answer ("PostSubmitTouristChekInOffline") to the request nRequestId
    // (0: to none). Only the answer to the upload in flight counts, once;
    // any other is ignored.
    void OnReply(int nRequestId, const char* pszReply);
    // The server's roll calls of a marked roll call's class and date
    // ("PostGetTouristCheckInDetail"); ignored unless they were asked for.
    void OnServerRollCalls(const char* pszReply);
    // The teacher's answer to AskSameRollCall: true, it is the server's roll
    // call; false, it is another one.
    void OnSameAnswer(bool bSame);

    // The upload button shows only while roll calls wait.
    static bool HasWaiting();
    // What the menu's count shows: the roll calls waiting now.
    void ShowCount();
    bool IsAsking() const { return m_eStep == STEP_ASKING; }

private:
    enum Step {
        STEP_IDLE,
        STEP_SENDING,   // an upload is in flight
        STEP_READING,   // the server's roll calls are asked for
        STEP_ASKING,    // the teacher is asked
    };

    // The oldest waiting roll call is looked for on the server first when
    // its last answer was lost, else sent.
    void Next();
    void Send();
    void ReadServerRollCalls(const stOfflineRollCallDataList& rollCall);
    // The run stops with the alert; the roll call stays first.
    void Stop(const std::string& strMessage);
    // Nothing more is sent: the loading page goes and the button follows the store.
    void Finish();

    OfflineUploadOwner* m_pOwner;
    Step m_eStep = STEP_IDLE;
    std::string m_strKey;  // the record key of the roll call the step is about
    int m_nRequest = 0;    // the upload in flight; 0 once answered
};

// ---- the avatar

// What the main menu does about the teacher's avatar.
enum AvatarStep {
    AVATAR_NOTHING = 0,   // no address, or not kept and no download asked for
    AVATAR_SHOW = 1,      // kept as a file under "res/": show it
    AVATAR_DOWNLOAD = 2,  // not kept yet: the download layer fetches it
};

// The step for the avatar's address (empty: the user has none). bDownload
// false after a download, so a picture that still cannot be shown is not
// fetched again and again. strPath receives the kept file for AVATAR_SHOW and
// is emptied otherwise.
AvatarStep DecideAvatar(const std::string& strAddress, bool bDownload, std::string& strPath);

// ---- the online/offline switch

// The mode a new main menu starts in: online exactly when the device has a
// connection. The choice made on the last menu is not carried over.
bool OnlineModeAtStart();

// ---- the back key

// Whether the back key may open the exit alert, given whether the menu has a
// child of a tag. Not while the exit alert, an upload alert, the question
// about a waiting roll call or a child tagged 4 stands: the exit alert is
// never stacked on one of them.
bool MayAskToExit(const std::function<bool(int nTag)>& hasChildTagged);

// ---- logout

// The screen's part of a logout.
class LogoutOwner {
public:
    // A new login screen in place of the whole scene stack; with bAutoConnect
    // false it waits for the teacher instead of logging in by itself.
    virtual void ReturnToLogin(bool bAutoConnect) = 0;

protected:
    ~LogoutOwner() = default;
};

// The session ends on the server first (a blocking call, made only when the
// login found a network); then login type 0 is saved, and only then does the
// menu give way to a login screen: neither it nor the next start may log the
// teacher straight back in with the remembered login.
void RunLogout(LogoutOwner& owner);
