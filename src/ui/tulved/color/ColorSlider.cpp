/*
 * Maps hue linearly onto the slider's height, and back at full saturation and value, so only the
 * hue of a given colour survives.
 */
#include "ui/tulved/color/ColorSlider.h"

#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

void ColorSlider::SetColor(Color color) {
    const HSV hsv = RGBtoHSV(color.r, color.g, color.b);
    // The fraction is cut off: at height 128, hue 60 gives 21, which reads back as about 59.06.
    m_SelectedDist = static_cast<int>(hsv.h / 360.0f * static_cast<float>(Height()));
    onSelectionChanged.Call(this);
}

Color ColorSlider::GetColorAtHeight(int y) const {
    return HSVToColor(static_cast<float>(y) / static_cast<float>(Height()) * 360.0f, 1.0f, 1.0f);
}

void ColorSlider::Render(Skin::Base* skin) {
    Renderer::Base* render = skin->GetRender();
    for (int i = 0; i < Height(); ++i) {
        render->SetDrawColor(GetColorAtHeight(i));
        render->DrawFilledRect(Rect(2, i, Width() - 4, 1));
    }
    drawSelectionMark(skin);
}

} // namespace Gwen::Controls
