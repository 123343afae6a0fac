#include "widgets/WatchedScrollView.h"

using namespace engine;

WatchedScrollView* WatchedScrollView::create(Size viewSize, Node* pContainer) {
    return Factory::make<WatchedScrollView>(viewSize, pContainer);
}

// Also called while the view is being set up, before there is a watcher.
void WatchedScrollView::onScrolled() {
    if (m_watch) m_watch();
}
