#pragma once
// The bar of one animation track: a strip of 250 frames of 13 pixels in the
// track's colour (brighter while it is the panel's current track) with the
// cursor frame's column filled once more, so it shows darker and less
// transparent. Presses and releases go on to the frame cursor (a press on a
// track moves the cursor, a drag scrubs it), then fire onClick; a right
// release fires onRightRelease, the mouse entering fires onMouseEnter.
#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/Structures.h"

namespace Gwen::Controls {

class Track : public Base {
public:
    static constexpr int pixelsPerFrame = 13;
    static constexpr int frameCount = 250;
    static constexpr int trackWidth = pixelsPerFrame * frameCount;
    static constexpr int trackHeight = 15;

    explicit Track(Base* parent, const std::string& name = "");

    void Render(Skin::Base* skin) override;
    // The name of the row the bar lies in, written again over the bar and
    // its keyframe markers, ringed in the opposite shade, so that no marker
    // hides it.
    void RenderOver(Skin::Base* skin) override;
    void RenderFocus(Skin::Base*) override {}
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseClickRight(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    void OnMouseEnter() override;

    // The fill colour the bar draws with now.
    Gwen::Color drawColor() const;

    // Where presses are passed on to; none: they only fire onClick.
    Base* cursor = nullptr;
    bool highlighted = false;
    Gwen::Color color{100, 100, 100, 100};
    int cursorFrame = 0;

    Event::Caller onClick;
    Event::Caller onMouseEnter;
    Event::Caller onDoubleClick;
    Event::Caller onRightRelease;
};

} // namespace Gwen::Controls
