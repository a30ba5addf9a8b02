#include "ui/tulved/gwen/Controls/Property.h"

#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

Base::Base(Controls::Base* parent, const std::string& name) : Controls::Base(parent, name) { SetHeight(17); }

void Base::DoChanged() { onChange.Call(this); }

void Base::DoHoverEnter(Controls::Base*) { onHoverEnter.Call(this); }

void Base::DoHoverLeave(Controls::Base*) { onHoverLeave.Call(this); }

void Base::DoCommit(Controls::Base*) { onCommit.Call(this); }

void Base::OnPropertyValueChanged(Controls::Base*) { DoChanged(); }

namespace {
TextBox* propTextPlainBox(Controls::Base* parent) { return new TextBox(parent); }
} // namespace

Text::Text(Controls::Base* parent, const std::string& name) : Text(parent, name, &propTextPlainBox, AllWiring) {}

Text::Text(Controls::Base* parent, const std::string& name, TextBox* (*makeBox)(Controls::Base*), int wiring)
    : Base(parent, name) {
    if (!makeBox) return;
    m_TextBox = makeBox(this);
    m_TextBox->Dock(Pos::Fill);
    m_TextBox->SetDrawBackground(false);
    m_TextBox->onTextChanged.Add(static_cast<Base*>(this), &Base::OnPropertyValueChanged);
    m_TextBox->onHoverEnter.Add(static_cast<Base*>(this), &Base::DoHoverEnter);
    if (wiring & HoverLeave) m_TextBox->onHoverLeave.Add(static_cast<Base*>(this), &Base::DoHoverLeave);
    m_TextBox->onReturnPressed.Add(static_cast<Base*>(this), &Base::DoCommit);
    if (wiring & LostFocus) m_TextBox->onLostKeyboardFocus.Add(this, &Text::DoLostFocus);
}

std::string Text::GetPropertyValue() { return m_TextBox->GetText(); }

void Text::SetPropertyValue(const std::string& value, bool fireChangeEvents) {
    m_TextBox->SetText(value, fireChangeEvents);
}

bool Text::IsEditing() { return m_TextBox->HasFocus(); }

void Text::DoLostFocus(Controls::Base*) { onLostFocus.Call(this); }

bool Text::HasFocus() { return m_TextBox->HasFocus(); }

bool Text::IsHovered() { return m_TextBox->IsHovered(); }

void Text::Focus() { m_TextBox->Focus(); }

} // namespace Gwen::Controls::Property
