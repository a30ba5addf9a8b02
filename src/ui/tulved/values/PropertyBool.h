#pragma once
// A bool value edited with a check box: its text is "true" or "false", and
// a click on the box commits the new value.
#include "ui/tulved/values/PropertyTyped.h"

namespace Gwen::Controls {
class CheckBox;
}

namespace Gwen::Controls::Property {

class Bool : public Typed {
public:
    explicit Bool(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override;
    // Checked exactly for the text "true"; fires nothing.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;

    CheckBox* GetCheckBox() const { return m_CheckBox; }

protected:
    CheckBox* m_CheckBox;
};

} // namespace Gwen::Controls::Property
