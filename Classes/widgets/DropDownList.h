// The drop-down list: a box showing the chosen text; a tap on it opens the
// list of items as a table view on the screen's root, below the box or above
// it when the box sits low, and a tap on a row chooses that item. Only one
// list in the whole application is open at a time; while it is, other boxes
// ignore taps, and any tap outside its rows closes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/input/Listeners.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Scene.h"
#include "engine/ui/TableView.h"
#include "engine/ui/TableViewDataSource.h"
#include "engine/ui/TableViewDelegate.h"

class DropDownList : public engine::Layer, public engine::TableViewDataSource, public engine::TableViewDelegate {
public:
    using Listener = std::function<void(DropDownList*)>;

    // The background of a box made from a picture, and the colour layer of a row.
    static constexpr int kBackgroundTag = 100;
    // The open list's place among the root's children.
    static constexpr int kListZOrder = 100;
    // An item with this tag shows in the list but cannot be chosen (a heading).
    static constexpr int kUnselectableTag = 0;

    // A box of `size` with pLabel centred on it; null without a label.
    static DropDownList* create(engine::Label* pLabel, engine::Size size);
    // A box of the background's size, the background centred behind pLabel;
    // null without either.
    static DropDownList* create(engine::Label* pLabel, engine::Node* pBackground);

    // The list that is open now, or null.
    static DropDownList* GetOpenList() { return s_pOpenList; }

    // Appends an item; returns its index, or -1 without a label.
    int32_t addLabel(engine::Label* pLabel);
    int32_t GetItemCount() const { return static_cast<int32_t>(m_vecItems.size()); }
    engine::Label* GetItem(int32_t nIndex) const;

    // Selects the item and shows its text in the box; out of range: nothing.
    void setSelectedIndex(int32_t nIndex);
    // Selects the last item showing strText; none showing it: nothing.
    void setSelectedIndex(const std::string& strText);
    int32_t getSelectedIndex() const { return m_nSelectedIndex; }

    // An opaque pointer kept as the item's user data; null when out of range.
    void setItemObject(int32_t nIndex, void* pObject);
    void* getItemObject(int32_t nIndex) const;
    void* getSelectedObject() const { return getItemObject(m_nSelectedIndex); }

    // The box text. setString leaves its width alone; setLabel fits it into the box.
    std::string getString() const;
    void setString(const std::string& strText);
    void setLabel(const std::string& strText);
    engine::Label* GetBoxLabel() const { return m_pBoxLabel.get(); }

    // Row colours: pressed and normal. Rows made from now on use them.
    void setSelectedColor(engine::Color3B color) { m_selectedColor = color; }
    void setCellColor(engine::Color3B color) { m_cellColor = color; }
    engine::Color3B GetSelectedColor() const { return m_selectedColor; }
    engine::Color3B GetCellColor() const { return m_cellColor; }

    void setOnSelectedListener(Listener listener) { m_onSelected = std::move(listener); }
    void setOnOpenListener(Listener listener) { m_onOpen = std::move(listener); }
    void setOnCloseListener(Listener listener) { m_onClose = std::move(listener); }

    // Opens the list (nothing without items or when it is open already; a
    // list open elsewhere closes first). Closing calls the on-close listener.
    void onOpenList();
    void onCloseList();
    bool IsOpen() const { return s_pOpenList == this; }
    // The rows of the open list; null while closed.
    engine::TableView* GetTableView() const { return m_pTableView.get(); }

    // ---- the rows of the open list
    engine::Size cellSize(engine::TableView* pTable, ssize_t nIdx) override;
    engine::TableViewCell* tableCellAtIndex(engine::TableView* pTable, ssize_t nIdx) override;
    ssize_t numberOfCells(engine::TableView* pTable) override;
    void tableCellTouched(engine::TableView* pTable, engine::TableViewCell* pCell) override;
    void tableCellHighlight(engine::TableView* pTable, engine::TableViewCell* pCell) override;
    void tableCellUnhighlight(engine::TableView* pTable, engine::TableViewCell* pCell) override;

    // Leaving the stage closes the list quietly: the screen is going away.
    void onExit() override;

protected:
    friend struct engine::Factory;
    DropDownList() = default;
    ~DropDownList() override;
    using engine::Layer::init;
    bool init(engine::Label* pLabel, engine::Size size);
    bool init(engine::Label* pLabel, engine::Node* pBackground);

private:
    void ListenToTouches();
    bool OnBoxTouchBegan(const engine::Touch& touch);
    void FitText(engine::Label* pLabel, const std::string& strText) const;
    engine::Node* FindRoot();
    engine::Rect ListRectInWorld() const;
    engine::TableView* MakeTableView(engine::Size size);
    void CloseQuietly();
    void ColourRow(engine::TableViewCell* pCell, engine::Color3B color) const;

    static DropDownList* s_pOpenList;

    engine::Color3B m_selectedColor = engine::Color3B::yellow();
    engine::Color3B m_cellColor = engine::Color3B::gray();
    engine::RefPtr<engine::Label> m_pBoxLabel;
    std::vector<engine::RefPtr<engine::Label>> m_vecItems;
    Listener m_onSelected;
    Listener m_onOpen;
    Listener m_onClose;
    engine::RefPtr<engine::TableView> m_pTableView;
    // Not owned: the box's topmost ancestor, which owns the box.
    engine::Node* m_pRoot = nullptr;
    engine::RefPtr<engine::TouchListener> m_pTouchListener;
    int32_t m_nSelectedIndex = -1;
};
