#include "ui/tulved/values/PropertyNumeric.h"

#include "ui/tulved/widgets/NumericTextBox.h"

namespace Gwen::Controls::Property {

namespace {
TextBox* propNumericBox(Controls::Base* parent) { return new NumericTextBox(parent); }
} // namespace

// The number box's hover leave is not reported.
Numeric::Numeric(Controls::Base* parent, const std::string& name)
    : Typed(parent, name, &propNumericBox, LostFocus) {}

} // namespace Gwen::Controls::Property
