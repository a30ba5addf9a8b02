#pragma once
// The colour picker's vertical hue slider: hue 0 at the top, 360 at the
// bottom.
#include "ui/tulved/color/ColorPickerSlider.h"

namespace Gwen::Controls {

class ColorSlider : public ControlsInternal::ColorPickerSlider {
public:
    explicit ColorSlider(Base* parent, const std::string& name = "") : ColorPickerSlider(parent, name) {}

    virtual void SetColor(Color color);
    Color GetColorAtHeight(int y) const;
    Color GetSelectedColor() const { return GetColorAtHeight(m_SelectedDist); }

    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::Controls
