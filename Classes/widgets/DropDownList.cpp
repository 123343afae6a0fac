#include "widgets/DropDownList.h"

#include "engine/scene/Director.h"
#include "engine/ui/TableViewCell.h"
#include "widgets/Widgets.h"

using namespace engine;

namespace {

// Room left beside a text fitted into the box.
constexpr float kTextMargin = 20;

bool HasAncestor(const Node* pNode, const Node* pAncestor) {
    for (const Node* p = pNode->parent(); p; p = p->parent())
        if (p == pAncestor) return true;
    return false;
}

Node* TopmostAncestor(Node* pNode) {
    Node* pTop = nullptr;
    for (Node* p = pNode->parent(); p; p = p->parent()) pTop = p;
    return pTop;
}

// The table view lets every touch through to what lies under it. This cover,
// a child drawn below the rows, hears a touch right after the table view and
// swallows it, so a tap on a row cannot also press a button of the screen
// beneath the open list.
void AddTouchCover(TableView* pTable, Size size) {
    Node* pCover = Node::create();
    pCover->setContentSize(size);
    TouchListener* pListener = TouchListener::create();
    pListener->setSwallowTouches(true);
    pListener->onTouchBegan = [pCover](const Touch& touch) { return pCover->containsWorldPoint(touch.location); };
    pCover->addTouchListener(pListener);
    pTable->addChild(pCover, -1);
}

}  // namespace

DropDownList* DropDownList::s_pOpenList = nullptr;

// ---- making

DropDownList* DropDownList::create(Label* pLabel, Size size) { return Factory::make<DropDownList>(pLabel, size); }

DropDownList* DropDownList::create(Label* pLabel, Node* pBackground) {
    return Factory::make<DropDownList>(pLabel, pBackground);
}

bool DropDownList::init(Label* pLabel, Size size) {
    if (!pLabel || pLabel->parent() || !Layer::init()) return false;
    setContentSize(size);
    m_pBoxLabel = pLabel;
    pLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    pLabel->setPosition(size.width / 2, size.height / 2);
    addChild(pLabel);
    ListenToTouches();
    return true;
}

bool DropDownList::init(Label* pLabel, Node* pBackground) {
    if (!pBackground || pBackground->parent() || !init(pLabel, pBackground->boundingBox().size)) return false;
    const Size size = contentSize();
    pBackground->setAnchorPoint(Vec2(0.5f, 0.5f));
    pBackground->setPosition(size.width / 2, size.height / 2);
    addChild(pBackground, -1, kBackgroundTag);
    return true;
}

DropDownList::~DropDownList() { CloseQuietly(); }

void DropDownList::onExit() {
    Layer::onExit();
    CloseQuietly();
}

// ---- items

int32_t DropDownList::addLabel(Label* pLabel) {
    if (!pLabel) return -1;
    m_vecItems.emplace_back(pLabel);
    return GetItemCount() - 1;
}

Label* DropDownList::GetItem(int32_t nIndex) const {
    return nIndex >= 0 && nIndex < GetItemCount() ? m_vecItems[static_cast<size_t>(nIndex)].get() : nullptr;
}

void DropDownList::setSelectedIndex(int32_t nIndex) {
    Label* pItem = GetItem(nIndex);
    if (!pItem) return;
    m_nSelectedIndex = nIndex;
    FitText(m_pBoxLabel.get(), pItem->string());
}

void DropDownList::setSelectedIndex(const std::string& strText) {
    for (int32_t nIndex = GetItemCount() - 1; nIndex >= 0; --nIndex)
        if (GetItem(nIndex)->string() == strText) return setSelectedIndex(nIndex);
}

void DropDownList::setItemObject(int32_t nIndex, void* pObject) {
    if (Label* pItem = GetItem(nIndex)) pItem->setUserData(pObject);
}

void* DropDownList::getItemObject(int32_t nIndex) const {
    Label* pItem = GetItem(nIndex);
    return pItem ? pItem->userData() : nullptr;
}

// ---- the box

std::string DropDownList::getString() const { return m_pBoxLabel->string(); }

void DropDownList::setString(const std::string& strText) { m_pBoxLabel->setString(strText); }

void DropDownList::setLabel(const std::string& strText) { FitText(m_pBoxLabel.get(), strText); }

void DropDownList::FitText(Label* pLabel, const std::string& strText) const {
    pLabel->setString(strText);
    SqueezeToWidth(pLabel, contentSize().width - kTextMargin);
}

void DropDownList::ListenToTouches() {
    m_pTouchListener = TouchListener::create();
    m_pTouchListener->setSwallowTouches(true);
    m_pTouchListener->onTouchBegan = [this](const Touch& touch) { return OnBoxTouchBegan(touch); };
    addTouchListener(m_pTouchListener.get());
}

bool DropDownList::OnBoxTouchBegan(const Touch& touch) {
    if ((s_pOpenList && s_pOpenList != this) || !isVisibleOnScreen()) return false;
    if (IsOpen()) {
        if (m_pTableView && m_pTableView->isRunning() && m_pTableView->containsWorldPoint(touch.location))
            return false;  // on the rows: the table view's own
        onCloseList();
        return true;
    }
    if (!containsWorldPoint(touch.location)) return false;
    onOpenList();
    return true;
}

