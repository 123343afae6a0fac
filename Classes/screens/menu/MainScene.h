// The main menu: the teacher's name and avatar, the four feature buttons, the
// online/offline switch, the upload of the roll calls kept offline, logout.
// It stays at the bottom of the scene stack while the feature screens are
// pushed over it and comes back to the stage when they are popped.
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "screens/menu/MainMenuRules.h"
#include "widgets/ErrorHandleScene.h"

class MainScene : public ErrorHandleScene, public OfflineUploadOwner, public LogoutOwner {
public:
    static MainScene* create();

    // The current main menu; null when there is none.
    static MainScene* m_pMainScene;

    // Child tags.
    static constexpr int kMenuTag = 1;
    static constexpr int kLogoutAlertTag = 5;
    static constexpr int kDownloadLayerTag = 6;
    static constexpr int kExitAlertTag = 7;
    // The alerts of an upload: one of the tags that keep the back key from
    // stacking the exit question on them.
    static constexpr int kUploadAlertTag = 8;
    // Whether a roll call the server holds is the waiting one; also one of
    // the tags the back key leaves alone.
    static constexpr int kSameRollCallAlertTag = 9;
    static constexpr int kVersionLabelTag = 13;

    // ---- building
    void createBg(engine::Ref* pSender);
    void createMenu();
    // Shows the avatar kept under "res/"; when it is not there yet and
    // bDownload is set, opens the download layer that fetches it.
    void CreateLogoIcon(bool bDownload);

    // ---- buttons
    void menuCallbackBack(engine::Ref* pSender);
    void menuCallbackRollcall(engine::Ref* pSender);
    void menuCallbackRecord(engine::Ref* pSender);
    void menuCallbackSave(engine::Ref* pSender);
    void menuCallbackTeamAssistant(engine::Ref* pSender);
    void menuCallbackOffline(engine::Ref* pSender);
    void menuCallbackOnline(engine::Ref* pSender);

    // ---- notifications
    void onGetVerSuccess(engine::Ref* pSender);
    // pszReply: the answer's text or the failure text, valid during the call.
    void onSubmitTouristChekInCallback(const char* pszReply);
    void DownloadFinish(engine::Ref* pSender);
    void DownloadFaild(engine::Ref* pSender);

    // ---- alerts
    void onAlertOk(CCAlert* pAlert) override;
    void onAlertCancel(CCAlert* pAlert) override;

    void onEnter() override;
    void onExit() override;

    // ---- what the menu shows, for whoever looks at it
    engine::Menu* GetMenu() const { return m_pMenu; }
    engine::MenuItemSprite* GetUploadButton() const { return m_pUploadButton; }
    engine::MenuItemSprite* GetOnlineIndicator() const { return m_pOnlineItem; }
    engine::MenuItemSprite* GetOfflineIndicator() const { return m_pOfflineItem; }
    engine::Sprite* GetAvatar() const { return m_pAvatar; }
    // The count of waiting roll calls on the upload button; null with the
    // waiting roll calls feature off.
    engine::Node* GetWaitingBadge() const { return m_pBadge; }
    engine::Label* GetWaitingCount() const { return m_pBadgeCount; }

protected:
    friend struct engine::Factory;
    MainScene() = default;
    ~MainScene() override;
    bool init() override;

    // ---- OfflineUploadOwner
    void ShowLoading() override;
    void HideLoading() override;
    void ShowUploadButton(bool bShow) override;
    void ShowUploadAlert(const std::string& strMessage) override;
    void ShowWaitingCount(size_t nCount) override;
    void AskSameRollCall(const std::string& strMessage) override;

    // ---- LogoutOwner
    void ReturnToLogin(bool bAutoConnect) override;

private:
    static void MakeResFolder();
    void AddTopBar();
    void AddFeatureButtons();
    void AddOnlineSwitch();
    void AddWaitingBadge();
    void ShowOnlineMode(bool bOnline);
    void ListenForBackKey();
    void onBackKeyReleased();
    void ShowAvatar(const std::string& strPath);
    void StartAvatarDownload();
    void StopObservingDownload();
    void ShowAlert(const char* pszTitle, const std::string& strMessage, int nTag, int nType);

    OfflineUploader m_uploader{this};
    engine::Menu* m_pMenu = nullptr;
    engine::MenuItemSprite* m_pUploadButton = nullptr;
    engine::MenuItemSprite* m_pOnlineItem = nullptr;
    engine::MenuItemSprite* m_pOfflineItem = nullptr;
    engine::Sprite* m_pAvatar = nullptr;
    engine::Node* m_pBadge = nullptr;
    engine::Label* m_pBadgeCount = nullptr;
    engine::RefPtr<engine::KeyListener> m_refKeyListener;
};
