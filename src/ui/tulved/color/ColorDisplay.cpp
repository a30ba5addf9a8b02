/*
 * Keeps the swatch's colour as separate channels and converts only at its edges: SetColor unpacks
 * the number and GetColor packs it again, so the one-channel setters change what Render draws
 * without any conversion.
 */
#include "ui/tulved/color/ColorDisplay.h"

#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

ColorDisplay::ColorDisplay(Controls::Base* parent, const std::string& name) : Controls::Base(parent, name) {
    SetSize(32, 32);
    SetMouseInputEnabled(true);
}

void ColorDisplay::SetColor(uint32_t color) { m_Color = U32ToColor(color); }

uint32_t ColorDisplay::GetColor() { return ColorToU32(m_Color); }

void ColorDisplay::Render(Skin::Base* skin) { skin->DrawColorDisplay(this, m_Color); }

void ColorDisplay::OnMouseClickLeft(int, int, bool down) {
    if (down) onPress.Call(this);
}

} // namespace Gwen::ControlsInternal
