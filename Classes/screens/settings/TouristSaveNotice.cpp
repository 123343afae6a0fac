#include "screens/settings/TouristSaveNotice.h"

#include <memory>

#include "engine/notify/NotificationCenter.h"
#include "screens/settings/TouristSettings.h"

namespace {

constexpr const char* kSaveReply = "PostSetTouristInfo";
constexpr const char* kSettingsChanged = "OBJCALLS_UPDATE_SETTING";

std::unique_ptr<TouristSaveNotice> s_pInstance;

}  // namespace

TouristSaveNotice* TouristSaveNotice::Share() {
    if (!s_pInstance) s_pInstance.reset(new TouristSaveNotice());
    return s_pInstance.get();
}

void TouristSaveNotice::Destroy() { s_pInstance.reset(); }

// The subscription ends with the object (engine::Ref drops it).
TouristSaveNotice::~TouristSaveNotice() = default;

void TouristSaveNotice::ExpectReply() {
    ++m_nWaiting;
    // Subscribing again keeps the one subscription there is.
    engine::NotificationCenter::instance().addObserver(
        this, kSaveReply, [this](const engine::NotificationPayload& payload) { onSetTouristInfoCallback(payload.text()); });
}

void TouristSaveNotice::onSetTouristInfoCallback(const char* pszReply) {
    if (m_nWaiting == 0) return;
    if (--m_nWaiting == 0) engine::NotificationCenter::instance().removeObserver(this, kSaveReply);
    if (TouristSettings::IsSaved(pszReply)) engine::NotificationCenter::instance().post(kSettingsChanged);
}
