#pragma once
// The editor's horizontal slider: the bar's left edge sits at
// trunc(width x normalised value), held inside the slider, and the value
// comes back from the bar as x / (width - bar width), or, clamped to
// notches, as (notches x x) / (width - bar width) in whole numbers over the
// notch count. A slider no wider than its bar holds the value 0. The
// labelled form writes its value ("%.1f") at the bar's left edge.
#include "ui/tulved/gwen/Controls/Slider.h"

namespace Gwen::Controls {

class HorizontalSlider : public Slider {
public:
    explicit HorizontalSlider(Base* parent, const std::string& name = "");

protected:
    float CalculateValue() override;
    void UpdateBarFromValue() override;
};

class HorizontalSliderLabeled : public HorizontalSlider {
public:
    explicit HorizontalSliderLabeled(Base* parent, const std::string& name = "");

    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::Controls
