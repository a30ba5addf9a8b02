/*
 * Wraps one inner text box as a property editor. The constructor has a factory build the box with
 * the editor as its parent and forwards the box's events to the editor's own handlers; afterwards
 * the value, focus and hover queries read straight from the box, so no second copy of the text is
 * kept here.
 */
#include "ui/tulved/PropertyTyped.h"

#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

namespace {
TextBox* propTypedPlainBox(Controls::Base* parent) { return new TextBox(parent); }
} // namespace

Typed::Typed(Controls::Base* parent, const std::string& name) : Typed(parent, name, &propTypedPlainBox, AllWiring) {}

// The mask gates hover leave and focus loss alone. With HoverLeave (1), for instance, DoLostFocus
// stays unattached while change, hover enter and Return still arrive.
Typed::Typed(Controls::Base* parent, const std::string& name, TextBox* (*makeBox)(Controls::Base*), int wiring)
    : Base(parent, name) {
    m_TextBox = makeBox(this);
    m_TextBox->Dock(Pos::Fill);
    m_TextBox->SetDrawBackground(false);
    m_TextBox->onTextChanged.Add(static_cast<Base*>(this), &Base::OnPropertyValueChanged);
    m_TextBox->onHoverEnter.Add(static_cast<Base*>(this), &Base::DoHoverEnter);
    if (wiring & HoverLeave) m_TextBox->onHoverLeave.Add(static_cast<Base*>(this), &Base::DoHoverLeave);
    m_TextBox->onReturnPressed.Add(static_cast<Base*>(this), &Base::DoCommit);
    if (wiring & LostFocus) m_TextBox->onLostKeyboardFocus.Add(this, &Typed::DoLostFocus);
}

std::string Typed::GetPropertyValue() { return m_TextBox->GetText(); }

void Typed::SetPropertyValue(const std::string& value, bool fireChangeEvents) {
    m_TextBox->SetText(value, fireChangeEvents);
    SetSize(m_TextBox->Width(), m_TextBox->Height());
}

bool Typed::IsEditing() { return m_TextBox->HasFocus(); }

void Typed::DoLostFocus(Controls::Base*) { onLostFocus.Call(this); }

bool Typed::HasFocus() { return m_TextBox->HasFocus(); }

bool Typed::IsHovered() { return m_TextBox->IsHovered(); }

void Typed::Focus() { m_TextBox->Focus(); }

} // namespace Gwen::Controls::Property
