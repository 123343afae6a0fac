// A menu for items inside a scroll view. It reacts only to taps that start
// and end inside the visible area of the scroll view and stay within a short
// distance of where they started; anything else is a drag of the list, which
// the menu lets through to the scroll view. Given a long-press callback, a
// finger resting on an item, or a right click on it, asks for that instead
// of the tap.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

class ScrollMenu : public engine::Menu {
public:
    // How far, in x or in y, a finger may end from where it started and still tap.
    static constexpr float kTapDistance = 30;
    // How long a finger rests on an item, within kTapDistance, to press it long.
    static constexpr float kLongPressSeconds = 0.6f;
    using LongPressCallback = std::function<void(engine::MenuItem*)>;

    static ScrollMenu* create(std::initializer_list<engine::MenuItem*> items = {});
    static ScrollMenu* createWithItem(engine::MenuItem* pItem);
    static ScrollMenu* createWithArray(const std::vector<engine::MenuItem*>& items);

    // The visible area of the scroll view, in world coordinates; the whole
    // window until set.
    void setScollViewRect(engine::Rect rect) { m_rtScrollView = rect; }
    engine::Rect GetScrollViewRect() const { return m_rtScrollView; }
    // Called, in place of the item's tap, for a long press or a right click
    // on an item inside the visible area. Without one an item only taps.
    void SetLongPressCallback(LongPressCallback callback) { m_fnLongPress = std::move(callback); }

protected:
    friend struct engine::Factory;
    ScrollMenu() = default;
    using engine::Menu::init;
    bool init(const std::vector<engine::MenuItem*>& items);

    bool onTouchBegan(const engine::Touch& touch) override;
    void onTouchMoved(const engine::Touch& touch) override;
    void onTouchEnded(const engine::Touch& touch) override;
    void onTouchCancelled(const engine::Touch& touch) override;
    bool onContextClick(const engine::ContextClick& click) override;

private:
    bool IsTap() const;
    bool IsWithinTapDistance(engine::Vec2 point) const;
    // The finger has rested long enough: the tap is given up for the long press.
    void PressedLong();
    LongPressCallback m_fnLongPress;

    engine::Rect m_rtScrollView;
    engine::Vec2 m_ptTouchBegan;
    engine::Vec2 m_ptTouchEnded;
};
