/*
 * Makes a StatemachineTextBox through a factory function handed to Typed, so the box selects its
 * whole text on focus from the start.
 */
#include "ui/tulved/values/PropertyState.h"

#include "ui/tulved/widgets/StatemachineTextBox.h"

namespace Gwen::Controls::Property {

namespace {
TextBox* stateMachineBox(Controls::Base* parent) {
    auto* box = new StatemachineTextBox(parent);
    box->SetSelectAllOnFocus(true);
    return box;
}
} // namespace

State::State(Controls::Base* parent, const std::string& name) : Typed(parent, name, &stateMachineBox, 0) {}

} // namespace Gwen::Controls::Property
