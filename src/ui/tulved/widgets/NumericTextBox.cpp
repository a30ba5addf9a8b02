#include "ui/tulved/widgets/NumericTextBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "ui/tulved/widgets/HorizontalSlider.h"

namespace Gwen::Controls {

TextBoxNumeric::TextBoxNumeric(Base* parent, const std::string& name) : TextBox(parent, name) { SetText("0"); }

float TextBoxNumeric::GetFloatFromText() const { return static_cast<float>(std::strtod(GetText().c_str(), nullptr)); }

bool TextBoxNumeric::IsTextAllowed(const std::string& text, int position) {
    const std::string& current = GetText();
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && current.find('.') == std::string::npos) continue;
        if (c == '-' && i == 0 && position == 0 && current.find('-') == std::string::npos) continue;
        // An exponent, once, and its sign right after it: "1e-5", "1e999".
        const bool hasExponent = current.find_first_of("eE") != std::string::npos ||
                                 text.substr(0, i).find_first_of("eE") != std::string::npos;
        if ((c == 'e' || c == 'E') && !hasExponent) continue;
        const char before = i > 0 ? text[i - 1]
                                  : (position > 0 && static_cast<size_t>(position) <= current.size()
                                         ? current[static_cast<size_t>(position) - 1]
                                         : '\0');
        if ((c == '-' || c == '+') && (before == 'e' || before == 'E')) continue;
        return false;
    }
    return true;
}

TextBoxHex::TextBoxHex(Base* parent, const std::string& name) : TextBox(parent, name) { SetText("00000000"); }

NumericTextBox::NumericTextBox(Base* parent, const std::string& name) : TextBoxNumeric(parent, name) {
    SetSize(100, 20);
    SetText("0");
}

void NumericTextBox::SetValue(float value) {
    const float v = std::max(m_fMin, std::min(m_fMax, value));
    if (v == m_fValue) return;
    m_fValue = v;
    if (!HasFocus()) UpdateText();
}

void NumericTextBox::UpdateText() {
    // Bounded: a float of at most 39 digits before the point, and the
    // precision capped where a float has no digits left to show.
    char text[128];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(m_iPrecision, 0, 60), static_cast<double>(m_fValue));
    SetText(text);
}

namespace {
// The text as a value: only a whole finite float is one ("1e999" is
// infinite, "1e" and "-" are numbers on their way).
bool numericBoxWholeValue(const std::string& text, float& value) {
    char* end = nullptr;
    const double read = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(static_cast<float>(read))) return false;
    value = static_cast<float>(read);
    return true;
}
} // namespace

void NumericTextBox::ReadText() {
    float read = 0.0f;
    if (!numericBoxWholeValue(GetText(), read)) return;
    SetValue(read);
    NotifyValueChanged();
}

bool NumericTextBox::IsTextAllowed(const std::string& text, int position) {
    const bool allowed = TextBoxNumeric::IsTextAllowed(text, position);
    const int whole = static_cast<int>(GetText().size());
    const bool replacesAll = std::min(GetCursorPos(), GetCursorEnd()) == 0 &&
                             std::max(GetCursorPos(), GetCursorEnd()) == whole;
    // What was typed lost a character ("-inf 3" became "-3"): the text is
    // not what the user meant, whatever it reads as, until it is typed anew.
    if (!allowed) {
        m_bRefusedInput = true;
    } else if (replacesAll) {
        m_bRefusedInput = false;
    }
    return allowed;
}

void NumericTextBox::keepWholeTextOrTheLast() {
    float read = 0.0f;
    if (m_bRefusedInput || !numericBoxWholeValue(GetText(), read)) SetText(m_LastText, false);
    m_bRefusedInput = false;
}

void NumericTextBox::StepUp() { step(m_fStep); }

void NumericTextBox::StepDown() { step(-m_fStep); }

void NumericTextBox::step(float by) {
    keepWholeTextOrTheLast();
    ReadText();
    SetValue(m_fValue + by);
    UpdateText();
    m_LastText = GetText();
    SelectAll();
    NotifyValueChanged();
}

bool NumericTextBox::stepKey(bool handled, bool down, bool up) {
    // Taken by the text box (Shift held): Home or End, not a step.
    if (handled) return false;
    if (down) {
        if (up) {
            StepUp();
        } else {
            StepDown();
        }
    }
    DoTextChanged();
    return true;
}

bool NumericTextBox::OnKeyUp(bool down) { return stepKey(TextBoxNumeric::OnKeyUp(down), down, true); }

bool NumericTextBox::OnKeyDown(bool down) { return stepKey(TextBoxNumeric::OnKeyDown(down), down, false); }

bool NumericTextBox::OnKeyEscape(bool down) {
    if (down) onEscape.Call(this);
    return TextBoxNumeric::OnKeyEscape(down);
}

// A text set from outside is the value at once; typed, the value waits for
// Return (or a step): read at every keystroke, the last prefix that was a
// number ("1e3" of "1e39") would win.
void NumericTextBox::DoTextChanged() {
    TextBoxNumeric::DoTextChanged();
    if (GetText().empty()) m_bRefusedInput = false;
    if (!HasFocus()) ReadText();
}

void NumericTextBox::OnKeyboardFocus() {
    m_LastText = GetText();
    m_bRefusedInput = false;
    TextBoxNumeric::OnKeyboardFocus();
}

// A text that is no whole value gives way to the last one before Return is
// reported, so what the listeners commit is a value either way.
void NumericTextBox::OnEnter() {
    keepWholeTextOrTheLast();
    TextBoxNumeric::OnEnter();
    ReadText();
    UpdateText();
    m_LastText = GetText();
}

NumericSliderBox::NumericSliderBox(Base* parent, const std::string& name) : NumericTextBox(parent, name) {
    SetSize(100, 20);
    m_Slider = new HorizontalSlider(this);
    m_Slider->SetSize(150, 16);
    m_Slider->SetNotchCount(4);
    m_Slider->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    m_Slider->onValueChanged.Add(this, &NumericSliderBox::OnSliderMoved);
}

void NumericSliderBox::SetMin(float min) {
    NumericTextBox::SetMin(min);
    m_Slider->SetMin(min);
}

void NumericSliderBox::SetMax(float max) {
    NumericTextBox::SetMax(max);
    m_Slider->SetMax(max);
}

void NumericSliderBox::UpdateText() {
    NumericTextBox::UpdateText();
    m_Slider->SetFloatValue(GetValue());
}

void NumericSliderBox::ReadText() {
    NumericTextBox::ReadText();
    m_Slider->SetFloatValue(GetValue());
}

void NumericSliderBox::OnSliderMoved(Base*) {
    SetValue(m_Slider->GetFloatValue());
    UpdateText();
    ReadText();
}

} // namespace Gwen::Controls
