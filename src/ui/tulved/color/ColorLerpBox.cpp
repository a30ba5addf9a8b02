/*
 * Turns mouse positions into saturation and value, and a colour back into a cursor position. The
 * hue and the cursor are what the selected colour is worked out from each time, so it is only as
 * fine as whole degrees and whole pixels allow.
 */
#include "ui/tulved/color/ColorLerpBox.h"

#include <algorithm>
#include <cmath>
#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/ColorPickerSlider.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

ColorLerpBox::ColorLerpBox(Base* parent, const std::string& name) : Base(parent, name) {
    SetSize(128, 128);
    SetMouseInputEnabled(true);
    SetColor(Color(255, 128, 0, 255), true);
}

void ColorLerpBox::SetColor(Color color, bool onlyHue) {
    const HSV hsv = RGBtoHSV(color.r, color.g, color.b);
    m_Hue = static_cast<int>(hsv.h);
    if (!onlyHue) {
        m_CursorPos.x = static_cast<int>(static_cast<float>(Width()) * hsv.s);
        // Value 1 lies at the top, so it is flipped: in a field 128 high, value 0.75 gives y 32,
        // and GetColorAtPos reads 1 - 32/128 = 0.75 back.
        m_CursorPos.y = static_cast<int>(static_cast<float>(Height()) * (1.0f - hsv.v));
    }
    onSelectionChanged.Call(this);
}

Color ColorLerpBox::GetColorAtPos(int x, int y) const {
    const float s = static_cast<float>(x) / static_cast<float>(Width());
    const float v = 1.0f - static_cast<float>(y) / static_cast<float>(Height());
    return HSVToColor(static_cast<float>(m_Hue), s, v);
}

void ColorLerpBox::OnMouseClickLeft(int x, int y, bool down) {
    ControlsInternal::ColorPickerPress(this, m_Depressed, down);
    // Runs after the flag is set, so a press moves the cursor at once, while a release returns
    // early and reports nothing.
    OnMouseMoved(x, y, 0, 0);
}

void ColorLerpBox::OnMouseMoved(int x, int y, int, int) {
    if (!m_Depressed) return;
    const Point local = CanvasPosToLocal(Point(x, y));
    m_CursorPos.x = std::clamp(local.x, 0, Width());
    m_CursorPos.y = std::clamp(local.y, 0, Height());
    onSelectionChanged.Call(this);
}

// One filled rectangle under the skin's shading image stands for the
// field's pixels.
void ColorLerpBox::Render(Skin::Base* skin) {
    Renderer::Base* render = skin->GetRender();
    render->SetDrawColor(HSVToColor(static_cast<float>(m_Hue), 1.0f, 1.0f));
    render->DrawFilledRect(GetRenderBounds());
    skin->DrawColorLerpBox(this);
    render->SetDrawColor(Color(0, 0, 0, 255));
    render->DrawLinedRect(GetRenderBounds());
    const Color selected = GetSelectedColor();
    // The channel sum picks a cursor that stands out: pure red (255) gets white, yellow (510) gets
    // black.
    if (selected.r + selected.g + selected.b <= 509) {
        render->SetDrawColor(Color(255, 255, 255, 255));
    } else {
        render->SetDrawColor(Color(0, 0, 0, 255));
    }
    render->DrawShavedCornerRect(Rect(m_CursorPos.x - 3, m_CursorPos.y - 3, 6, 6));
}

} // namespace Gwen::Controls
