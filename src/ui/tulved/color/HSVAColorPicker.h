#pragma once
// The colour pop-up's picker: a saturation-value field, a hue slider, an
// alpha slider, the swatches of the colour before and after editing, and
// hexadecimal texts of the colour ("HexColor") and its alpha ("Alpha").
//
// Every part reports its changes, so one SetColor fires onColorChanged
// three times (after the hue, the alpha and the full colour). The colour
// set (SetColor, or typed whole in the hexadecimal texts: six digits, two
// for the alpha) is GetColor exactly, until the lerp box or the hue slider
// is moved; the alpha slider moved alone changes only the alpha. Then
// GetColor is the colour as the parts read it back: whole-degree hue,
// cursor pixels, alpha through the alpha slider's factor 260. Fewer
// hexadecimal digits change nothing yet.
#include <cstdint>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::ControlsInternal {
class ColorDisplay;
}

namespace Gwen::Controls {

class AlphaSlider;
class ColorLerpBox;
class ColorSlider;

class HSVAColorPicker : public Base {
public:
    explicit HSVAColorPicker(Base* parent, const std::string& name = "");

    // Red in the lowest byte, alpha in the highest.
    uint32_t GetColor() const;
    // reset also makes the colour the "before" swatch's.
    void SetColor(uint32_t color, bool onlyHue = false, bool reset = false);
    // Writes both texts and the "after" swatch, without events.
    void UpdateControls(uint32_t color);
    // One of the hexadecimal texts holds the keyboard.
    bool IsTyping() const;

    ColorLerpBox* GetLerpBox() const { return m_LerpBox; }
    ColorSlider* GetColorSlider() const { return m_ColorSlider; }
    AlphaSlider* GetAlphaSlider() const { return m_AlphaSlider; }
    ControlsInternal::ColorDisplay* GetBefore() const { return m_Before; }
    ControlsInternal::ColorDisplay* GetAfter() const { return m_After; }

    Event::Caller onColorChanged;

protected:
    void onLerpChanged(Base* control);
    void onSliderChanged(Base* control);
    void onHexChanged(Base* control);
    void onAlphaChanged(Base* control);
    void onRestore(Base* control);
    void setColorFromText(Base* box, uint32_t color);

    ColorLerpBox* m_LerpBox;
    ColorSlider* m_ColorSlider;
    AlphaSlider* m_AlphaSlider;
    ControlsInternal::ColorDisplay* m_Before;
    ControlsInternal::ColorDisplay* m_After;
    // The text box being typed into while its own change sets the colour:
    // its text stays as typed. Read back through the hue's whole degrees
    // and the lerp box's whole pixels, the colour would come back slightly
    // changed and, written over the typed digits, turn the next keystroke's
    // colour into another.
    Base* m_TypedBox = nullptr;
    // The colour set or typed whole, which the parts can't all hold exactly.
    uint32_t m_TypedColor = 0;
    bool m_HasTypedColor = false;
    // The parts' reports come from SetColor, not from the user.
    bool m_Setting = false;
};

} // namespace Gwen::Controls
