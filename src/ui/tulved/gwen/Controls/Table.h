#pragma once
// Rows of cells. A Layout::Table stacks its rows from the top, gives each
// its column count, the default row height and the column widths; every
// column but the last keeps its set width and the last takes the rest of
// the row. A Layout::TableRow holds up to five cells, made by its virtual
// cell factory (a label padded 3 on every side) when the column count
// grows and deleted when it shrinks.
#include <string>
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls::Layout {

class TableRow : public Base {
public:
    static constexpr int maxColumns = 5;

    explicit TableRow(Base* parent, const std::string& name = "");

    void SetColumnCount(int count);
    int GetColumnCount() const { return m_iColumnCount; }
    void SetColumnWidth(int column, int width);
    void SetCellText(int column, const std::string& text);
    // The cell's label, or none beyond the column count.
    Label* GetCellContents(int column) const;
    std::string GetText(int column) const;
    // The text colour of every cell.
    void SetTextColor(Color color);
    // The background colour of every cell, drawn from now on.
    void SetCellColor(Color color);
    // Rows that show a selection override it; a plain row ignores it.
    virtual void SetSelected(bool selected) { (void)selected; }

    void OnMouseDoubleClickLeft(int x, int y) override;
    void OnMouseClickRight(int x, int y, bool down) override;

    Event::Caller onRowSelected;
    // After a left double click was handled as a press.
    Event::Caller onDoubleClick;
    // On release of the right button over the row.
    Event::Caller onRightClick;

protected:
    virtual Label* CreateCell();
    void Layout(Skin::Base* skin) override;

private:
    void onCellDeleted(Base* cell);

    Label* m_Columns[maxColumns] = {};
    int m_ColumnWidths[maxColumns] = {20, 20, 20, 20, 20};
    int m_iColumnCount = 0;
};

class Table : public Base {
public:
    static constexpr int defaultRowHeight = 22;

    explicit Table(Base* parent, const std::string& name = "");

    void SetColumnCount(int count);
    int GetColumnCount() const { return m_iColumnCount; }
    void SetColumnWidth(int column, int width);
    int GetColumnWidth(int column) const;
    void SetDefaultRowHeight(int height) { m_iDefaultRowHeight = height; }
    int GetDefaultRowHeight() const { return m_iDefaultRowHeight; }
    // Whether the table's height follows its shown rows.
    void SetSizeToContents(bool sizeToContents);
    bool GetSizeToContents() const { return m_bSizeToContents; }

    // A new row of the table's own.
    virtual TableRow* AddRow();
    // Takes the row in: its parent, column count, height and docking.
    virtual TableRow* AddRow(TableRow* row);
    // The row goes at the next safe point.
    virtual void Remove(TableRow* row);
    virtual void Clear();

    // The rows that are not waiting for their deletion, in order.
    int RowCount() const;
    TableRow* GetRow(int index) const;
    // Orders the rows by name, ignoring letter case.
    void SortByName();

protected:
    void Layout(Skin::Base* skin) override;
    void applyColumns(TableRow* row) const;

    int m_iColumnCount = 1;
    int m_iDefaultRowHeight = defaultRowHeight;
    int m_ColumnWidths[TableRow::maxColumns] = {20, 20, 20, 20, 20};
    bool m_bSizeToContents = false;
};

} // namespace Gwen::Controls::Layout
