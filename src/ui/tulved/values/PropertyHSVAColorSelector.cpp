#include "ui/tulved/values/PropertyHSVAColorSelector.h"

#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/HSVAColorPicker.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

namespace {

// The pop-up forgets itself when its deletion is asked for and when it is
// destroyed with its canvas (which announces nothing), so the global never
// names a control that is gone.
class ColorSelPopUp : public PopUpWindow {
public:
    explicit ColorSelPopUp(Controls::Base* parent);
    ~ColorSelPopUp() override { forget(this); }
    void forget(Controls::Base* control);

    HSVAColorPicker* picker;
};

ColorSelPopUp* g_colorSelPopUp = nullptr;
// The editor that opened the picker last: its one receiver.
HSVAColorSelector* g_colorSelOpener = nullptr;

ColorSelPopUp::ColorSelPopUp(Controls::Base* parent) : PopUpWindow(parent) {
    SetTitle("Color");
    SetDeleteOnClose(false);
    ShowCloseButton(true);
    SetHidden(true);
    picker = new HSVAColorPicker(this);
    SetSize(picker->Width(), picker->Height());
    onDelete.Add(this, &ColorSelPopUp::forget);
}

void ColorSelPopUp::forget(Controls::Base*) {
    if (g_colorSelPopUp != this) return;
    g_colorSelPopUp = nullptr;
    g_colorSelOpener = nullptr;
}

} // namespace

PopUpWindow* GetColorPopUp() { return g_colorSelPopUp; }

void hideColorPopUp() {
    if (!g_colorSelPopUp) return;
    g_colorSelPopUp->SetAnchor(nullptr, 2);
    g_colorSelPopUp->SetHidden(true);
}

HSVAColorSelector::HSVAColorSelector(Controls::Base* parent, const std::string& name) : Typed(parent, name) {
    m_TextBox->onKeyboardFocus.Add(this, &HSVAColorSelector::OpenPicker);
    m_TextBox->onReturnPressed.Add(this, &HSVAColorSelector::hideColorPopUp);
    m_TextBox->onDelete.Add(this, &HSVAColorSelector::hideColorPopUp);
    onDelete.Add(this, &HSVAColorSelector::hideColorPopUp);
}

HSVAColorSelector::HSVAColorSelector(Controls::Base* parent, const std::string& name, NoTextBox)
    : Typed(parent, name, nullptr, 0) {
    onDelete.Add(this, &HSVAColorSelector::hideColorPopUp);
}

HSVAColorSelector::~HSVAColorSelector() {
    if (g_colorSelOpener == this) g_colorSelOpener = nullptr;
}

void HSVAColorSelector::SetPropertyValue(const std::string& value, bool fireChangeEvents) {
    Text::SetPropertyValue(value, fireChangeEvents);
    showInOpenPicker(value);
}

void HSVAColorSelector::showInOpenPicker(const std::string& value) {
    // The value shown anew (an undo, the row's refresh) is what an open
    // picker of this editor shows too; nothing is written back for it.
    if (m_bShowingOnly || !ownsPicker() || !m_Picker || g_colorSelPopUp->Hidden()) return;
    const uint32_t color = ColorToU32(ColorFromValueText(value));
    if (color == m_Picker->GetColor()) return;
    m_OpenedText = value;
    m_OpenedColor = color;
    m_bShowingOnly = true;
    m_Picker->SetColor(color, false, false);
    m_bShowingOnly = false;
}

void HSVAColorSelector::hideColorPopUp(Controls::Base*) { Property::hideColorPopUp(); }

bool HSVAColorSelector::IsEditing() {
    if (GetTextBox() && Text::IsEditing()) return true;
    return ownsPicker() && m_Picker && m_Picker->IsTyping();
}

void HSVAColorSelector::OpenPicker(Controls::Base*) {
    if (IsDisabled()) return;
    showPicker(GetPropertyValue(), 2);
}

bool HSVAColorSelector::showPicker(const std::string& valueText, int placement) {
    if (!g_colorSelPopUp) {
        Canvas* canvas = GetCanvas();
        if (!canvas) return false;
        g_colorSelPopUp = new ColorSelPopUp(canvas);
    }
    // Always the live pop-up's picker: a pop-up made for an earlier canvas
    // is gone with it.
    m_Picker = g_colorSelPopUp->picker;
    g_colorSelPopUp->SetAnchor(this, placement);
    g_colorSelPopUp->SetHidden(false);
    const Color color = ColorFromValueText(valueText);
    m_Picker->onColorChanged.RemoveAllHandlers();
    m_Picker->onColorChanged.Add(this, &HSVAColorSelector::OnPickerColorChanged);
    g_colorSelOpener = this;
    // Opening shows the colour and writes nothing: only a colour the user
    // picks or types is a change.
    m_OpenedText = valueText;
    m_OpenedColor = ColorToU32(color);
    m_bShowingOnly = true;
    m_Picker->SetColor(m_OpenedColor, false, true);
    m_bShowingOnly = false;
    return true;
}

bool HSVAColorSelector::ownsPicker() const { return g_colorSelPopUp && g_colorSelOpener == this; }

std::string HSVAColorSelector::pickedValueText() const {
    // The colour the value was shown with (picked again, or restored with
    // the "before" swatch) is the value's own text, not its six decimals.
    const uint32_t color = m_Picker->GetColor();
    return color == m_OpenedColor ? m_OpenedText : ColorToValueText(U32ToColor(color));
}

void HSVAColorSelector::OnPickerColorChanged(Controls::Base*) {
    if (m_bShowingOnly || !ownsPicker()) return;
    const std::string text = pickedValueText();
    m_bShowingOnly = true;
    SetPropertyValue(text, true);
    m_bShowingOnly = false;
    DoChanged();
    DoCommit(this);
}

} // namespace Gwen::Controls::Property
