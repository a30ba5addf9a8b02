/*
 * Supplies a text editor whose box selects its whole text on focus and reports neither hover leave
 * nor focus loss.
 */
#include "ui/tulved/PropertyState.h"

#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

namespace {
TextBox* stateMachineBox(Controls::Base* parent) {
    auto* box = new TextBox(parent);
    box->SetSelectAllOnFocus(true);
    return box;
}
} // namespace

State::State(Controls::Base* parent, const std::string& name) : Typed(parent, name, &stateMachineBox, 0) {}

} // namespace Gwen::Controls::Property
