#include "ui/tulved/gwen/Controls/LabelClickable.h"

namespace Gwen::Controls {

LabelClickable::LabelClickable(Base* parent, const std::string& name) : Button(parent, name) {
    SetAlignment(Pos::Left | Pos::CenterV);
}

void LabelClickable::Render(Skin::Base* skin) { renderText(skin); }

LabelClickable* LabelClickable::Beside(Base* parent, Base* box) {
    parent->SetSize(200, 19);
    box->Dock(Pos::Left | Pos::CenterV);
    box->SetMargin(Margin(0, 0, 0, 3));
    auto* label = new LabelClickable(parent);
    label->Dock(Pos::Fill);
    return label;
}

} // namespace Gwen::Controls
