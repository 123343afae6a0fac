#include "screens/login/AccountLayer.h"

#include "core/GameData.h"
#include "core/LocalizedString.h"
#include "core/Pictures.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "screens/login/ConnectLayer.h"
#include "screens/login/LoginRules.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

AccountLayer* s_pLatest = nullptr;

constexpr float kPanelHeight = 424;
constexpr float kTitleFontSize = 30;
constexpr float kTitleTopInset = 30;
const Size kEditBoxSize(360, 36);
constexpr float kEditFontSize = 30;
constexpr int kEditMaxCharacters = 20;
constexpr Vec2 kNameBoxOrigin{100, 280};
constexpr Vec2 kPasswordBoxOrigin{100, 210};
constexpr float kLoginButtonY = 90;
constexpr float kButtonFontSize = 30;
constexpr float kKeepPasswordFontSize = 20;
constexpr Color3B kKeepPasswordColor{35, 24, 21};
// Both counted from the right edge of the window.
constexpr Vec2 kKeepPasswordInset{124, 118};
constexpr Vec2 kCheckBoxInset{130, 114};
constexpr Vec2 kFooterInset{10, 10};
// Without its picture the check box keeps a size a finger can hit.
const Size kCheckBoxFallbackSize(40, 40);
constexpr double kCloseSeconds = 0.25;

Size WinSize() { return Director::instance().winSize(); }


}  // namespace

AccountLayer* AccountLayer::create() { return Factory::make<AccountLayer>(); }

AccountLayer* AccountLayer::getInstance() { return s_pLatest; }

AccountLayer::~AccountLayer() {
    if (s_pLatest == this) s_pLatest = nullptr;
}

bool AccountLayer::init() {
    if (!Layer::init()) return false;
    m_bKeepPassword = true;
    m_nLoginType = LOGIN_TYPE_ACCOUNT_DIGEST;
    SwallowEveryTouch(this);
    LoadMenu();
    s_pLatest = this;
    return true;
}

void AccountLayer::LoadMenu() {
    removeChildByTag(kMenuTag);
    Menu* pMenu = Menu::create();
    AddPanel(pMenu);
    AddEditBoxes(pMenu);
    AddLoginButton(pMenu);
    AddKeepPassword(pMenu);
    AddFooter(pMenu);
    addChild(pMenu, 0, kMenuTag);
}

void AccountLayer::AddPanel(Menu* pMenu) {
    const Size win = WinSize();
    Node* pPanel = Create9Box("login_panel.png", win.width, kPanelHeight);
    if (!pPanel) {
        pPanel = Node::create();
        pPanel->setContentSize(Size(win.width, kPanelHeight));
    }
    pPanel->setAnchorPoint(Vec2(0.5f, 0));
    pPanel->setPosition(win.width / 2, 0);
    pMenu->addChild(pPanel);

    Label* pTitle = Label::createWithSystemFont(LocalText("btn_account_login"), kSystemFont, kTitleFontSize);
    pTitle->setAnchorPoint(Vec2(0.5f, 1));
    pTitle->setPosition(pPanel->contentSize().width / 2, pPanel->contentSize().height - kTitleTopInset);
    pPanel->addChild(pTitle);
}

EditBox* AccountLayer::CreateEditBox(const char* pszPlaceHolder, Vec2 origin) {
    EditBox* pBox =
        EditBox::create(kEditBoxSize, Create9Box("ms_rating_edge2.png", kEditBoxSize.width, kEditBoxSize.height));
    pBox->setAnchorPoint(Vec2(0, 0));
    pBox->setPosition(origin);
    pBox->setFontSize(kEditFontSize);
    pBox->setFontColor(Color3B::black());
    pBox->setPlaceHolder(pszPlaceHolder);
    pBox->setPlaceholderFontColor(Color3B::gray());
    pBox->setPlaceholderFontSize(kEditFontSize);
    pBox->setMaxLength(kEditMaxCharacters);
    pBox->setInputMode(EditBoxInputMode::SingleLine);
    pBox->setDelegate(this);
    return pBox;
}

void AccountLayer::AddEditBoxes(Menu* pMenu) {
    m_pNameBox = CreateEditBox(LocalText("text_account_name"), kNameBoxOrigin);
    m_pNameBox->setInputFlag(EditBoxInputFlag::InitialCapsWord);
    pMenu->addChild(m_pNameBox);

    m_pPasswordBox = CreateEditBox(LocalText("text_account_password"), kPasswordBoxOrigin);
    m_pPasswordBox->setInputFlag(EditBoxInputFlag::Password);
    pMenu->addChild(m_pPasswordBox);

    // The remembered account is offered again, its password never.
    const GameData* pData = GameData::Share();
    if (OffersRememberedName(pData->m_strAccountName, pData->m_nAccountType)) {
        m_pNameBox->setText(pData->m_strAccountName);
        m_pPasswordBox->setText("");
    }
}

