#include "widgets/ScrollMenu.h"

#include <cmath>
#include <utility>

#include "engine/scene/Director.h"

using namespace engine;

namespace {
constexpr const char* kLongPressKey = "long press";
}  // namespace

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
    if (!Menu::onTouchBegan(touch)) return false;
    if (m_fnLongPress) scheduleOnce([this](float) { PressedLong(); }, kLongPressSeconds, kLongPressKey);
    return true;
}

// The item stays pressed while the list scrolls under the finger; the end
// decides. A finger that wanders off is dragging, not pressing long.
void ScrollMenu::onTouchMoved(const Touch& touch) {
    if (!IsWithinTapDistance(touch.location)) unschedule(kLongPressKey);
}

void ScrollMenu::onTouchEnded(const Touch& touch) {
    unschedule(kLongPressKey);
    m_ptTouchEnded = touch.location;
    if (IsTap()) Menu::onTouchEnded(touch);
    else Menu::onTouchCancelled(touch);
}

void ScrollMenu::onTouchCancelled(const Touch& touch) {
    unschedule(kLongPressKey);
    Menu::onTouchCancelled(touch);
}

void ScrollMenu::PressedLong() {
    RefPtr<MenuItem> refItem = selectedItem();
    if (!isTracking() || !refItem) return;
    RefPtr<ScrollMenu> protector(this);  // the callback may remove the list
    Menu::onTouchCancelled(Touch());     // the rest of this touch is no tap
    if (m_fnLongPress) m_fnLongPress(refItem.get());
}

bool ScrollMenu::onContextClick(const ContextClick& click) {
    if (!m_fnLongPress || !isEnabled() || !isRunning() || !isVisibleOnScreen()) return false;
    if (!m_rtScrollView.containsPoint(click.location)) return false;
    RefPtr<MenuItem> refItem = itemAt(click.location);
    if (!refItem) return false;
    RefPtr<ScrollMenu> protector(this);
    m_fnLongPress(refItem.get());
    return true;
}

bool ScrollMenu::IsWithinTapDistance(Vec2 point) const {
    const Vec2 distance = point - m_ptTouchBegan;
    return std::fabs(distance.x) <= kTapDistance && std::fabs(distance.y) <= kTapDistance;
}

bool ScrollMenu::IsTap() const { return IsWithinTapDistance(m_ptTouchEnded) && m_rtScrollView.containsPoint(m_ptTouchEnded); }
