/*
 * Puts a check box in place of the inherited text box and lets its toggle run the base's commit,
 * so the box alone holds the value.
 */
#include "ui/tulved/values/PropertyBool.h"

#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

Bool::Bool(Controls::Base* parent, const std::string& name) : Typed(parent, name) {
    // Hidden rather than deleted, so the inherited pointer stays valid.
    m_TextBox->Hide();
    m_CheckBox = new CheckBox(this);
    m_CheckBox->Dock(Pos::Left | Pos::KeepWidth | Pos::KeepHeight);
    m_CheckBox->SetDrawBackground(false);
    m_CheckBox->onHoverEnter.Add(static_cast<Base*>(this), &Base::DoHoverEnter);
    m_CheckBox->onToggle.Add(static_cast<Base*>(this), &Base::DoCommit);
}

std::string Bool::GetPropertyValue() { return m_CheckBox->IsChecked() ? "true" : "false"; }

void Bool::SetPropertyValue(const std::string& value, bool) { m_CheckBox->SetChecked(value == "true"); }

} // namespace Gwen::Controls::Property
