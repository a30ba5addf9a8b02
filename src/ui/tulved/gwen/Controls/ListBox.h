#pragma once
// A scrolled list of rows. The list box's inner panel is a scroll control
// holding its table (replaceable by a derived list box), so rows and other
// children land in the scroll area. A click on a row selects it: unless
// multi-select is on and Shift is held, the other rows are unselected;
// with keep-selection on the row stays selected; then onRowSelected fires
// with the list box as sender. Up and Down walk the selection.
//
// The selection lives in the rows: a row that is deleted or waits for its
// deletion is no longer selected, so no pointer to a row is ever kept.
#include <string>
#include <vector>
#include "ui/tulved/gwen/Controls/Table.h"

namespace Gwen::Controls {

class ScrollControl;

// A row that shows its selection: white text when selected, black when not.
class ListBoxRow : public Controls::Layout::TableRow {
public:
    explicit ListBoxRow(Base* parent, const std::string& name = "");

    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) override;

    void Render(Skin::Base* skin) override;
    // A press selects the row and fires its onRowSelected.
    void OnMouseClickLeft(int x, int y, bool down) override;

private:
    bool m_bSelected = false;
};

class ListBox : public Base {
public:
    explicit ListBox(Base* parent, const std::string& name = "");

    // A row whose cell in the column (the last one when beyond the count)
    // shows the label.
    virtual ListBoxRow* AddItem(const std::string& label, const std::string& name = "", int column = 0);
    // Unselects every row and clears the table.
    virtual void Clear();

    void SetAllowMultiSelect(bool multiSelect) { m_bMultiSelect = multiSelect; }
    bool AllowMultiSelect() const { return m_bMultiSelect; }
    void SetKeepSelection(bool keep) { m_bKeepSelection = keep; }
    bool GetKeepSelection() const { return m_bKeepSelection; }
    void SetMinContentHeight(int height) { m_iMinContentHeight = height; }
    void SetMaxContentHeight(int height) { m_iMaxContentHeight = height; }
    int GetMinContentHeight() const { return m_iMinContentHeight; }
    int GetMaxContentHeight() const { return m_iMaxContentHeight; }

    // The selected rows in table order, the rows waiting for deletion left out.
    std::vector<Controls::Layout::TableRow*> GetSelectedRows() const;
    Controls::Layout::TableRow* GetSelectedRow() const;
    std::string GetSelectedRowName() const;
    // Makes the row selected, by default the only one; fires nothing.
    void SetSelectedRow(Controls::Layout::TableRow* row, bool clearOthers = true);
    void UnselectAll();
    void ScrollToRow(Controls::Layout::TableRow* row);
    // Orders the rows by name, ignoring letter case.
    void SortByName();

    Controls::Layout::Table* GetTable() const { return m_Table; }
    ScrollControl* GetScrollControl() const { return m_ScrollControl; }

    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void Render(Skin::Base* skin) override;

    Event::Caller onRowSelected;

protected:
    // A row's onRowSelected: the list box's selection handling.
    virtual void OnRowSelected(Base* row);
    // Moves the selection one shown row down (+1) or up (-1).
    void stepSelection(int direction);

    ScrollControl* m_ScrollControl;
    Controls::Layout::Table* m_Table;
    bool m_bMultiSelect = false;
    bool m_bKeepSelection = true;
    int m_iMinContentHeight = 0;
    int m_iMaxContentHeight = 200;
};

} // namespace Gwen::Controls
