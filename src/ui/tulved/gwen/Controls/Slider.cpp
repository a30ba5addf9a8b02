#include "ui/tulved/gwen/Controls/Slider.h"

#include <algorithm>
#include <cmath>
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

SliderBar::SliderBar(Controls::Base* parent) : Dragger(parent) {
    SetTarget(this);
    SetRestrictToParent(true);
}

void SliderBar::Render(Skin::Base* skin) { skin->DrawSlideButton(this, IsDepressed(), true); }

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

Slider::Slider(Base* parent, const std::string& name) : Base(parent, name) {
    m_SliderBar = new ControlsInternal::SliderBar(this);
    m_SliderBar->onDragged.Add(this, &Slider::onBarMoved);
    SetBounds(0, 0, 32, 128);
    SetTabable(true);
    SetKeyboardInputEnabled(true);
}

void Slider::SetRange(float min, float max) {
    m_fMin = min;
    m_fMax = max;
}

void Slider::SetNotchCount(int count) { m_iNumNotches = std::max(0, count); }

float Slider::GetFloatValue() const { return m_fMin + (m_fMax - m_fMin) * m_fValue; }

void Slider::SetFloatValue(float value, bool doEvents) {
    // The upper bound first, so that a range upside down gives the minimum.
    value = std::max(m_fMin, std::min(m_fMax, value));
    const float span = m_fMax - m_fMin;
    SetValueInternal(span > 0.0f ? (value - m_fMin) / span : 0.0f, doEvents);
}

void Slider::SetValueInternal(float normalised, bool doEvents) {
    normalised = std::clamp(normalised, 0.0f, 1.0f);
    if (m_bClampToNotches && m_iNumNotches > 0) {
        const float notches = static_cast<float>(m_iNumNotches);
        normalised = std::floor(normalised * notches + 0.5f) / notches;
    }
    if (normalised != m_fValue) {
        m_fValue = normalised;
        if (doEvents) onValueChanged.Call(this);
    }
    UpdateBarFromValue();
}

float Slider::CalculateValue() {
    const int free = Width() - m_SliderBar->Width();
    if (free <= 0) return 0.0f;
    return static_cast<float>(m_SliderBar->X()) / static_cast<float>(free);
}

void Slider::UpdateBarFromValue() {
    const int free = std::max(0, Width() - m_SliderBar->Width());
    m_SliderBar->MoveTo(static_cast<int>(static_cast<float>(free) * m_fValue), m_SliderBar->Y());
}

void Slider::onBarMoved(Base*) { SetValueInternal(CalculateValue()); }

void Slider::OnMouseClickLeft(int x, int y, bool down) {
    if (down) m_SliderBar->MoveTo(CanvasPosToLocal(Point(x, y)).x, m_SliderBar->Y());
    // The bar starts (or ends) its drag from here.
    m_SliderBar->OnMouseClickLeft(x, y, down);
    onBarMoved(m_SliderBar);
}

bool Slider::OnKeyRight(bool down) {
    if (down) SetFloatValue(GetFloatValue() + 1.0f);
    return true;
}

bool Slider::OnKeyUp(bool down) { return OnKeyRight(down); }

bool Slider::OnKeyLeft(bool down) {
    if (down) SetFloatValue(GetFloatValue() - 1.0f);
    return true;
}

bool Slider::OnKeyDown(bool down) { return OnKeyLeft(down); }

void Slider::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    m_SliderBar->SetSize(barWidth, Height());
    UpdateBarFromValue();
}

void Slider::OnBoundsChanged(Rect oldBounds) {
    Base::OnBoundsChanged(oldBounds);
    m_SliderBar->SetSize(barWidth, Height());
    UpdateBarFromValue();
}

void Slider::Render(Skin::Base* skin) { skin->DrawSlider(this, true, m_iNumNotches, m_SliderBar->Width()); }

} // namespace Gwen::Controls
