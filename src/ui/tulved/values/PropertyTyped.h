#pragma once
// The common base of the inspector's typed value editors: the kit's text
// editor (an inner text box that fills the editor and reports its change,
// hover, Return and focus loss as the editor's own events) that also takes
// its text box's size whenever it is given a value. Editors that need
// another kind of box (number or state boxes) hand their own in through
// the protected constructor.
#include <string>
#include "ui/tulved/gwen/Controls/Property.h"

namespace Gwen::Controls::Property {

class Typed : public Text {
public:
    explicit Typed(Controls::Base* parent, const std::string& name = "") : Text(parent, name) {}

    // Sets the text (its events only when asked for), then takes the text
    // box's size as the editor's own.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;

protected:
    Typed(Controls::Base* parent, const std::string& name, TextBox* (*makeBox)(Controls::Base*), int wiring)
        : Text(parent, name, makeBox, wiring) {}
};

} // namespace Gwen::Controls::Property
