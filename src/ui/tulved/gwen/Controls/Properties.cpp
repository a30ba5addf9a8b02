#include "ui/tulved/gwen/Controls/Properties.h"

#include <algorithm>
#include <vector>
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

PropertyRow::PropertyRow(Base* parent, const std::string& name) : Base(parent, name) {
    SetHeight(rowHeight);
    m_Label = new Label(this);
    m_Label->SetAlignment(Pos::Left | Pos::CenterV);
    m_Label->SetTextPadding(Padding(0, 0, 4, 2));
    m_Label->Dock(Pos::Left);
}

void PropertyRow::SetLabel(const std::string& text) { m_Label->SetText(text); }

const std::string& PropertyRow::GetLabel() const { return m_Label->GetText(); }

void PropertyRow::SetProperty(Property::Base* editor) {
    if (m_Property) {
        m_Property->onChange.RemoveHandler(this);
        m_Property->onDelete.RemoveHandler(this);
    }
    m_Property = editor;
    if (!editor) return;
    editor->SetParent(this);
    editor->Dock(Pos::Fill);
    // A value typed into a box carries the row's name too: the row and its
    // value are found by the property's name in the control tree.
    if (auto* text = dynamic_cast<Property::Text*>(editor))
        if (Controls::Base* box = text->GetTextBox(); box && box->GetName().empty()) box->SetName(GetName());
    editor->onChange.Add(this, &PropertyRow::onEditorChanged);
    editor->onDelete.Add(this, &PropertyRow::onEditorDeleted);
    Invalidate();
}

void PropertyRow::onEditorChanged(Base*) { onChange.Call(this); }

void PropertyRow::onEditorDeleted(Base* control) {
    if (control == m_Property) m_Property = nullptr;
}

bool PropertyRow::IsEditing() { return m_Property && m_Property->IsEditing(); }

bool PropertyRow::IsRowHovered() {
    return IsHovered() || m_Label->IsHovered() || (m_Property && m_Property->IsHovered());
}

void PropertyRow::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    if (auto* panel = dynamic_cast<Properties*>(GetParent())) m_Label->SetWidth(panel->GetSplitWidth());
}

void PropertyRow::Render(Skin::Base* skin) {
    const bool editing = IsEditing();
    skin->DrawPropertyRow(this, m_Label->Width(), editing);
    // The label is drawn after the row, in the colour of the row's state.
    if (editing) {
        m_Label->SetTextColor(skin->m_colHighlightBorder);
    } else if (IsRowHovered()) {
        m_Label->SetTextColor(skin->m_colHighlightBG);
    } else {
        m_Label->SetTextColor(skin->m_colControlBorderHighlight);
    }
}

// --- Properties

Properties::Properties(Base* parent, const std::string& name) : Base(parent, name) {
    m_SplitterBar = new ControlsInternal::Dragger(this);
    m_SplitterBar->SetBounds(80, 0, 3, 10);
    m_SplitterBar->SetTarget(m_SplitterBar);
    m_SplitterBar->onDragged.Add(this, &Properties::onSplitterMoved);
    SetHeight(0);
}

PropertyRow* Properties::Add(const std::string& label, Property::Base* editor) {
    // The row is named after its property, so that it is found by name.
    auto* row = new PropertyRow(this, label);
    row->Dock(Pos::Top);
    row->SetLabel(label);
    row->SetProperty(editor);
    m_SplitterBar->BringToFront();
    Invalidate();
    return row;
}

PropertyRow* Properties::Add(const std::string& label, const std::string& value) {
    auto* editor = new Property::Text(this);
    editor->SetPropertyValue(value, false);
    return Add(label, editor);
}

int Properties::GetSplitWidth() const { return clampSplit(m_iSplitWidth); }

int Properties::clampSplit(int x) const {
    return std::max(splitterMinimum, std::min(x, Width() - splitterMinimum));
}

void Properties::SetSplitWidth(int width) {
    // A width asked for (a drag or a caller) stays.
    m_bSplitDragged = true;
    m_iSplitWidth = clampSplit(width);
    m_SplitterBar->SetPos(m_iSplitWidth, 0);
    for (Base* child : GetChildren()) {
        if (dynamic_cast<PropertyRow*>(child)) child->Invalidate();
    }
}

void Properties::onSplitterMoved(Base*) { SetSplitWidth(m_SplitterBar->X()); }

void Properties::fitSplitToLabels() {
    if (m_bSplitDragged || Width() <= 0) return;
    int widest = 0;
    for (Base* child : GetChildren()) {
        auto* row = dynamic_cast<PropertyRow*>(child);
        Label* label = row ? row->GetLabelControl() : nullptr;
        if (!label || row->Hidden()) continue;
        const Padding& pad = label->GetPadding();
        const Padding& textPad = label->GetTextPadding();
        widest = std::max(widest, label->TextSize().x + pad.left + pad.right + textPad.left + textPad.right + 4);
    }
    const int fitted = clampSplit(std::min(std::max(defaultSplit, widest), Width() * 3 / 5));
    if (fitted == m_iSplitWidth) return;
    m_iSplitWidth = fitted;
    m_SplitterBar->SetPos(m_iSplitWidth, 0);
}

void Properties::Clear() {
    const std::vector<Base*> children(GetChildren().begin(), GetChildren().end());
    for (Base* child : children) {
        if (dynamic_cast<PropertyRow*>(child)) child->DelayedDelete();
    }
}

void Properties::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    fitSplitToLabels();
    // A new width may move the clamped splitter; the rows follow it.
    for (Base* child : GetChildren()) {
        if (dynamic_cast<PropertyRow*>(child)) child->Invalidate();
    }
}

void Properties::PostLayout(Skin::Base* skin) {
    Base::PostLayout(skin);
    // As tall as the rows; the splitter spans them but takes no room.
    int height = GetPadding().top + GetPadding().bottom;
    for (Base* child : GetChildren()) {
        if (child == m_SplitterBar || child->Hidden()) continue;
        height += child->Height() + child->GetMargin().top + child->GetMargin().bottom;
    }
    SetHeight(height);
    m_SplitterBar->SetBounds(GetSplitWidth(), 0, 3, height);
}

} // namespace Gwen::Controls
