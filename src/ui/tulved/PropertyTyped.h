#pragma once
// The common base of the inspector's typed value editors: an inner text box
// that fills the editor and reports its change, hover, Return and focus loss
// as the editor's own events. Editors that need another kind of box (number
// or state boxes) hand their own in through the protected constructor.
#include <string>
#include "ui/tulved/gwen/Controls/Property.h"

namespace Gwen::Controls {
class TextBox;
}

namespace Gwen::Controls::Property {

class Typed : public Base {
public:
    explicit Typed(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override;
    // Sets the text (its events only when asked for), then takes the text
    // box's size as the editor's own.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;
    bool IsEditing() override;
    virtual void DoLostFocus(Controls::Base* control);

    bool HasFocus() override;
    bool IsHovered() override;
    void Focus() override;

    TextBox* GetTextBox() const { return m_TextBox; }

    Event::Caller onLostFocus;

protected:
    // Which of the text box's events the editor reports.
    enum Wiring { HoverLeave = 1, LostFocus = 2, AllWiring = 3 };
    Typed(Controls::Base* parent, const std::string& name, TextBox* (*makeBox)(Controls::Base*), int wiring);

    TextBox* m_TextBox;
};

} // namespace Gwen::Controls::Property
