#pragma once
// A colour swatch. It only stores its colour (drawing goes through the
// skin) and reports a left press as onPress; the release does nothing.
#include <cstdint>
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::ControlsInternal {

class ColorDisplay : public Controls::Base {
public:
    explicit ColorDisplay(Controls::Base* parent, const std::string& name = "");

    // The colour as one number, red in the lowest byte.
    virtual void SetColor(uint32_t color);
    virtual uint32_t GetColor();
    virtual void SetRed(unsigned char red) { m_Color.r = red; }
    virtual void SetGreen(unsigned char green) { m_Color.g = green; }
    virtual void SetBlue(unsigned char blue) { m_Color.b = blue; }
    virtual void SetAlpha(unsigned char alpha) { m_Color.a = alpha; }
    // Kept for callers that set it; the skin's swatch has no checkers mode.
    virtual void SetDrawCheckers(bool draw) { m_DrawCheckers = draw; }

    Color GetRGBA() const { return m_Color; }

    void Render(Skin::Base* skin) override;
    void OnMouseClickLeft(int x, int y, bool down) override;

    Event::Caller onPress;

protected:
    Color m_Color{255, 0, 0, 255};
    bool m_DrawCheckers = true;
};

} // namespace Gwen::ControlsInternal
