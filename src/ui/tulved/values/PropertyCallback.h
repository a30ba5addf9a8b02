#pragma once
// A callback property shown as a button: its value is always empty, and
// releasing the button commits, upon which the row runs the callback.
#include "ui/tulved/values/PropertyTyped.h"

namespace Gwen::Controls {
class Button;
}

namespace Gwen::Controls::Property {

class Callback : public Typed {
public:
    explicit Callback(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override { return std::string(); }
    void SetPropertyValue(const std::string&, bool = false) override {}
    virtual void SetButtonText(const std::string& text);

    Button* GetButton() const { return m_Button; }

protected:
    Button* m_Button;
};

} // namespace Gwen::Controls::Property