// ---- opening and closing

void DropDownList::onOpenList() {
    if (m_vecItems.empty() || IsOpen()) return;
    Node* pRoot = FindRoot();
    if (!pRoot) return;  // a box outside any tree has nowhere to show its list
    RefPtr<DropDownList> refSelf(this);  // the listeners may remove the box
    if (s_pOpenList) s_pOpenList->onCloseList();
    s_pOpenList = this;
    const Rect rect = ListRectInWorld();
    m_pTableView = MakeTableView(rect.size);
    pRoot->addChild(m_pTableView.get(), kListZOrder);
    m_pTableView->setViewSize(rect.size);
    m_pTableView->setPosition(pRoot->convertToNodeSpace(rect.origin));
    m_pTableView->reloadData();
    if (m_onOpen) m_onOpen(this);
}

void DropDownList::onCloseList() {
    if (!IsOpen()) return;
    RefPtr<DropDownList> refSelf(this);
    CloseQuietly();
    if (m_onClose) m_onClose(this);
}

// Also runs from the destructor: it must not take a reference to the box.
void DropDownList::CloseQuietly() {
    if (s_pOpenList == this) s_pOpenList = nullptr;
    if (!m_pTableView) return;
    RefPtr<TableView> refTable = m_pTableView;
    m_pTableView.reset();
    refTable->setDataSource(nullptr);
    refTable->setDelegate(nullptr);
    for (auto& refItem : m_vecItems) refItem->removeFromParent(false);
    refTable->removeFromParent();
}

// Found once, and kept while the box stays under it.
Node* DropDownList::FindRoot() {
    if (!m_pRoot || !HasAncestor(this, m_pRoot)) m_pRoot = TopmostAncestor(this);
    return m_pRoot;
}

// Below the box when all rows fit under it; else above it when the box sits
// in the lowest third of the window, no taller than two thirds of the window;
// else below it down to one row above the window's bottom edge, scrolling.
Rect DropDownList::ListRectInWorld() const {
    const Size box = contentSize();
    const float fX = worldBoundingBox().minX();
    const int nY = static_cast<int>(worldBoundingBox().minY());
    const float fH = box.height;
    const int nW = static_cast<int>(Director::instance().winSize().height);
    const float fFullHeight = fH * static_cast<float>(GetItemCount());
    if (static_cast<float>(nY) >= fFullHeight) return Rect(fX, nY - fFullHeight, box.width, fFullHeight);
    if (nY < nW / 3) {
        const int nTwoThirds = 2 * nW / 3;
        const float fHeight = fFullHeight > static_cast<float>(nTwoThirds) ? nTwoThirds - fH : fFullHeight;
        return Rect(fX, nY + fH, box.width, fHeight);
    }
    return Rect(fX, fH, box.width, nY - fH);
}

TableView* DropDownList::MakeTableView(Size size) {
    TableView* pTable = TableView::create(this, size);
    pTable->setDelegate(this);
    AddTouchCover(pTable, size);
    return pTable;
}

// ---- rows

Size DropDownList::cellSize(TableView*, ssize_t) { return contentSize(); }

ssize_t DropDownList::numberOfCells(TableView*) { return static_cast<ssize_t>(m_vecItems.size()); }

TableViewCell* DropDownList::tableCellAtIndex(TableView* pTable, ssize_t nIdx) {
    TableViewCell* pCell = pTable->dequeueCell();
    if (!pCell) pCell = TableViewCell::create();
    pCell->removeAllChildren(false);  // a reused cell still shows its last row
    const Size size = contentSize();
    pCell->setContentSize(size);
    pCell->addChild(LayerColor::create(Color4B(m_cellColor, 255), size.width, size.height), 0, kBackgroundTag);
    if (Label* pItem = GetItem(static_cast<int32_t>(nIdx))) {
        pItem->removeFromParent(false);  // it may still sit in the cell it had before
        pItem->setAnchorPoint(Vec2(0.5f, 0.5f));
        pItem->setPosition(size.width / 2, size.height / 2);
        SqueezeToWidth(pItem, size.width - kTextMargin);
        pCell->addChild(pItem, 1);
    }
    return pCell;
}

void DropDownList::tableCellTouched(TableView*, TableViewCell* pCell) {
    const int32_t nIndex = static_cast<int32_t>(pCell->idx());
    Label* pItem = GetItem(nIndex);
    if (!pItem || pItem->tag() == kUnselectableTag) return;
    RefPtr<DropDownList> refSelf(this);  // the listeners may remove the box
    setSelectedIndex(nIndex);
    if (m_onSelected) m_onSelected(this);
    onCloseList();
}

void DropDownList::tableCellHighlight(TableView*, TableViewCell* pCell) { ColourRow(pCell, m_selectedColor); }

void DropDownList::tableCellUnhighlight(TableView*, TableViewCell* pCell) { ColourRow(pCell, m_cellColor); }

void DropDownList::ColourRow(TableViewCell* pCell, Color3B color) const {
    if (Node* pBackground = pCell->getChildByTag(kBackgroundTag)) pBackground->setColor(color);
}
