#include "ui/tulved/gwen/Controls/Modal.h"

#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

Modal::Modal(Controls::Base* parent) : Controls::Base(parent) {
    SetKeyboardInputEnabled(false);
    SetMouseInputEnabled(true);
    SetDrawBackground(true);
    if (parent) SetBounds(0, 0, parent->Width(), parent->Height());
}

void Modal::RecurseLayout(Skin::Base* skin) {
    if (Controls::Base* parent = GetParent()) SetBounds(0, 0, parent->Width(), parent->Height());
    Controls::Base::RecurseLayout(skin);
}

void Modal::Render(Skin::Base* skin) { skin->DrawModalControl(this); }

} // namespace Gwen::ControlsInternal
