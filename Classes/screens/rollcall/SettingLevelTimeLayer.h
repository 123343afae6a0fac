// The timeout level picker: a full-window layer over the roll-call screen
// with three levels, 15, 20 and 30 seconds. The choice takes effect at once
// (TimeoutLevel) and is shown in the roll-call screen's level-time label.
// The screen makes the picker once, then shows and hides it.
#pragma once

#include "engine/nodes/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Menu.h"

class SettingLevelTimeLayer : public engine::Layer {
public:
    // Child tags.
    static constexpr int kMenuTag = 1;
    static constexpr int kBackgroundTag = 2;
    // z-orders while shown and while hidden.
    static constexpr int kShownZOrder = 999;
    static constexpr int kHiddenZOrder = -1;

    // Built, without a level-time label.
    static SettingLevelTimeLayer* create();

    // The roll-call screen's label that shows the level; may be null.
    void SetLevelTimeLabel(engine::Label* pLabel) { m_pLevelTimeLabel = pLabel; }
    engine::Label* GetLevelTimeLabel() const { return m_pLevelTimeLabel; }
    // Brought to the front and made visible.
    void Show();
    bool IsShown() const { return isVisible(); }

    // A level button: its tag is the level in seconds.
    void menuCallbackSet(engine::Ref* pSender);
    // The back button: hides the picker and keeps the level.
    void menuCallbackQuit(engine::Ref* pSender);

    engine::Menu* GetMenu() const { return m_pMenu; }

protected:
    friend struct engine::Factory;
    SettingLevelTimeLayer() = default;
    bool init() override;

private:
    void AddBackground();
    void AddBars();
    void AddLevelButtons();
    void Hide();

    engine::Label* m_pLevelTimeLabel = nullptr;  // the screen's; the screen outlives the picker
    engine::Menu* m_pMenu = nullptr;
};
