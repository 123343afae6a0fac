#include "screens/menu/MainMenuRules.h"

#include <json/json.h>

#include "core/Features.h"
#include "core/GameData.h"
#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "engine/fs/FileUtils.h"
#include "net/Network.h"
#include "net/Reachability.h"
#include "rollcall/OfflineManager.h"
#include "rollcall/SentWithoutAnswer.h"
#include "screens/login/LoginRules.h"
#include "screens/menu/AvatarFile.h"
#include "screens/menu/ServerCopyCheck.h"

namespace {

// Children of the main menu that keep the back key from asking to exit: the
// exit alert itself (7), the upload alerts (8), tag 4 and the question
// whether a waiting roll call is the server's (9).
constexpr int kTagsBeforeExit[] = {7, 8, 4, 9};

}  // namespace

int JudgeUploadReply(const char* pszReply, std::string& strMessage) {
    strMessage.clear();
    Json::Value reply;
    // Every failure text of the request queue is empty or an error page, so
    // "not JSON" covers them all.
    if (!JsonUtil::ParseText(pszReply, reply)) {
        strMessage = LocalText("offline_desc");
        return UPLOAD_REPLY_OFFLINE;
    }
    // The server's reason wins over whatever "success" says.
    if (const Json::Value* pError = JsonUtil::Member(reply, "error")) {
        strMessage = std::string(LocalText("rollcall_submit_failed")) + "  (" + JsonUtil::AsString(*pError) + ")";
        return UPLOAD_REPLY_REFUSED;
    }
    // Only a true boolean: a "success" of 1 or "true" is no answer we know.
    if (!JsonUtil::GetBool(reply, "success", false)) {
        strMessage = LocalText("offline_desc");
        return UPLOAD_REPLY_OFFLINE;
    }
    return UPLOAD_REPLY_ACCEPTED;
}

bool OfflineUploader::HasWaiting() { return OfflineManager::Share()->GetCount() > 0; }

void OfflineUploader::ShowCount() {
    if (Features::WaitingRollCalls()) m_pOwner->ShowWaitingCount(OfflineManager::Share()->GetCount());
}

void OfflineUploader::Start() {
    if (!InNetOnline()) {
        m_pOwner->ShowUploadAlert(LocalText("offline_desc"));
        return;
    }
    m_pOwner->ShowLoading();
    Next();
}

void OfflineUploader::Next() {
    if (Features::WaitingRollCalls()) {
        const auto& vecWaiting = OfflineManager::Share()->GetList();
        if (!vecWaiting.empty() && SentWithoutAnswer::IsMarked(vecWaiting.front()->m_strKey)) {
            ReadServerRollCalls(*vecWaiting.front());
            return;
        }
    }
    Send();
}

void OfflineUploader::Send() {
    OfflineManager* pStore = OfflineManager::Share();
    m_strKey = pStore->GetCount() > 0 ? pStore->GetList().front()->m_strKey : std::string();
    m_eStep = STEP_SENDING;
    m_nRequest = 0;
    // Marked before its request leaves: killed before the answer, the next
    // start looks for it on the server before it could be there twice.
    const bool bMark = Features::WaitingRollCalls() && !m_strKey.empty();
    if (bMark) SentWithoutAnswer::Mark(m_strKey);
    if (!pStore->RomoteSaveNext()) {
        if (bMark) SentWithoutAnswer::Unmark(m_strKey);  // nothing went out
        Finish();
        return;
    }
    m_nRequest = pStore->GetUploadRequest();
}

void OfflineUploader::OnReply(int nRequestId, const char* pszReply) {
    // A stray notification, or one for a request already answered, would
    // otherwise finish a roll call that has not been answered or not sent.
    if (m_eStep != STEP_SENDING || m_nRequest == 0 || nRequestId != m_nRequest) return;
    m_nRequest = 0;
    std::string strMessage;
    if (JudgeUploadReply(pszReply, strMessage) != UPLOAD_REPLY_ACCEPTED) {
        // Only an answer lost after the whole request went out leaves the
        // mark: the server may have stored it, and the next upload looks for
        // it first. An answer, or a request that never got through, says it
        // is not there.
        const Network* pNetwork = Network::getInstance();
        if (!(pNetwork && pNetwork->IsLastReplyLost()) && !m_strKey.empty()) SentWithoutAnswer::Unmark(m_strKey);
        Stop(strMessage);
        return;
    }
    if (!m_strKey.empty()) SentWithoutAnswer::Unmark(m_strKey);
    OfflineManager::Share()->FinishSaveFirst();
    ShowCount();
    // The next upload keeps the loading page up until its own answer.
    Next();
}

