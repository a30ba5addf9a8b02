#pragma once
// STAND-IN for the bitmap-font label until the render components land: only
// the text setter that the text action calls. The real label rebuilds its
// glyph geometry once it has passed its set-up stages; this one only keeps
// the text.
#include <string>
#include "components/rendering/RenderBase2D.h"

namespace TUL {

class BitmapFontLabel : public RenderBase2D {
    TUL_COMPONENT(BitmapFontLabel, RenderBase2D)
public:
    BitmapFontLabel() : RenderBase2D(&s_componentType) {}

    // The setter of the "text" property; copies the text.
    virtual void setText(const std::string& text) { m_text = text; }
    const std::string& text() const { return m_text; }

protected:
    std::string m_text;
};

} // namespace TUL
