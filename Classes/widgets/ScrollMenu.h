// A menu for items inside a scroll view. It reacts only to taps that start
// and end inside the visible area of the scroll view and stay within a short
// distance of where they started; anything else is a drag of the list, which
// the menu lets through to the scroll view.
#pragma once

#include <initializer_list>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItem.h"

class ScrollMenu : public engine::Menu {
public:
    // How far, in x or in y, a finger may end from where it started and still tap.
    static constexpr float kTapDistance = 30;

    static ScrollMenu* create(std::initializer_list<engine::MenuItem*> items = {});
    static ScrollMenu* createWithItem(engine::MenuItem* pItem);
    static ScrollMenu* createWithArray(const std::vector<engine::MenuItem*>& items);

    // The visible area of the scroll view, in world coordinates; the whole
    // window until set.
    void setScollViewRect(engine::Rect rect) { m_rtScrollView = rect; }
    engine::Rect GetScrollViewRect() const { return m_rtScrollView; }

protected:
    friend struct engine::Factory;
    ScrollMenu() = default;
    using engine::Menu::init;
    bool init(const std::vector<engine::MenuItem*>& items);

    bool onTouchBegan(const engine::Touch& touch) override;
    void onTouchMoved(const engine::Touch& touch) override;
    void onTouchEnded(const engine::Touch& touch) override;

private:
    bool IsTap() const;

    engine::Rect m_rtScrollView;
    engine::Vec2 m_ptTouchBegan;
    engine::Vec2 m_ptTouchEnded;
};
