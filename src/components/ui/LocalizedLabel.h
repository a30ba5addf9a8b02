#pragma once
// STAND-IN for the localized label until the UI widgets land (type and
// property names kept): the label of menu and HUD nodes. The widget will
// look its text up in the language table; the stand-in shows the text it
// is given as it is.
#include "components/rendering/BitmapFontLabel.h"

namespace TUL {

class LocalizedLabel : public BitmapFontLabel {
    TUL_COMPONENT(LocalizedLabel, BitmapFontLabel)
public:
    LocalizedLabel() : BitmapFontLabel(&s_componentType) {}
};

} // namespace TUL
