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
// gives up the keyboard focus (after onCommit on Return). Editors derived
// from it may bring their own kind of box and report fewer of its events,
// or keep no box at all (then they answer for focus and value themselves).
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
    // Which of the box's events the editor reports besides its change,
    // hover enter and Return.
    enum Wiring { HoverLeave = 1, LostFocus = 2, AllWiring = 3 };
    // makeBox none: the editor keeps no text box.
    Text(Controls::Base* parent, const std::string& name, TextBox* (*makeBox)(Controls::Base*), int wiring);

    TextBox* m_TextBox = nullptr;
};

} // namespace Gwen::Controls::Property
