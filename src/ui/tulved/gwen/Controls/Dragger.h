#pragma once
// A handle that moves its target (a window by its title bar): the left
// button going down on it holds the point of the target under the pointer,
// and while the button stays down every move puts the target back under
// the pointer (restricted to the target's parent when the target asks for
// it) and fires onDragged. The target is not owned; it is normally a
// control the dragger sits in.
#include "ui/tulved/gwen/Controls/Base.h"

namespace Gwen::ControlsInternal {

class Dragger : public Controls::Base {
public:
    explicit Dragger(Controls::Base* parent, const std::string& name = "");

    void SetTarget(Controls::Base* target) { m_pTarget = target; }
    Controls::Base* GetTarget() const { return m_pTarget; }
    bool IsDepressed() const { return m_bDepressed; }
    // Where on the target the drag holds it, in the target's coordinates.
    Point GetHoldPosition() const { return m_HoldPos; }

    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseMoved(int x, int y, int deltaX, int deltaY) override;

    Event::Caller onDragged;

protected:
    // While a drag holds the mouse: the point where the target goes for the
    // pointer at (x, y), in its parent's coordinates. False (and the drag
    // ended) once the mouse focus went elsewhere.
    bool dragPosition(int x, int y, Point& out);

    Controls::Base* m_pTarget = nullptr;
    bool m_bDepressed = false;
    Point m_HoldPos;
};

} // namespace Gwen::ControlsInternal
