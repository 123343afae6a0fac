// Tells the roll-call screen that the tourist settings changed on the server
// ("OBJCALLS_UPDATE_SETTING", without an object), once for each save the
// server took. It waits for the save's reply in place of the settings screen
// that sent it: the teacher may go back while the request is out, the server
// keeps the change all the same, and the roll call must not go on with the
// list it had.
//
// Everything runs on the main thread.
#pragma once

#include "engine/base/Ref.h"

class TouristSaveNotice : public engine::Ref {
public:
    // Created on first use; lives to the end of the process.
    static TouristSaveNotice* Share();
    static void Destroy();
    ~TouristSaveNotice() override;

    // A save request ("PostSetTouristInfo") went out: its reply is awaited.
    void ExpectReply();
    // Saves sent whose reply has not come yet.
    int GetWaiting() const { return m_nWaiting; }

    // A save's reply (null: the notification had no text). Replies nobody
    // waits for are not this notice's.
    void onSetTouristInfoCallback(const char* pszReply);

private:
    TouristSaveNotice() = default;

    // The request queue answers every request, failures included, so the
    // count comes back to 0.
    int m_nWaiting = 0;
};
