#pragma once
// A colour swatch that edits a colour value without a text box, for the
// tools' detail bars. A press on the swatch opens the shared "Color"
// pop-up below the panel; a second press closes it again. The bars show a
// tool's colour with SetColor: the swatch takes it, and an open picker of
// this panel follows it without writing anything back. A disabled panel
// hides its swatch and ignores presses.
#include <cstdint>
#include "ui/tulved/values/PropertyHSVAColorSelector.h"

namespace Gwen::ControlsInternal {
class ColorDisplay;
}

namespace Gwen::Controls::Property {

class HSVAColorPanel : public HSVAColorSelector {
public:
    explicit HSVAColorPanel(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override { return m_Value; }
    // Stores the text and shows its colour on the swatch; fires nothing.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;
    bool IsEditing() override { return false; }
    bool HasFocus() override { return false; }
    bool IsHovered() override { return false; }
    void Focus() override {}
    void SetDisabled(bool disabled) override;

    void OpenPicker(Controls::Base* control) override;
    void OnPickerColorChanged(Controls::Base* control) override;
    // Red in the lowest byte, alpha in the highest.
    virtual void SetColor(uint32_t color);

    ControlsInternal::ColorDisplay* GetDisplay() const { return m_Display; }

protected:
    ControlsInternal::ColorDisplay* m_Display;
    std::string m_Value;
};

} // namespace Gwen::Controls::Property
