// The main menu's rules, apart from its screen: how the answer to one upload
// of a roll call kept offline is judged, the run that uploads the waiting
// roll calls one after another, the version label's text and the folder of
// downloaded pictures.
#pragma once

#include <string>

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

protected:
    ~OfflineUploadOwner() = default;
};

// Uploads the roll calls of the offline store, oldest first, one at a time,
// under one loading page. A failed upload ends the run with one alert and
// leaves that roll call first in the store, so the next run starts with it.
class OfflineUploader {
public:
    explicit OfflineUploader(OfflineUploadOwner* pOwner) : m_pOwner(pOwner) {}

    // The upload button: refuses with "offline_desc" while not online,
    // otherwise sends the oldest waiting roll call.
    void Start();
    // The answer to the upload in flight ("PostSubmitTouristChekInOffline").
    void OnReply(const char* pszReply);

    // The upload button shows only while roll calls wait.
    static bool HasWaiting();

private:
    // Nothing more is sent: the loading page goes and the button follows the store.
    void Finish();

    OfflineUploadOwner* m_pOwner;
};

// The folder of downloaded pictures, "res/" in the writable directory.
std::string ResFolderPath();
