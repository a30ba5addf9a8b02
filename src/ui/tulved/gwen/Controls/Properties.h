#pragma once
// A panel of property rows stacked from the top. Each PropertyRow shows a
// label and an editor; every label of the panel is as wide as the panel's
// splitter says, which the user drags, kept 20 pixels inside either edge.
// Until it is dragged, the splitter sits where the longest label ends
// (80 pixels at least, three fifths of the panel at most).
// The panel is as tall as its rows.
#include <string>
#include "ui/tulved/gwen/Controls/Dragger.h"
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls {

namespace Property {
class Base;
}

class PropertyRow : public Base {
public:
    static constexpr int rowHeight = 20;

    explicit PropertyRow(Base* parent, const std::string& name = "");

    void SetLabel(const std::string& text);
    const std::string& GetLabel() const;
    Label* GetLabelControl() const { return m_Label; }
    // The row takes the editor in and shows it beside the label.
    void SetProperty(Property::Base* editor);
    Property::Base* GetProperty() const { return m_Property; }
    // The editor is being edited (it has the keyboard focus).
    bool IsEditing();
    // The pointer is over the row, its label or its editor.
    bool IsRowHovered();

    void Render(Skin::Base* skin) override;

    // The editor's onChange, with the row as sender.
    Event::Caller onChange;

protected:
    void Layout(Skin::Base* skin) override;

private:
    void onEditorChanged(Base* control);
    void onEditorDeleted(Base* control);

    Label* m_Label;
    Property::Base* m_Property = nullptr;
};

class Properties : public Base {
public:
    static constexpr int splitterMinimum = 20;
    static constexpr int defaultSplit = 80;

    explicit Properties(Base* parent, const std::string& name = "");

    // A row with the label and the editor, which moves into the row.
    PropertyRow* Add(const std::string& label, Property::Base* editor);
    // A row with a text editor showing the value.
    PropertyRow* Add(const std::string& label, const std::string& value = "");

    // The labels' width: where the splitter was put, kept within
    // 20 ... width - 20 of the panel's width now.
    int GetSplitWidth() const;
    void SetSplitWidth(int width);
    ControlsInternal::Dragger* GetSplitter() const { return m_SplitterBar; }
    void Clear();

protected:
    void Layout(Skin::Base* skin) override;
    void PostLayout(Skin::Base* skin) override;

private:
    void onSplitterMoved(Base* control);
    int clampSplit(int x) const;
    // Until the user drags the splitter, the labels' column widens to the
    // longest label, up to three fifths of the panel.
    void fitSplitToLabels();

    ControlsInternal::Dragger* m_SplitterBar;
    int m_iSplitWidth = 80;
    bool m_bSplitDragged = false;
};

} // namespace Gwen::Controls
