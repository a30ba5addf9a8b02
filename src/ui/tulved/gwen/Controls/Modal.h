#pragma once
// The layer behind a modal window: it covers the whole canvas, takes every
// press that misses the window (nothing behind it is reached) and is drawn
// dimmed while background drawing is on.
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::ControlsInternal {

class Modal : public Controls::Base {
public:
    explicit Modal(Controls::Base* parent);

    // Keeps the layer as large as its parent (the canvas) before laying
    // out what it holds.
    void RecurseLayout(Skin::Base* skin) override;
    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::ControlsInternal
