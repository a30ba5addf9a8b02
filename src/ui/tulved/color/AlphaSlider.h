#pragma once
// The colour picker's vertical alpha slider: opaque at the top, transparent
// at the bottom. Its read-back uses the factor 260, so a value set can read
// back a little higher (128 reads back as 132, 254 as 255).
#include "ui/tulved/color/ColorPickerSlider.h"

namespace Gwen::Controls {

class AlphaSlider : public ControlsInternal::ColorPickerSlider {
public:
    explicit AlphaSlider(Base* parent, const std::string& name = "");

    virtual void SetAlpha(unsigned char alpha);
    unsigned char GetAlphaAtHeight(int y) const;
    unsigned char GetSelectedAlpha() const { return GetAlphaAtHeight(m_SelectedDist); }

    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::Controls
