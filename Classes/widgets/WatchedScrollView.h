// A scroll view that tells its screen after every change of the offset or of
// the view size, so the screen can keep costly parts of its content (rendered
// texts) only near the view. The watcher is a plain callback: the screen that
// sets it owns the view and clears it before it goes.
#pragma once

#include <functional>

#include "engine/ui/ScrollView.h"

class WatchedScrollView : public engine::ScrollView {
public:
    using Watcher = std::function<void()>;

    static WatchedScrollView* create(engine::Size viewSize, engine::Node* pContainer);

    // Null stops the telling.
    void SetWatcher(Watcher watch) { m_watch = std::move(watch); }

protected:
    friend struct engine::Factory;
    WatchedScrollView() = default;

    void onScrolled() override;

private:
    Watcher m_watch;
};
