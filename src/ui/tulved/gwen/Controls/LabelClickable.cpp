#include "ui/tulved/gwen/Controls/LabelClickable.h"

namespace Gwen::Controls {

LabelClickable::LabelClickable(Base* parent, const std::string& name) : Button(parent, name) {
    SetAlignment(Pos::Left | Pos::CenterV);
}

void LabelClickable::Render(Skin::Base* skin) { renderText(skin); }

} // namespace Gwen::Controls
