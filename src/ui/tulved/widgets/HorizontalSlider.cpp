/*
 * Converts between the bar's position and the slider's value, reading the position as a fraction
 * of the bar's free travel. The labeled variant also draws the value as text that moves along with
 * it.
 */
#include "ui/tulved/widgets/HorizontalSlider.h"

#include <cstdio>
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

HorizontalSlider::HorizontalSlider(Base* parent, const std::string& name) : Slider(parent, name) {}

float HorizontalSlider::CalculateValue() {
    const int free = Width() - m_SliderBar->Width();
    // A bar as wide as the slider has no travel; returning 0 avoids dividing by zero.
    if (free <= 0) return 0.0f;
    const int x = m_SliderBar->X();
    if (!GetClampToNotches() || GetNotchCount() <= 0) return static_cast<float>(x) / static_cast<float>(free);
    // Integer division rounds down to a notch: with 10 notches, x 37 and free 90, 370 / 90 gives
    // 4, so the value is 0.4.
    const int notch = GetNotchCount() * x / free;
    return static_cast<float>(notch) / static_cast<float>(GetNotchCount());
}

void HorizontalSlider::UpdateBarFromValue() {
    m_SliderBar->MoveTo(static_cast<int>(static_cast<float>(Width()) * GetNormalisedValue()), m_SliderBar->Y());
}

HorizontalSliderLabeled::HorizontalSliderLabeled(Base* parent, const std::string& name)
    : HorizontalSlider(parent, name) {}

void HorizontalSliderLabeled::Render(Skin::Base* skin) {
    HorizontalSlider::Render(skin);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(GetFloatValue()));
    Renderer::Base* render = skin->GetRender();
    const int x = static_cast<int>(static_cast<float>(Width()) * GetNormalisedValue());
    render->RenderText(skin->GetDefaultFont(), Point(x, m_SliderBar->Y() + m_SliderBar->Height() / 3), text);
}

} // namespace Gwen::Controls
