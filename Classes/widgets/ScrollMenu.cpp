#include "widgets/ScrollMenu.h"

#include <cmath>

#include "engine/scene/Director.h"

using namespace engine;

ScrollMenu* ScrollMenu::create(std::initializer_list<MenuItem*> items) { return createWithArray(items); }

ScrollMenu* ScrollMenu::createWithItem(MenuItem* pItem) {
    return createWithArray(pItem ? std::vector<MenuItem*>{pItem} : std::vector<MenuItem*>{});
}

ScrollMenu* ScrollMenu::createWithArray(const std::vector<MenuItem*>& items) {
    return Factory::make<ScrollMenu>(items);
}

bool ScrollMenu::init(const std::vector<MenuItem*>& items) {
    if (!Menu::init(items)) return false;
    // The scroll view under the menu must hear the drags that start on an item.
    setSwallowTouches(false);
    m_rtScrollView = Rect(Vec2(), Director::instance().winSize());
    return true;
}

bool ScrollMenu::onTouchBegan(const Touch& touch) {
    m_ptTouchBegan = touch.location;
    if (!m_rtScrollView.containsPoint(m_ptTouchBegan)) return false;
    return Menu::onTouchBegan(touch);
}

// The item stays pressed while the list scrolls under the finger; the end decides.
void ScrollMenu::onTouchMoved(const Touch&) {}

void ScrollMenu::onTouchEnded(const Touch& touch) {
    m_ptTouchEnded = touch.location;
    if (IsTap()) Menu::onTouchEnded(touch);
    else Menu::onTouchCancelled(touch);
}

bool ScrollMenu::IsTap() const {
    const Vec2 distance = m_ptTouchEnded - m_ptTouchBegan;
    return std::fabs(distance.x) <= kTapDistance && std::fabs(distance.y) <= kTapDistance &&
           m_rtScrollView.containsPoint(m_ptTouchEnded);
}
