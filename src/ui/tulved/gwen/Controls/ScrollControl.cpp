#include "ui/tulved/gwen/Controls/ScrollControl.h"

#include <algorithm>
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::ControlsInternal {

ScrollBarBar::ScrollBarBar(Controls::Base* parent, bool horizontal) : Dragger(parent), m_bHorizontal(horizontal) {
    SetTarget(this);
    SetRestrictToParent(true);
}

void ScrollBarBar::Render(Skin::Base* skin) {
    skin->DrawScrollBarBar(this, IsDepressed(), IsHovered(), m_bHorizontal, 1.0f);
}

Scrollbar::Scrollbar(Controls::Base* parent, bool horizontal)
    : Controls::Base(parent), m_Bar(new ScrollBarBar(this, horizontal)), m_bHorizontal(horizontal) {
    m_Bar->onDragged.Add(this, &Scrollbar::onBarDragged);
}

void Scrollbar::SetContentSize(float size) {
    if (size == m_fContentSize) return;
    m_fContentSize = size;
    placeBar();
}

void Scrollbar::SetViewableContentSize(float size) {
    if (size == m_fViewableContentSize) return;
    m_fViewableContentSize = size;
    placeBar();
}

void Scrollbar::SetScrolledAmount(float amount, bool doEvents) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount == m_fScrolledAmount) return;
    m_fScrolledAmount = amount;
    placeBar();
    if (doEvents) onBarMoved.Call(this);
}

int Scrollbar::trackLength() const { return m_bHorizontal ? Width() : Height(); }

int Scrollbar::barLength() const {
    const int track = trackLength();
    if (m_fContentSize <= 0.0f || m_fViewableContentSize >= m_fContentSize) return track;
    const int length = static_cast<int>(static_cast<float>(track) * m_fViewableContentSize / m_fContentSize);
    return std::clamp(length, std::min(track, 10), track);
}

void Scrollbar::placeBar() {
    const int length = barLength();
    const int offset = static_cast<int>(static_cast<float>(trackLength() - length) * m_fScrolledAmount);
    if (m_bHorizontal) {
        m_Bar->SetBounds(offset, 0, length, Height());
    } else {
        m_Bar->SetBounds(0, offset, Width(), length);
    }
}

void Scrollbar::Layout(Skin::Base* skin) {
    Controls::Base::Layout(skin);
    placeBar();
}

void Scrollbar::onBarDragged(Controls::Base*) {
    const int free = trackLength() - barLength();
    const int at = m_bHorizontal ? m_Bar->X() : m_Bar->Y();
    SetScrolledAmount(free > 0 ? static_cast<float>(at) / static_cast<float>(free) : 0.0f);
}

void Scrollbar::Render(Skin::Base* skin) { skin->DrawScrollBar(this, m_bHorizontal, m_Bar->IsDepressed(), 1.0f); }

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

namespace {
// The content of a scroll control; its docking can be rerun once the
// control has settled the panel's size.
class ScrollInnerPanel : public Base {
public:
    explicit ScrollInnerPanel(Base* parent) : Base(parent) {}
    void redock() { layoutDockedChildren(); }
};
} // namespace

ScrollControl::ScrollControl(Base* parent, const std::string& name) : Base(parent, name) {
    SetMouseInputEnabled(false);
    m_VerticalScrollBar = new ControlsInternal::Scrollbar(this, false);
    m_VerticalScrollBar->onBarMoved.Add(this, &ScrollControl::onVBarMoved);
    m_HorizontalScrollBar = new ControlsInternal::Scrollbar(this, true);
    m_HorizontalScrollBar->onBarMoved.Add(this, &ScrollControl::onHBarMoved);
    // Created last, so the bars are not put inside it.
    auto* inner = new ScrollInnerPanel(this);
    inner->SetMouseInputEnabled(false);
    m_InnerPanel = inner;
    // Drawn under the bars.
    m_VerticalScrollBar->BringToFront();
    m_HorizontalScrollBar->BringToFront();
}

void ScrollControl::SetScroll(bool horizontal, bool vertical) {
    m_bCanScrollH = horizontal;
    m_bCanScrollV = vertical;
    Invalidate();
}

void ScrollControl::SetAutoHideBars(bool autoHide) {
    m_bAutoHideBars = autoHide;
    Invalidate();
}

