#include "ui/tulved/color/HSVAColorPicker.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include "ui/tulved/color/AlphaSlider.h"
#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/ColorDisplay.h"
#include "ui/tulved/color/ColorLerpBox.h"
#include "ui/tulved/color/ColorSlider.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls {

namespace {
// The leading hexadecimal digits of a text; 0 when it starts with none.
// Read wide, so only the bits the caller keeps decide.
uint64_t hsvaPickHexValue(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 16); }

// Whether the text is exactly `digits` hexadecimal digits.
bool hsvaPickHexWhole(const std::string& text, std::size_t digits) {
    if (text.size() != digits) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The sender as a hexadecimal box with some text, or none.
TextBoxHex* hsvaPickHexSender(Base* control) {
    auto* box = dynamic_cast<TextBoxHex*>(control);
    return box && !box->GetText().empty() ? box : nullptr;
}
} // namespace

HSVAColorPicker::HSVAColorPicker(Base* parent, const std::string& name) : Base(parent, name) {
    SetMouseInputEnabled(true);
    m_LerpBox = new ColorLerpBox(this);
    m_LerpBox->SetPos(20, 25);
    m_LerpBox->onSelectionChanged.Add(this, &HSVAColorPicker::onLerpChanged);

    m_ColorSlider = new ColorSlider(this);
    m_ColorSlider->SetPos(m_LerpBox->X() + m_LerpBox->Width() + 5, 25);
    m_ColorSlider->onSelectionChanged.Add(this, &HSVAColorPicker::onSliderChanged);

    m_AlphaSlider = new AlphaSlider(this);
    m_AlphaSlider->SetPos(m_ColorSlider->X() + m_ColorSlider->Width() + 5, 25);
    m_AlphaSlider->onSelectionChanged.Add(this, &HSVAColorPicker::onSliderChanged);

    const int swatchWidth = (m_LerpBox->Width() + m_ColorSlider->Width() + m_AlphaSlider->Width() + 15) / 2;
    m_After = new ControlsInternal::ColorDisplay(this);
    m_After->SetSize(swatchWidth, 17);
    m_After->SetPos(m_LerpBox->X(), 5);
    m_Before = new ControlsInternal::ColorDisplay(this);
    m_Before->SetSize(swatchWidth, 17);
    m_Before->SetPos(m_After->X() + m_After->Width(), m_After->Y());
    m_Before->onPress.Add(this, &HSVAColorPicker::onRestore);

    auto* hash = new Label(this);
    hash->SetText("#");
    hash->SizeToContents();
    hash->SetPos(m_LerpBox->X(), m_LerpBox->Height() + 28);

    auto* hex = new TextBoxHex(this, "HexColor");
    hex->SetPos(m_LerpBox->X() + hash->Width() + 3, m_LerpBox->Height() + 27);
    hex->SetSize(m_LerpBox->Width() + m_ColorSlider->Width() - hash->Width() - 53, 16);
    hex->SetSelectAllOnFocus(true);
    hex->onTextChanged.Add(this, &HSVAColorPicker::onHexChanged);

    auto* alpha = new TextBoxHex(this, "Alpha");
    alpha->SetPos(hex->X() + hex->Width() + 3, m_LerpBox->Height() + 27);
    alpha->SetSize(42, 16);
    alpha->SetSelectAllOnFocus(true);
    alpha->onTextChanged.Add(this, &HSVAColorPicker::onAlphaChanged);

    SetSize(200, 220);
}

uint32_t HSVAColorPicker::GetColor() const {
    if (m_HasTypedColor) return m_TypedColor;
    Color color = m_LerpBox->GetSelectedColor();
    color.a = m_AlphaSlider->GetSelectedAlpha();
    return ColorToU32(color);
}

