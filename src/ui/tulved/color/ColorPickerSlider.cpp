/*
 * Holds the selection as a height in pixels; a derived slider gives that height its meaning. A
 * press sets the flag that lets OnMouseMoved through, and a release clears it.
 */
#include "ui/tulved/color/ColorPickerSlider.h"

#include <algorithm>
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

void ColorPickerPress(Controls::Base* control, bool& depressed, bool down) {
    depressed = down;
    if (down) {
        control->SetMouseFocus();
    } else {
        control->ReleaseMouseFocus();
    }
}

ColorPickerSlider::ColorPickerSlider(Controls::Base* parent, const std::string& name)
    : Controls::Base(parent, name) {
    SetSize(10, 128);
    SetMouseInputEnabled(true);
}

void ColorPickerSlider::OnMouseClickLeft(int x, int y, bool down) {
    ColorPickerPress(this, m_Depressed, down);
    OnMouseMoved(x, y, 0, 0);
}

void ColorPickerSlider::OnMouseMoved(int x, int y, int, int) {
    if (!m_Depressed) return;
    // Height() itself is allowed, so a slider 128 high has 129 positions and its far end can be
    // reached exactly.
    m_SelectedDist = std::clamp(CanvasPosToLocal(Point(x, y)).y, 0, Height());
    onSelectionChanged.Call(this);
}

void ColorPickerSlider::drawSelectionMark(Skin::Base* skin) {
    Renderer::Base* render = skin->GetRender();
    render->SetDrawColor(Color(0, 0, 0, 255));
    // At height 64 the black bar covers rows 61 to 64 and the white one rows 62 and 63.
    render->DrawFilledRect(Rect(0, m_SelectedDist - 3, Width(), 4));
    render->SetDrawColor(Color(255, 255, 255, 255));
    render->DrawFilledRect(Rect(1, m_SelectedDist - 2, Width() - 2, 2));
}

} // namespace Gwen::ControlsInternal
