#include "ui/MainMenuRules.h"

#include <json/json.h>

#include "core/JsonUtil.h"
#include "core/LocalizedString.h"
#include "engine/fs/FileUtils.h"
#include "net/Network.h"
#include "rollcall/OfflineManager.h"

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

void OfflineUploader::Start() {
    if (!InNetOnline()) {
        m_pOwner->ShowUploadAlert(LocalText("offline_desc"));
        return;
    }
    m_pOwner->ShowLoading();
    if (!OfflineManager::Share()->RomoteSaveNext()) Finish();
}

void OfflineUploader::OnReply(const char* pszReply) {
    std::string strMessage;
    if (JudgeUploadReply(pszReply, strMessage) != UPLOAD_REPLY_ACCEPTED) {
        m_pOwner->ShowUploadAlert(strMessage);
        m_pOwner->HideLoading();
        return;
    }
    OfflineManager::Share()->FinishSaveFirst();
    // The next upload keeps the loading page up until its own answer.
    if (OfflineManager::Share()->RomoteSaveNext()) return;
    Finish();
}

void OfflineUploader::Finish() {
    m_pOwner->HideLoading();
    m_pOwner->ShowUploadButton(HasWaiting());
}


std::string ResFolderPath() { return engine::FileUtils::instance().writablePath() + "res/"; }
