#pragma once
// A state value, edited in a state-machine box (Up and Down switch the
// bound machine's state) that fills the editor and selects its whole text
// when it gains the focus. The box reports its changes and Return; its
// hover leave and focus loss are not the editor's events.
#include "ui/tulved/values/PropertyTyped.h"

namespace Gwen::Controls::Property {

class State : public Typed {
public:
    explicit State(Controls::Base* parent, const std::string& name = "");
};

} // namespace Gwen::Controls::Property
