#include "ui/tulved/gwen/Controls/RadioButton.h"

#include "ui/tulved/gwen/Controls/LabelClickable.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

RadioButton::RadioButton(Base* parent, const std::string& name) : CheckBox(parent, name) { SetSize(15, 15); }

void RadioButton::Render(Skin::Base* skin) { skin->DrawRadioButton(this, IsChecked(), IsDepressed()); }

LabeledRadioButton::LabeledRadioButton(Base* parent, const std::string& name) : Base(parent, name) {
    m_RadioButton = new RadioButton(this);
    m_Label = LabelClickable::Beside(this, m_RadioButton);
    m_Label->onPress.Add(this, &LabeledRadioButton::onLabelPressed);
}

void LabeledRadioButton::SetText(const std::string& text) { m_Label->SetText(text); }

const std::string& LabeledRadioButton::GetText() const { return m_Label->GetText(); }

void LabeledRadioButton::onLabelPressed(Base*) { m_RadioButton->OnPress(); }

RadioButtonController::RadioButtonController(Base* parent, const std::string& name) : Base(parent, name) {}

LabeledRadioButton* RadioButtonController::AddOption(const std::string& text, const std::string& optionName) {
    auto* option = new LabeledRadioButton(this, optionName.empty() ? text : optionName);
    option->SetText(text);
    option->Dock(Pos::Top);
    option->SetMargin(Margin(1, 0, 0, 0));
    option->GetRadioButton()->SetUserData(option);
    option->GetRadioButton()->onChecked.Add(this, &RadioButtonController::onRadioChecked);
    if (!GetSelected()) option->GetRadioButton()->SetChecked(true);
    Invalidate();
    return option;
}

void RadioButtonController::onRadioChecked(Base* control) {
    auto* chosen = static_cast<LabeledRadioButton*>(control->GetUserData());
    for (Base* child : GetChildren()) {
        auto* option = dynamic_cast<LabeledRadioButton*>(child);
        if (option && option != chosen) option->GetRadioButton()->SetChecked(false);
    }
    // A ticked radio button can't be ticked again, so each tick is a new
    // choice.
    onSelectionChange.Call(this);
}

LabeledRadioButton* RadioButtonController::GetSelected() const {
    // Found among the options each time: an option may be deleted at any
    // moment, and no pointer to it is kept.
    for (Base* child : GetChildren()) {
        auto* option = dynamic_cast<LabeledRadioButton*>(child);
        if (option && !option->IsPendingDelete() && option->GetRadioButton()->IsChecked()) return option;
    }
    return nullptr;
}

std::string RadioButtonController::GetSelectedName() const {
    const LabeledRadioButton* option = GetSelected();
    return option ? option->GetName() : "";
}

std::string RadioButtonController::GetSelectedLabel() const {
    const LabeledRadioButton* option = GetSelected();
    return option ? option->GetText() : "";
}

} // namespace Gwen::Controls
