/*
 * Turns a property text of four numbers parted by spaces into the swatch's colour, while the text
 * itself is kept unchanged for reading back.
 */
#include "ui/tulved/HSVAColorPanel.h"

#include "core/MathTypes.h"
#include "utils/StringConversions.h"

namespace Gwen::Controls::Property {

HSVAColorPanel::HSVAColorPanel(Controls::Base* parent, const std::string& name) : Base(parent, name) {
    SetSize(20, 20);
}

void HSVAColorPanel::SetPropertyValue(const std::string& value, bool) {
    m_Value = value;
    TUL::V4f c(0.0f, 0.0f, 0.0f, 0.0f);
    TUL::StringUtils::fromStringV4f(c, value.c_str(), ' ');
    // The fraction is cut off, not rounded: 0.5 gives 127 and 1.0 gives 255.
    auto byte = [](float v) { return static_cast<unsigned char>(static_cast<int>(v * 255.0f) & 0xff); };
    m_Display = Color(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

} // namespace Gwen::Controls::Property

namespace Gwen::Controls {
void hideColorPopUp(Base*) {}
} // namespace Gwen::Controls