void AccountLayer::AddLoginButton(Menu* pMenu) {
    m_pLoginButton = CreatePictureButton("login_btm.png", LocalText("btn_login"), kButtonFontSize, Color3B::black(),
                                         [this](Ref* pSender) { menuCallbackLogin(pSender); });
    m_pLoginButton->setTag(kLoginButtonTag);
    m_pLoginButton->setPosition(WinSize().width / 2, kLoginButtonY);
    m_pLoginButton->setEnabled(false);
    pMenu->addItem(m_pLoginButton);
}

void AccountLayer::AddKeepPassword(Menu* pMenu) {
    const float fWidth = WinSize().width;
    const auto onToggle = [this](Ref* pSender) { menuCallbackSavePsw(pSender); };

    Label* pLabel = Label::createWithSystemFont(LocalText("btn_keep_password"), kSystemFont, kKeepPasswordFontSize);
    m_pKeepPasswordItem = MenuItemLabel::create(pLabel, onToggle);
    m_pKeepPasswordItem->setColor(kKeepPasswordColor);
    m_pKeepPasswordItem->setAnchorPoint(Vec2(0, 0));
    m_pKeepPasswordItem->setPosition(fWidth - kKeepPasswordInset.x, kKeepPasswordInset.y);
    pMenu->addItem(m_pKeepPasswordItem);

    m_pCheckBox = MenuItemSprite::create(PictureOr("skid_select_box_off.png", kCheckBoxFallbackSize), nullptr,
                                         onToggle);
    Node* pMark = PictureOr("skid_select_box_on.png", kCheckBoxFallbackSize);
    const Size box = m_pCheckBox->contentSize();
    pMark->setAnchorPoint(Vec2(0.5f, 0.5f));
    pMark->setPosition(box.width / 2, box.height / 2);
    m_pCheckBox->addChild(pMark, 1, kCheckMarkTag);
    m_pCheckBox->setAnchorPoint(Vec2(1, 0));
    m_pCheckBox->setPosition(fWidth - kCheckBoxInset.x, kCheckBoxInset.y);
    pMenu->addItem(m_pCheckBox);
    ShowCheckMark();
}

void AccountLayer::AddFooter(Menu* pMenu) {
    Sprite* pFooter = CreateSpriteA("powered_by_vek.png");
    if (!pFooter) return;
    pFooter->setAnchorPoint(Vec2(1, 0));
    pFooter->setPosition(WinSize().width - kFooterInset.x, kFooterInset.y);
    pMenu->addChild(pFooter);
}

void AccountLayer::ShowCheckMark() {
    if (!m_pCheckBox) return;
    if (Node* pMark = m_pCheckBox->getChildByTag(kCheckMarkTag)) pMark->setVisible(m_bKeepPassword);
}

void AccountLayer::menuCallbackLogin(Ref* /*pSender*/) {
    StoreLoginChoice(*GameData::Share(), m_nLoginType, m_pNameBox->text(), m_pPasswordBox->text(), m_bKeepPassword);
    addChild(ConnectLayer::create());
}

void AccountLayer::menuCallbackSavePsw(Ref* /*pSender*/) {
    m_bKeepPassword = !m_bKeepPassword;
    ShowCheckMark();
}

void AccountLayer::menuCallbackClosed(Ref* /*pSender*/) {
    if (Menu* pMenu = dynamic_cast<Menu*>(getChildByTag(kMenuTag))) pMenu->setEnabled(false);
    runAction(Sequence::create(
        {MoveBy::create(kCloseSeconds, Vec2(0, -WinSize().height / 2)), RemoveSelf::create(true)}));
}

void AccountLayer::editBoxReturn(EditBox* /*pBox*/) {
    m_pLoginButton->setEnabled(IsLoginInputComplete(m_pNameBox->text(), m_pPasswordBox->text()));
}

void AccountLayer::onAlertOk(CCAlert* /*pAlert*/) { menuCallbackClosed(nullptr); }

void AccountLayer::onAlertCancel(CCAlert* /*pAlert*/) { menuCallbackClosed(nullptr); }
