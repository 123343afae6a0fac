// The modal alert dialog every screen shows: a dimmed window, a panel sliding
// up from below with a message (and an optional title and one-line input
// box), and up to two buttons. The caller tells its alerts apart by the tag
// it gives each one, which the dialog also keeps as its user data.
#pragma once

#include <string>

#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/render/TextRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/Menu.h"

class CCAlert;

// What an alert's buttons answer. Every call does nothing unless overridden.
class CCAlertDelegate {
public:
    virtual ~CCAlertDelegate() = default;
    virtual void onAlertOk(CCAlert* /*pAlert*/) {}
    virtual void onAlertCancel(CCAlert* /*pAlert*/) {}
    virtual void onAlertClose(CCAlert* /*pAlert*/) {}
};

// Which buttons the dialog has. Values above 5 have no button, as 4.
enum AlertType {
    ALERT_TYPE_CANCEL_CONFIRM = 0,
    ALERT_TYPE_CONFIRM = 1,
    ALERT_TYPE_CANCEL = 2,
    ALERT_TYPE_CLOSE = 3,  // a cancel button that answers onAlertClose
    ALERT_TYPE_NONE = 4,
    ALERT_TYPE_INPUT = 5,  // cancel and confirm, with a one-line input box
};

class CCAlert : public engine::Layer, public engine::EditBoxDelegate, public CCAlertDelegate {
public:
    // Child tags.
    static constexpr int kDimTag = 1000;
    static constexpr int kPanelTag = 1001;
    static constexpr int kMenuTag = 1002;
    // Button tags: the tag of the pressed button decides the delegate's call.
    static constexpr int kConfirmTag = 0;
    static constexpr int kCancelTag = 1;
    static constexpr int kCloseTag = 2;

    // The panel picture, a nine-slice.
    static std::string s_strPannelPng;

    // The dialog, built and sliding in; the caller adds it to its scene or
    // layer. pszTitle may be null. bCompact selects the small panel for
    // long texts.
    static CCAlert* create(const char* pszTitle, const char* pszMessage, int nTag, CCAlertDelegate* pDelegate,
                           int nType, engine::TextHAlignment eAlignment = engine::TextHAlignment::Center,
                           bool bCompact = false);

    void SetInputPlaceHolder(const char* pszText);
    void SetOkString(const char* pszText);
    void SetCancelString(const char* pszText);
    engine::Node* GetDLG() const { return m_pPanel; }
    engine::Menu* GetMenu() const { return m_pMenu; }
    int GetType() const { return m_nType; }
    const std::string& GetMessage() const { return m_strMessage; }

    // A button was pressed.
    void alertFunc(engine::Ref* pSender);

    // The input box of an input alert (null for other types); the delegate
    // reads the entered text from it inside onAlertOk.
    engine::EditBox* m_pInputBox = nullptr;

protected:
    friend struct engine::Factory;
    CCAlert() = default;
    using engine::Layer::init;
    bool init(const char* pszTitle, const char* pszMessage, int nTag, CCAlertDelegate* pDelegate, int nType,
              engine::TextHAlignment eAlignment, bool bCompact);

private:
    void SetTagAndUserData(int nTag);
    void AddDimming();
    void AddPanelWithMessage(engine::TextHAlignment eAlignment, bool bCompact);
    void AddPanel(float fHeight);
    void AddScrolledText(engine::Node* pText, float fViewHeight);
    void AddInputBox(float fEffectiveHeight);
    void AddTitle(const char* pszTitle);
    void AddButtons();
    void Close();

    CCAlertDelegate* m_pDelegate = nullptr;
    int m_nType = ALERT_TYPE_CANCEL_CONFIRM;
    std::string m_strMessage;
    engine::RefPtr<engine::TouchListener> m_refListener;
    engine::Node* m_pPanel = nullptr;
    engine::Menu* m_pMenu = nullptr;
    engine::Label* m_pOkLabel = nullptr;
    engine::Label* m_pCancelLabel = nullptr;
};