void ScrollControl::UpdateScrollBars() {
    auto* inner = static_cast<ScrollInnerPanel*>(m_InnerPanel);
    bool vShow = m_bCanScrollV && !m_bAutoHideBars;
    bool hShow = m_bCanScrollH && !m_bAutoHideBars;
    Point view, content;
    // A bar that appears narrows the view, which may call for the other.
    for (int pass = 0; pass < 3; ++pass) {
        view = Point(std::max(0, Width() - (vShow ? barSize : 0)), std::max(0, Height() - (hShow ? barSize : 0)));
        inner->SetSize(view.x, view.y);
        inner->SizeToChildren(m_bCanScrollH, true);
        content = Point(m_bCanScrollH ? inner->Width() : view.x, inner->Height());
        const bool v = m_bCanScrollV && (!m_bAutoHideBars || content.y > view.y);
        const bool h = m_bCanScrollH && (!m_bAutoHideBars || content.x > view.x);
        if (v == vShow && h == hShow) break;
        vShow = v;
        hShow = h;
    }
    m_ViewSize = view;
    m_ContentSize = content;
    inner->SetSize(std::max(view.x, content.x), std::max(view.y, content.y));
    inner->redock();

    m_VerticalScrollBar->SetHidden(!vShow);
    m_HorizontalScrollBar->SetHidden(!hShow);
    m_VerticalScrollBar->SetBounds(Width() - barSize, 0, barSize, view.y);
    m_HorizontalScrollBar->SetBounds(0, Height() - barSize, view.x, barSize);
    m_VerticalScrollBar->SetContentSize(static_cast<float>(content.y));
    m_VerticalScrollBar->SetViewableContentSize(static_cast<float>(view.y));
    m_HorizontalScrollBar->SetContentSize(static_cast<float>(content.x));
    m_HorizontalScrollBar->SetViewableContentSize(static_cast<float>(view.x));
    applyScroll();
}

void ScrollControl::applyScroll() {
    const int maxX = std::max(0, m_ContentSize.x - m_ViewSize.x);
    const int maxY = std::max(0, m_ContentSize.y - m_ViewSize.y);
    m_ScrollX = std::clamp(m_ScrollX, 0, maxX);
    m_ScrollY = std::clamp(m_ScrollY, 0, maxY);
    m_InnerPanel->SetPos(-m_ScrollX, -m_ScrollY);
    m_VerticalScrollBar->SetScrolledAmount(maxY > 0 ? static_cast<float>(m_ScrollY) / static_cast<float>(maxY) : 0.0f,
                                           false);
    m_HorizontalScrollBar->SetScrolledAmount(
        maxX > 0 ? static_cast<float>(m_ScrollX) / static_cast<float>(maxX) : 0.0f, false);
}

void ScrollControl::SetScrollPos(int x, int y) {
    m_ScrollX = x;
    m_ScrollY = y;
    applyScroll();
}

void ScrollControl::ScrollToBottom() { SetScrollPos(m_ScrollX, m_ContentSize.y); }

void ScrollControl::ScrollToRight() { SetScrollPos(m_ContentSize.x, m_ScrollY); }

void ScrollControl::ScrollIntoView(Base* control) {
    if (!control || !control->IsSelfOrInside(m_InnerPanel) || control == m_InnerPanel) return;
    // New rows have no place until a layout pass has stacked them.
    if (Canvas* canvas = GetCanvas()) {
        canvas->LayoutNow();
    } else {
        RecurseLayout(GetSkin());
    }
    const Point canvasPos = control->LocalPosToCanvas();
    const Point p = m_InnerPanel->CanvasPosToLocal(canvasPos);
    int x = m_ScrollX, y = m_ScrollY;
    if (p.y + control->Height() > y + m_ViewSize.y) y = p.y + control->Height() - m_ViewSize.y;
    if (p.y < y) y = p.y;
    if (p.x + control->Width() > x + m_ViewSize.x) x = p.x + control->Width() - m_ViewSize.x;
    if (p.x < x) x = p.x;
    SetScrollPos(x, y);
}

bool ScrollControl::OnMouseWheeled(int delta) {
    if (delta == 0) return false;
    const int step = delta > 0 ? -wheelStep : wheelStep;
    if (m_bCanScrollV && m_ContentSize.y > m_ViewSize.y) {
        SetScrollPos(m_ScrollX, m_ScrollY + step);
        return true;
    }
    if (m_bCanScrollH && m_ContentSize.x > m_ViewSize.x) {
        SetScrollPos(m_ScrollX + step, m_ScrollY);
        return true;
    }
    return false;
}

void ScrollControl::onVBarMoved(Base*) {
    const int maxY = std::max(0, m_ContentSize.y - m_ViewSize.y);
    SetScrollPos(m_ScrollX, static_cast<int>(m_VerticalScrollBar->GetScrolledAmount() * static_cast<float>(maxY)));
}

void ScrollControl::onHBarMoved(Base*) {
    const int maxX = std::max(0, m_ContentSize.x - m_ViewSize.x);
    SetScrollPos(static_cast<int>(m_HorizontalScrollBar->GetScrolledAmount() * static_cast<float>(maxX)), m_ScrollY);
}

void ScrollControl::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    UpdateScrollBars();
}

void ScrollControl::PostLayout(Skin::Base* skin) {
    Base::PostLayout(skin);
    // The children have laid themselves out; their sizes are final now.
    UpdateScrollBars();
}

} // namespace Gwen::Controls