void HSVAColorPicker::UpdateControls(uint32_t color) {
    const Color c = U32ToColor(color);
    if (auto* hex = dynamic_cast<TextBoxHex*>(FindChildByName("HexColor"))) {
        char text[16];
        std::snprintf(text, sizeof text, "%02x%02x%02x", c.r, c.g, c.b);
        if (hex != m_TypedBox) hex->SetText(text, false);
        if (auto* alpha = dynamic_cast<TextBoxHex*>(FindChildByName("Alpha")); alpha && alpha != m_TypedBox) {
            std::snprintf(text, sizeof text, "%02x", c.a);
            alpha->SetText(text, false);
        }
    }
    m_After->SetColor(color);
}

bool HSVAColorPicker::IsTyping() const {
    for (const char* name : {"HexColor", "Alpha"})
        if (Base* box = const_cast<HSVAColorPicker*>(this)->FindChildByName(name); box && box->HasFocus()) return true;
    return false;
}

void HSVAColorPicker::SetColor(uint32_t color, bool onlyHue, bool reset) {
    // The colour given is the colour, exactly: read back through the parts
    // (whole-degree hue, cursor pixels) it would come out another one.
    m_TypedColor = color;
    m_HasTypedColor = true;
    const bool wasSetting = m_Setting;
    m_Setting = true;
    const Color c = U32ToColor(color);
    UpdateControls(color);
    if (reset) m_Before->SetColor(color);
    m_ColorSlider->SetColor(c);
    m_AlphaSlider->SetAlpha(c.a);
    m_LerpBox->SetColor(c, onlyHue);
    m_After->SetColor(color);
    m_Setting = wasSetting;
}

void HSVAColorPicker::onLerpChanged(Base*) {
    // A part moved by the user replaces the colour given or typed.
    if (!m_Setting) m_HasTypedColor = false;
    onColorChanged.Call(this);
    UpdateControls(GetColor());
    Invalidate();
}

void HSVAColorPicker::onSliderChanged(Base* control) {
    // The alpha slider moved alone keeps the colour's red, green and blue.
    const bool alphaOnly = control == m_AlphaSlider && m_HasTypedColor && !m_Setting;
    if (alphaOnly) {
        Color c = U32ToColor(m_TypedColor);
        c.a = m_AlphaSlider->GetSelectedAlpha();
        m_TypedColor = ColorToU32(c);
    }
    const bool wasSetting = m_Setting;
    if (alphaOnly) m_Setting = true;
    if (m_LerpBox) m_LerpBox->SetColor(m_ColorSlider->GetSelectedColor(), true);
    m_Setting = wasSetting;
    Invalidate();
}

void HSVAColorPicker::onHexChanged(Base* control) {
    TextBoxHex* box = hsvaPickHexSender(control);
    // A colour on its way ("ff0") is none yet: what the swatch shows and
    // what is saved stay the colour there was.
    if (!box || !hsvaPickHexWhole(box->GetText(), 6)) return;
    const uint64_t value = hsvaPickHexValue(box->GetText());
    Color c = U32ToColor(GetColor());
    c.r = static_cast<unsigned char>(value >> 16 & 0xff);
    c.g = static_cast<unsigned char>(value >> 8 & 0xff);
    c.b = static_cast<unsigned char>(value & 0xff);
    setColorFromText(box, ColorToU32(c));
}

void HSVAColorPicker::setColorFromText(Base* box, uint32_t color) {
    // Only a box that holds the keyboard is being typed into; a text set
    // from outside (a paste, a program) is shown as read back.
    m_TypedBox = box->HasFocus() ? box : nullptr;
    // Every report of the parts gives the colour as typed.
    SetColor(color, false, false);
    m_TypedBox = nullptr;
}

void HSVAColorPicker::onAlphaChanged(Base* control) {
    TextBoxHex* box = hsvaPickHexSender(control);
    if (!box || !hsvaPickHexWhole(box->GetText(), 2)) return;
    Color c = U32ToColor(GetColor());
    c.a = static_cast<unsigned char>(hsvaPickHexValue(box->GetText()) & 0xff);
    setColorFromText(box, ColorToU32(c));
}

void HSVAColorPicker::onRestore(Base* control) {
    if (control != m_Before) return;
    SetColor(m_Before->GetColor(), false, false);
}

} // namespace Gwen::Controls
