#pragma once
// Property editors: the widget a row of a property panel edits its value
// with. An editor holds the value only as text. onChange fires on every
// change of the text (also while typing), onCommit when the user commits a
// value. The virtual operations after those of the control come in this
// order: GetPropertyValue, SetPropertyValue, IsEditing, DoChanged,
// DoHoverEnter, DoHoverLeave, DoCommit, OnPropertyValueChanged; the four
// last take the control that raised an inner event and ignore it, so an
// editor reports its inner controls' events as its own.
//
// Property::Text edits the text in a text box that fills the editor; its
// focus and hover are the text box's, and onLostFocus fires when the box
// gives up the keyboard focus (after onCommit on Return).
#include <string>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::Controls {
class TextBox;
}

namespace Gwen::Controls::Property {

class Base : public Controls::Base {
public:
    explicit Base(Controls::Base* parent, const std::string& name = "");

    virtual std::string GetPropertyValue() = 0;
    // Events fire only when asked for.
    virtual void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) = 0;
    virtual bool IsEditing() = 0;
    virtual void DoChanged();
    virtual void DoHoverEnter(Controls::Base* control);
    virtual void DoHoverLeave(Controls::Base* control);
    virtual void DoCommit(Controls::Base* control);
    virtual void OnPropertyValueChanged(Controls::Base* control);

    Event::Caller onChange;
    Event::Caller onCommit;
};

class Text : public Base {
public:
    explicit Text(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override;
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;
    bool IsEditing() override;
    virtual void DoLostFocus(Controls::Base* control);

    bool HasFocus() override;
    bool IsHovered() override;
    void Focus() override;

    TextBox* GetTextBox() const { return m_TextBox; }

    Event::Caller onLostFocus;

protected:
    TextBox* m_TextBox;
};

} // namespace Gwen::Controls::Property
