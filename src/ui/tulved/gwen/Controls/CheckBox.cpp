/*
 * A check box is a button whose press flips a stored state, and the labelled variant pairs one
 * with a clickable label. Both ways of clicking end in CheckBox::OnPress.
 */
#include "ui/tulved/gwen/Controls/CheckBox.h"

#include "ui/tulved/gwen/Controls/LabelClickable.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

CheckBox::CheckBox(Base* parent, const std::string& name) : Button(parent, name) {
    SetSize(15, 15);
}

void CheckBox::SetChecked(bool checked) {
    // Setting the same value again fires nothing, so a handler may safely repeat it.
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    Event::CallStateChange(onCheckChanged, onChecked, onUnChecked, checked, this);
}

void CheckBox::OnPress() {
    if (m_bChecked && !AllowUncheck()) return;
    Toggle();
    // Fired for presses only; SetChecked by itself does not reach it.
    onToggle.Call(this);
}

void CheckBox::Render(Skin::Base* skin) { skin->DrawCheckBox(this, m_bChecked, IsDepressed()); }

CheckBoxWithLabel::CheckBoxWithLabel(Base* parent, const std::string& name) : Base(parent, name) {
    m_Checkbox = new CheckBox(this);
    m_Label = LabelClickable::Beside(this, m_Checkbox);
    m_Label->onPress.Add(this, &CheckBoxWithLabel::onLabelPressed);
}

void CheckBoxWithLabel::onLabelPressed(Base*) { m_Checkbox->OnPress(); }

} // namespace Gwen::Controls
