#pragma once
// A scene with one of every widget the engine offers, to look at in a window
// or in an offscreen picture.

#include "engine/scene/Scene.h"
#include "engine/ui/EditBoxDelegate.h"
#include "engine/ui/TableView.h"
#include "engine/ui/TableViewDataSource.h"
#include "engine/ui/TableViewDelegate.h"

namespace engine { class Label; }

namespace showcase {

// Where the pieces sit, for tests that look at the picture.
struct Layout {
    static constexpr engine::Rect kColourSquare{20, 900, 120, 120};
    static constexpr engine::Rect kScrollView{20, 150, 290, 360};
    static constexpr engine::Rect kTableView{330, 150, 290, 360};
    static constexpr int kScrollRows = 20;
    static constexpr float kScrollRowHeight = 60;
    static constexpr int kTableCells = 50;
    static constexpr float kTableCellHeight = 60;
};

class ShowcaseScene : public engine::Scene,
                      public engine::TableViewDataSource,
                      public engine::TableViewDelegate,
                      public engine::EditBoxDelegate {
public:
    // Pictures are looked up through the engine's resource lookup.
    static ShowcaseScene* create() { return engine::Factory::make<ShowcaseScene>(); }

    engine::Size cellSize(engine::TableView* table, ssize_t idx) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, ssize_t idx) override;
    ssize_t numberOfCells(engine::TableView* table) override;
    void tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) override;
    void editBoxReturn(engine::EditBox* box) override;

protected:
    friend struct engine::Factory;
    ShowcaseScene() = default;
    bool init() override;

private:
    void addBackgroundAndTitle();
    void addPictures();
    void addPanel();
    void addMenu();
    void addEditBox();
    void addScrollView();
    void addTableView();
    void setStatus(const std::string& text);

    engine::Label* m_status = nullptr;
    int m_taps = 0;
};

}  // namespace showcase
