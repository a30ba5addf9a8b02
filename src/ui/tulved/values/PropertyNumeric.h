#pragma once
// A number value edited in a number box that fills the editor.
#include "ui/tulved/values/PropertyTyped.h"

namespace Gwen::Controls::Property {

class Numeric : public Typed {
public:
    explicit Numeric(Controls::Base* parent, const std::string& name = "");
};

} // namespace Gwen::Controls::Property
