#pragma once
// One of several choices. A RadioButton is a check box that a click only
// ticks; LabeledRadioButton gives it a caption that clicks it too; a
// RadioButtonController keeps its options so that exactly one is chosen.
#include <string>
#include "ui/tulved/gwen/Controls/CheckBox.h"

namespace Gwen::Controls {

class LabelClickable;

class RadioButton : public CheckBox {
public:
    explicit RadioButton(Base* parent, const std::string& name = "");

    void Render(Skin::Base* skin) override;

protected:
    bool AllowUncheck() const override { return false; }
};

class LabeledRadioButton : public Base {
public:
    explicit LabeledRadioButton(Base* parent, const std::string& name = "");

    void SetText(const std::string& text);
    const std::string& GetText() const;
    RadioButton* GetRadioButton() const { return m_RadioButton; }
    LabelClickable* GetLabel() const { return m_Label; }

private:
    void onLabelPressed(Base* control);

    RadioButton* m_RadioButton;
    LabelClickable* m_Label;
};

class RadioButtonController : public Base {
public:
    explicit RadioButtonController(Base* parent, const std::string& name = "");

    // Adds an option docked below the others, named after its text unless
    // a name is given. The first option added is chosen.
    LabeledRadioButton* AddOption(const std::string& text, const std::string& optionName = "");

    LabeledRadioButton* GetSelected() const;
    // The chosen option's name, or the empty text.
    std::string GetSelectedName() const;
    std::string GetSelectedLabel() const;

    // Fired when another option was chosen.
    Event::Caller onSelectionChange;

private:
    void onRadioChecked(Base* control);
};

} // namespace Gwen::Controls
