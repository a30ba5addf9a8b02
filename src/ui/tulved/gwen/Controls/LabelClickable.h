#pragma once
// A text that can be pressed like a button but is drawn as plain text: the
// caption beside a check box or a radio button.
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::Controls {

class LabelClickable : public Button {
public:
    explicit LabelClickable(Base* parent, const std::string& name = "");

    void Render(Skin::Base* skin) override;

    // A caption for the box, both made children of the parent: the box at
    // the left, centred, the caption filling the rest.
    static LabelClickable* Beside(Base* parent, Base* box);
};

} // namespace Gwen::Controls
