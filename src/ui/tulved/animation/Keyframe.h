#pragma once
// A keyframe marker on a track bar: 13 pixels wide, as high as the bar, at
// x = frame x 13. Its frame is not stored but read from where it sits. It
// moves only through moveToFrame, so it always sits on the frame grid
// within frames 0 to 249; a drag asks the panel to move the whole
// selection by the frames the pointer went. Its index names its keyframe
// in the track animation's list and is checked against the list before
// every use: a marker whose keyframe is gone does nothing.
#include "core/Types.h"
#include "ui/tulved/gwen/Controls/Dragger.h"

namespace TUL {
class Animation;
}

namespace Gwen::Controllers {
class TrackController;
}

namespace Gwen::ControlsInternal {

class Keyframe : public Dragger {
public:
    static constexpr int lastFrame = 249;

    explicit Keyframe(Controls::Base* bar);

    void Render(Skin::Base* skin) override;
    void OnMouseMoved(int x, int y, int deltaX, int deltaY) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseClickRight(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;

    // x / width, and x mod width in the remainder when asked.
    int currentFrame(int* remainder = nullptr) const;
    bool canMoveToFrame(int frame) const;
    // Frames beyond the bar's end end on frame 249, below 0 on 0.
    void moveToFrame(int frame);

    TUL::u32 index = 0;
    Controllers::TrackController* owner = nullptr;
    bool selected = false;
    Keyframe* previous = nullptr;
    Keyframe* next = nullptr;

    Event::Caller onDoubleClick;
    Event::Caller onPress;
    Event::Caller onRelease;
    Event::Caller onRightRelease;
};

} // namespace Gwen::ControlsInternal
