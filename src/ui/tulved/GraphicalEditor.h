#pragma once
// stand-in: the select tool (tool codes 1 and 7) until its own issue builds
// picking, moving, rotating and scaling. It is the bare tool base: a left
// press pauses the game, a press on a dynamic body while the game runs drags
// it on the mouse joint, and space switches to it from the other tools.
#include "ui/tulved/TulvedEditorBase.h"

namespace TUL {

class GraphicalEditor : public TulvedEditorBase {
public:
    void cancel() override {}
    void draw() override {}
    bool mousePressed(i32 x, i32 y, u32 button) override;
};

} // namespace TUL
