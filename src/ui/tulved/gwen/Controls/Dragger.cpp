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

void Dragger::OnMouseMoved(int x, int y, int, int) {
    if (!m_bDepressed || !m_pTarget) return;
    // A drag ends with the mouse focus, also when the release went
    // elsewhere (the dragger was hidden meanwhile).
    Controls::Canvas* canvas = GetCanvas();
    if (!canvas || canvas->GetMouseFocus() != this) {
        m_bDepressed = false;
        return;
    }
    Point p(x - m_HoldPos.x, y - m_HoldPos.y);
    if (Controls::Base* parent = m_pTarget->GetParent()) p = parent->CanvasPosToLocal(p);
    m_pTarget->MoveTo(p.x, p.y);
    onDragged.Call(this);
}

} // namespace Gwen::ControlsInternal
