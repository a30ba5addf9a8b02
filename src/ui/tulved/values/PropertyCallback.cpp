/*
 * Hides the inherited text box and fills the control with a button whose release runs the base's
 * commit, with no value stored.
 */
#include "ui/tulved/values/PropertyCallback.h"

#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

Callback::Callback(Controls::Base* parent, const std::string& name) : Typed(parent, name) {
    m_TextBox->Hide();
    m_Button = new Button(this);
    m_Button->Dock(Pos::Fill);
    m_Button->onUp.Add(static_cast<Base*>(this), &Base::DoCommit);
}

void Callback::SetButtonText(const std::string& text) { m_Button->SetText(text, true); }

} // namespace Gwen::Controls::Property
