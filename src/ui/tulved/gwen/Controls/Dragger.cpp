#include "ui/tulved/gwen/Controls/Dragger.h"

#include "ui/tulved/gwen/Controls/Canvas.h"

namespace Gwen::ControlsInternal {

Dragger::Dragger(Controls::Base* parent, const std::string& name) : Controls::Base(parent, name) {
    SetMouseInputEnabled(true);
}

void Dragger::OnMouseClickLeft(int x, int y, bool down) {
    if (!m_pTarget) return;
    if (down) {
        m_bDepressed = true;
        m_HoldPos = m_pTarget->CanvasPosToLocal(Point(x, y));
        SetMouseFocus();
        return;
    }
    m_bDepressed = false;
    ReleaseMouseFocus();
}

bool Dragger::dragPosition(int x, int y, Point& out) {
    if (!m_bDepressed || !m_pTarget) return false;
    // A drag ends with the mouse focus, also when the release went
    // elsewhere (the dragger was hidden meanwhile).
    Controls::Canvas* canvas = GetCanvas();
    if (!canvas || canvas->GetMouseFocus() != this) {
        m_bDepressed = false;
        return false;
    }
    out = Point(x - m_HoldPos.x, y - m_HoldPos.y);
    if (Controls::Base* parent = m_pTarget->GetParent()) out = parent->CanvasPosToLocal(out);
    return true;
}

void Dragger::OnMouseMoved(int x, int y, int, int) {
    Point p;
    if (!dragPosition(x, y, p)) return;
    m_pTarget->MoveTo(p.x, p.y);
    onDragged.Call(this);
}

} // namespace Gwen::ControlsInternal
