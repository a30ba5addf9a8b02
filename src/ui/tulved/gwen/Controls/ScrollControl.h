#pragma once
// A view onto a panel larger than itself. Children added to the scroll
// control go into its inner panel, which is at least as large as the view
// and grows to hold its children; the scroll bars at the right and bottom
// edges show where the view is and can be dragged. Bars hide themselves
// while the content fits the view, unless told not to; content that fits
// is never scrolled. The wheel scrolls by rows of the kit's tables.
#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/Controls/Dragger.h"

namespace Gwen::ControlsInternal {

// The handle of a scroll bar.
class ScrollBarBar : public Dragger {
public:
    ScrollBarBar(Controls::Base* parent, bool horizontal);
    bool IsHorizontal() const { return m_bHorizontal; }
    void Render(Skin::Base* skin) override;

private:
    bool m_bHorizontal;
};

// A bar whose handle stands for the visible part of the content. The
// scrolled amount runs from 0 (start) to 1 (end); onBarMoved fires when it
// changes.
class Scrollbar : public Controls::Base {
public:
    Scrollbar(Controls::Base* parent, bool horizontal);

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetContentSize(float size);
    void SetViewableContentSize(float size);
    float GetContentSize() const { return m_fContentSize; }
    float GetViewableContentSize() const { return m_fViewableContentSize; }
    // Clamped to 0 ... 1; fires onBarMoved when it changes and events are on.
    void SetScrolledAmount(float amount, bool doEvents = true);
    float GetScrolledAmount() const { return m_fScrolledAmount; }
    ScrollBarBar* GetBar() const { return m_Bar; }

    void Render(Skin::Base* skin) override;

    Event::Caller onBarMoved;

protected:
    void Layout(Skin::Base* skin) override;

private:
    void onBarDragged(Controls::Base* control);
    int trackLength() const;
    int barLength() const;
    void placeBar();

    ScrollBarBar* m_Bar;
    bool m_bHorizontal;
    float m_fContentSize = 0.0f;
    float m_fViewableContentSize = 0.0f;
    float m_fScrolledAmount = 0.0f;
};

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

class ScrollControl : public Base {
public:
    // Pixels one wheel step scrolls: a row of the kit's tables.
    static constexpr int wheelStep = 22;
    static constexpr int barSize = 12;

    explicit ScrollControl(Base* parent, const std::string& name = "");

    void SetScroll(bool horizontal, bool vertical);
    bool CanScrollH() const { return m_bCanScrollH; }
    bool CanScrollV() const { return m_bCanScrollV; }
    void SetAutoHideBars(bool autoHide);
    bool GetAutoHideBars() const { return m_bAutoHideBars; }

    // How far the content is scrolled, in pixels from its top left.
    int GetScrollX() const { return m_ScrollX; }
    int GetScrollY() const { return m_ScrollY; }
    void SetScrollPos(int x, int y);
    void ScrollToTop() { SetScrollPos(m_ScrollX, 0); }
    void ScrollToBottom();
    void ScrollToLeft() { SetScrollPos(0, m_ScrollY); }
    void ScrollToRight();
    // Scrolls the least that shows the whole control (one inside the inner
    // panel), laying the canvas out first so that new content counts.
    void ScrollIntoView(Base* control);

    // Sizes the inner panel to its children, shows or hides the bars and
    // keeps the scroll position inside the content.
    void UpdateScrollBars();
    // The part of the control the content shows through.
    Point GetViewSize() const { return m_ViewSize; }
    Point GetContentSize() const { return m_ContentSize; }
    ControlsInternal::Scrollbar* GetVScroll() const { return m_VerticalScrollBar; }
    ControlsInternal::Scrollbar* GetHScroll() const { return m_HorizontalScrollBar; }

    bool OnMouseWheeled(int delta) override;

protected:
    void Layout(Skin::Base* skin) override;
    void PostLayout(Skin::Base* skin) override;

private:
    void onVBarMoved(Base* control);
    void onHBarMoved(Base* control);
    void applyScroll();

    ControlsInternal::Scrollbar* m_VerticalScrollBar;
    ControlsInternal::Scrollbar* m_HorizontalScrollBar;
    bool m_bCanScrollH = true;
    bool m_bCanScrollV = true;
    bool m_bAutoHideBars = true;
    int m_ScrollX = 0;
    int m_ScrollY = 0;
    Point m_ViewSize;
    Point m_ContentSize;
};

} // namespace Gwen::Controls
