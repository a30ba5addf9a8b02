/*
 * Turns mouse input on a marker into whole-frame steps and events. OnMouseMoved only sends the
 * frame difference to the panel; moveToFrame does the moving and fires onDragged, through which
 * the track controller writes the new frame into the keyframe record.
 */
#include "ui/tulved/animation/Keyframe.h"

#include <algorithm>
#include "ui/tulved/animation/AnimationEditor.h"
#include "ui/tulved/animation/AnimationEditorController.h"
#include "ui/tulved/animation/Track.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

Keyframe::Keyframe(Controls::Base* bar) : Dragger(bar) {
    SetDrawBackground(false);
    SetTarget(this);
    SetRestrictToParent(true);
}

void Keyframe::Render(Skin::Base* skin) { skin->DrawKeyframe(this, IsDepressed(), selected); }

int Keyframe::currentFrame(int* remainder) const {
    const int width = Width() > 0 ? Width() : Controls::Track::pixelsPerFrame;
    if (remainder) *remainder = X() % width;
    return X() / width;
}

// Only an unselected neighbour blocks, since a selected one is meant to travel along. With an
// unselected next marker at frame 10, frame 9 is allowed and 10 refused.
bool Keyframe::canMoveToFrame(int frame) const {
    if (frame < 0 || frame > lastFrame) return false;
    if (previous && !previous->selected && previous->currentFrame() >= frame) return false;
    if (next && next->currentFrame() <= frame) return next->selected;
    return true;
}

void Keyframe::moveToFrame(int frame) {
    // The bar's padding would keep a restricted marker off frames 0 and
    // 249, so the grid is held here: the marker always fits the bar.
    frame = std::clamp(frame, 0, lastFrame);
    // The remainder matters: a marker at x = -1 reads as frame 0 with remainder -1, so it is still
    // moved onto the grid.
    int remainder = 0;
    if (frame == currentFrame(&remainder) && remainder == 0) return;
    SetPos(frame * Controls::Track::pixelsPerFrame, 0);
    onDragged.Call(this);
}

void Keyframe::OnMouseMoved(int x, int y, int, int) {
    Point p;
    if (!dragPosition(x, y, p)) return;
    const int width = Controls::Track::pixelsPerFrame;
    // Adding half a width rounds to the nearest frame: p.x = 19 gives 25 and frame 1, 20 gives 26
    // and frame 2.
    const int grip = p.x + width / 2;
    // A drag past either end of the bar takes the marker to that end.
    const int frame = std::clamp((grip - grip % width) / width, 0, lastFrame);
    if (Controllers::AnimationEditorController* panel = TUL::AnimationEditor::instance().panel())
        panel->moveSelectedKeyframes(frame - currentFrame());
}

void Keyframe::OnMouseClickLeft(int x, int y, bool down) {
    if (down) onPress.Call(this);
    else onRelease.Call(this);
    Dragger::OnMouseClickLeft(x, y, down);
}

void Keyframe::OnMouseClickRight(int, int, bool down) {
    if (!down) onRightRelease.Call(this);
}

void Keyframe::OnMouseDoubleClickLeft(int, int) { onDoubleClick.Call(this); }

} // namespace Gwen::ControlsInternal