void OfflineUploader::ReadServerRollCalls(const stOfflineRollCallDataList& rollCall) {
    m_strKey = rollCall.m_strKey;
    m_eStep = STEP_READING;
    Network* pNetwork = Network::getInstance();
    if (!pNetwork) {
        Stop(LocalText("offline_desc"));
        return;
    }
    // Offline the answer comes at once, from the cache, inside this call.
    pNetwork->PostGetTouristCheckInDetail(rollCall.m_strDate, rollCall.m_nClassId);
}

void OfflineUploader::OnServerRollCalls(const char* pszReply) {
    if (m_eStep != STEP_READING) return;
    const auto& vecWaiting = OfflineManager::Share()->GetList();
    if (vecWaiting.empty() || vecWaiting.front()->m_strKey != m_strKey) {
        Finish();
        return;
    }
    const stOfflineRollCallDataList& rollCall = *vecWaiting.front();
    switch (FindServerCopy(rollCall, pszReply)) {
        case SERVER_COPY_UNKNOWN:
            // Sent blindly it could be there twice; it waits for a server that answers.
            Stop(LocalText("offline_desc"));
            return;
        case SERVER_COPY_NONE:
            Send();
            return;
        case SERVER_COPY_FOUND:
            m_eStep = STEP_ASKING;
            m_pOwner->HideLoading();
            m_pOwner->AskSameRollCall(SameRollCallQuestion(LocalText("waiting_same_msg"), rollCall));
            return;
    }
}

void OfflineUploader::OnSameAnswer(bool bSame) {
    if (m_eStep != STEP_ASKING) return;
    m_pOwner->ShowLoading();
    if (!bSame) {
        Send();
        return;
    }
    if (!OfflineManager::Share()->DropFirst(m_strKey)) {
        Stop(LocalText("offline_desc"));
        return;
    }
    SentWithoutAnswer::Unmark(m_strKey);
    ShowCount();
    Next();
}

void OfflineUploader::Stop(const std::string& strMessage) {
    m_eStep = STEP_IDLE;
    m_pOwner->ShowUploadAlert(strMessage);
    m_pOwner->HideLoading();
    ShowCount();
}

void OfflineUploader::Finish() {
    m_eStep = STEP_IDLE;
    m_pOwner->HideLoading();
    m_pOwner->ShowUploadButton(HasWaiting());
    ShowCount();
}

// ---------------------------------------------------------------- the avatar

AvatarStep DecideAvatar(const std::string& strAddress, bool bDownload, std::string& strPath) {
    strPath.clear();
    if (strAddress.empty()) return AVATAR_NOTHING;
    // Looked for where the download layer saves it; only a plain file (or a
    // link to one) is a picture, a folder by its name is not.
    std::string strKept;
    if (AvatarFile::PathFor(strAddress, strKept) && engine::FileUtils::fileExistsOnDisk(strKept)) {
        strPath = strKept;
        return AVATAR_SHOW;
    }
    return bDownload ? AVATAR_DOWNLOAD : AVATAR_NOTHING;
}

// ---------------------------------------------------------------- the switch, the back key, logout

bool OnlineModeAtStart() { return IsInternetReachable(); }

bool MayAskToExit(const std::function<bool(int nTag)>& hasChildTagged) {
    for (int nTag : kTagsBeforeExit)
        if (hasChildTagged(nTag)) return false;
    return true;
}

void RunLogout(LogoutOwner& owner) {
    Logout();
    // Remembered as no login, so the next start shows the login screen too
    // instead of signing the teacher back in; the name is still offered.
    GameData* pData = GameData::Share();
    pData->m_nAccountType = LOGIN_TYPE_NONE;
    pData->SaveSetting();
    owner.ReturnToLogin(false);
}
