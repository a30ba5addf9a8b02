#pragma once
// A value between a minimum and a maximum picked with a bar. The value is
// kept normalised to 0 ... 1; with clamping on it snaps to one of the
// notches (notch count steps). onValueChanged fires whenever the
// normalised value changes. The bar is a dragger held inside the slider;
// dragging it, or pressing the slider (the bar jumps under the pointer),
// takes the value from the bar's place. The slider lies horizontally: the
// bar is 10 pixels wide and as tall as the slider, and its left edge runs
// from 0 to width - 10. A slider no wider than its bar has the value 0.
#include <string>
#include "ui/tulved/gwen/Controls/Dragger.h"

namespace Gwen::ControlsInternal {

class SliderBar : public Dragger {
public:
    explicit SliderBar(Controls::Base* parent);
    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

class Slider : public Base {
public:
    static constexpr int barWidth = 10;

    explicit Slider(Base* parent, const std::string& name = "");

    void SetMin(float min) { SetRange(min, m_fMax); }
    void SetMax(float max) { SetRange(m_fMin, max); }
    virtual void SetRange(float min, float max);
    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    void SetNotchCount(int count);
    int GetNotchCount() const { return m_iNumNotches; }
    void SetClampToNotches(bool clamp) { m_bClampToNotches = clamp; }
    bool GetClampToNotches() const { return m_bClampToNotches; }

    // The value in min ... max.
    float GetFloatValue() const;
    // Clamped to min ... max (and to a notch when clamping); fires
    // onValueChanged when the normalised value changed and events are on.
    virtual void SetFloatValue(float value, bool doEvents = true);
    float GetNormalisedValue() const { return m_fValue; }

    ControlsInternal::SliderBar* GetBar() const { return m_SliderBar; }

    void OnMouseClickLeft(int x, int y, bool down) override;
    bool OnKeyRight(bool down) override;
    bool OnKeyLeft(bool down) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    void Render(Skin::Base* skin) override;

    Event::Caller onValueChanged;

protected:
    // The normalised value the bar's place stands for.
    virtual float CalculateValue();
    // Puts the bar at the normalised value's place.
    virtual void UpdateBarFromValue();
    virtual void SetValueInternal(float normalised, bool doEvents = true);
    void Layout(Skin::Base* skin) override;
    void OnBoundsChanged(Rect oldBounds) override;

    ControlsInternal::SliderBar* m_SliderBar;

private:
    void onBarMoved(Base* control);

    bool m_bClampToNotches = false;
    int m_iNumNotches = 5;
    float m_fValue = 0.0f;
    float m_fMin = 0.0f;
    float m_fMax = 1.0f;
};

} // namespace Gwen::Controls
