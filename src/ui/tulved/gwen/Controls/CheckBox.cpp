#include "ui/tulved/gwen/Controls/CheckBox.h"

#include "ui/tulved/gwen/Controls/LabelClickable.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

CheckBox::CheckBox(Base* parent, const std::string& name) : Button(parent, name) {
    SetSize(15, 15);
}

void CheckBox::SetChecked(bool checked) {
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    onCheckChanged.Call(this);
    if (checked) {
        onChecked.Call(this);
    } else {
        onUnChecked.Call(this);
    }
}

void CheckBox::OnPress() {
    if (m_bChecked && !AllowUncheck()) return;
    Toggle();
    onToggle.Call(this);
}

void CheckBox::Render(Skin::Base* skin) { skin->DrawCheckBox(this, m_bChecked, IsDepressed()); }

CheckBoxWithLabel::CheckBoxWithLabel(Base* parent, const std::string& name) : Base(parent, name) {
    SetSize(200, 19);
    m_Checkbox = new CheckBox(this);
    m_Checkbox->Dock(Pos::Left | Pos::CenterV);
    m_Checkbox->SetMargin(Margin(0, 0, 0, 3));
    m_Label = new LabelClickable(this);
    m_Label->Dock(Pos::Fill);
    m_Label->onPress.Add(this, &CheckBoxWithLabel::onLabelPressed);
}

void CheckBoxWithLabel::onLabelPressed(Base*) { m_Checkbox->OnPress(); }

} // namespace Gwen::Controls
