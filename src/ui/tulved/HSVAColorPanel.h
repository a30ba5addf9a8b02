#pragma once
// stand-in: the swatch editor of the colour pop-up until the value editors
// build it. It keeps the value text, the colour it shows and the kit's
// property events; pressing it opens nothing yet, so hideColorPopUp has no
// pop-up to hide.
#include <string>
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Structures.h"

namespace Gwen::Controls::Property {

class HSVAColorPanel : public Base {
public:
    explicit HSVAColorPanel(Controls::Base* parent, const std::string& name = "");

    std::string GetPropertyValue() override { return m_Value; }
    // Stores the text and shows its four numbers (0 to 1) as the colour; no
    // event fires.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;
    bool IsEditing() override { return false; }
    // Shows the colour; the value text stays.
    virtual void SetColor(Color color) { m_Display = color; }
    Color GetDisplayColor() const { return m_Display; }

private:
    std::string m_Value;
    Color m_Display;
};

} // namespace Gwen::Controls::Property

namespace Gwen::Controls {
// Hides the shared colour pop-up and detaches it from its anchor.
void hideColorPopUp(Base* sender = nullptr);
} // namespace Gwen::Controls
