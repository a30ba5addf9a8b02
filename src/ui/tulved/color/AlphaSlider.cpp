/*
 * Maps alpha to a distance from the slider's top and back, and draws the matching fade. SetAlpha
 * stores the distance in m_SelectedDist, from which GetSelectedAlpha derives the value.
 */
#include "ui/tulved/color/AlphaSlider.h"

#include <algorithm>
#include <cmath>
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

AlphaSlider::AlphaSlider(Base* parent, const std::string& name) : ColorPickerSlider(parent, name) {
    SetDrawBackground(false);
}

void AlphaSlider::SetAlpha(unsigned char alpha) {
    // Whole-number division: at height 100, alpha 128 gives 12700 / 255 = 49.
    m_SelectedDist = Height() * (255 - alpha) / 255;
    onSelectionChanged.Call(this);
}

unsigned char AlphaSlider::GetAlphaAtHeight(int y) const {
    const float f = std::floor((1.0f - static_cast<float>(y) / static_cast<float>(Height())) * 260.0f);
    // The clamp comes before the cast because the top row gives 260, which no byte can hold.
    return static_cast<unsigned char>(std::clamp(f, 0.0f, 255.0f));
}

void AlphaSlider::Render(Skin::Base* skin) {
    Renderer::Base* render = skin->GetRender();
    const int h = Height();
    for (int i = 0; i < h; ++i) {
        const auto alpha = static_cast<unsigned char>(255.0f * (1.0f - static_cast<float>(i) / static_cast<float>(h)));
        render->SetDrawColor(Color(255, 255, 255, alpha));
        render->DrawFilledRect(Rect(2, i, Width() - 4, 1));
    }
    drawSelectionMark(skin);
}

} // namespace Gwen::Controls
