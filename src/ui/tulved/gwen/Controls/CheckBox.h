#pragma once
// A box that is ticked or not. A click flips it: onCheckChanged fires, then
// onChecked or onUnChecked, then onToggle (the click's own event, which a
// change made by SetChecked does not fire). CheckBoxWithLabel puts a box
// and a caption side by side; a click on the caption counts as a click on
// the box.
#include <string>
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::Controls {

class LabelClickable;

class CheckBox : public Button {
public:
    explicit CheckBox(Base* parent, const std::string& name = "");

    virtual void SetChecked(bool checked);
    bool IsChecked() const { return m_bChecked; }
    void Toggle() { SetChecked(!m_bChecked); }

    void Render(Skin::Base* skin) override;

    Event::Caller onChecked;
    Event::Caller onUnChecked;
    Event::Caller onCheckChanged;
    Event::Caller onToggle;

protected:
    friend class CheckBoxWithLabel;
    friend class LabeledRadioButton;
    // A click: flips the box, then fires onToggle.
    void OnPress() override;
    // Whether a click may clear a ticked box (a radio button's may not).
    virtual bool AllowUncheck() const { return true; }

private:
    bool m_bChecked = false;
};

class CheckBoxWithLabel : public Base {
public:
    explicit CheckBoxWithLabel(Base* parent, const std::string& name = "");

    CheckBox* Checkbox() const { return m_Checkbox; }
    LabelClickable* GetLabel() const { return m_Label; }

private:
    void onLabelPressed(Base* control);

    CheckBox* m_Checkbox;
    LabelClickable* m_Label;
};

} // namespace Gwen::Controls
