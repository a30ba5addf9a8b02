/*
 * Keeps a stored value text, a swatch and the shared colour pop-up in step. A press on the swatch
 * runs OpenPicker, which shows the stored text's colour in the picker. A picked colour comes back
 * through OnPickerColorChanged, where the base writes the text before the swatch is repainted.
 */
#include "ui/tulved/values/PropertyHSVAColorPanel.h"

#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/ColorDisplay.h"
#include "ui/tulved/color/HSVAColorPicker.h"
#include "ui/tulved/widgets/PopUpWindow.h"

namespace Gwen::Controls::Property {

HSVAColorPanel::HSVAColorPanel(Controls::Base* parent, const std::string& name)
    : HSVAColorSelector(parent, name, NoTextBox{}) {
    SetSize(50, 16);
    m_Display = new ControlsInternal::ColorDisplay(this);
    m_Display->SetSize(16, 16);
    // OpenPicker is virtual, so the base's member pointer still reaches this class's override.
    m_Display->onPress.Add(static_cast<HSVAColorSelector*>(this), &HSVAColorSelector::OpenPicker);
}

void HSVAColorPanel::SetPropertyValue(const std::string& value, bool) {
    m_Value = value;
    m_Display->SetColor(ColorToU32(ColorFromValueText(value)));
    // During a pick the base has set m_bShowingOnly, so this returns at once and the picker is not
    // set from inside its own event.
    showInOpenPicker(value);
}

void HSVAColorPanel::SetDisabled(bool disabled) {
    HSVAColorSelector::SetDisabled(disabled);
    m_Display->SetHidden(disabled);
    PopUpWindow* popUp = GetColorPopUp();
    // The pop-up is shared, so it is hidden only while anchored to this panel.
    if (disabled && popUp && popUp->GetAnchor() == this) popUp->SetHidden(true);
}

void HSVAColorPanel::OpenPicker(Controls::Base*) {
    if (IsDisabled()) return;
    PopUpWindow* popUp = GetColorPopUp();
    if (m_Picker && popUp && !popUp->Hidden() && popUp->GetAnchor() == this) {
        Property::hideColorPopUp();
        return;
    }
    if (showPicker(m_Value, 2)) GetColorPopUp()->SetPlacement(8);
}

void HSVAColorPanel::OnPickerColorChanged(Controls::Base* control) {
    // The base makes the same test, but its return would not stop the swatch line below.
    if (m_bShowingOnly || !ownsPicker()) return;
    HSVAColorSelector::OnPickerColorChanged(control);
    m_Display->SetColor(m_Picker->GetColor());
}

// The picker follows only while this panel opened it last, and its events
// are held back meanwhile: showing a colour never writes one.
void HSVAColorPanel::SetColor(uint32_t color) {
    m_Display->SetColor(color);
    if (!ownsPicker()) return;
    m_bShowingOnly = true;
    m_Picker->SetColor(color, false, true);
    m_bShowingOnly = false;
    m_OpenedText = m_Value;
    m_OpenedColor = color;
}

} // namespace Gwen::Controls::Property
