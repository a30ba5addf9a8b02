/*
 * Implements the tree of controls and what runs over it: layout, drawing, hit tests, focus,
 * shortcuts and deletion. The order of Children is shared by several of these: docking hands out
 * space from front to back, drawing goes the same way, and hit tests go backwards so that the
 * control drawn last is found first. Hover, focus and the queue of deletions belong to the canvas,
 * which is found by climbing the parents, so code that needs it must run while the control is
 * still attached. Changes mostly just mark a control with Invalidate, and the next RecurseLayout
 * does the work.
 */
#include "ui/tulved/gwen/Controls/Base.h"

#include <algorithm>
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Log.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

// During construction the call reaches this class's SetParent, even when a subclass overrides it.
Base::Base(Base* parent, const std::string& name) : m_Name(name) {
    if (parent) SetParent(parent);
}

// The canvas is told first, while m_Parent still leads to it. Each deleted child takes itself out
// of Children through removeChild, which is what ends the loop. Attached pop-ups are not owned
// here: they only lose their pointer to this holder.
Base::~Base() {
    if (Canvas* canvas = GetCanvas(); canvas && canvas != this) canvas->forgetControl(this);
    // Children go first, while the tree above them still stands.
    while (!Children.empty()) delete Children.front();
    for (Base* popup : m_AttachedPopups) popup->m_PopupHolder = nullptr;
    m_AttachedPopups.clear();
    if (m_PopupHolder) DetachPopup(this);
    if (m_Parent) m_Parent->removeChild(this);
}

// --- the tree

namespace {
// Every control of the subtree that waits for its deletion.
void collectPendingDeletes(Base* control, std::vector<Base*>& out) {
    if (control->IsPendingDelete()) out.push_back(control);
    for (Base* child : control->GetChildren()) collectPendingDeletes(child, out);
}
} // namespace

void Base::SetParent(Base* parent) {
    // An inner panel may have one of its own (a list box's scroll area).
    while (parent && parent->GetInnerPanel() != parent) parent = parent->GetInnerPanel();
    // The comparison comes after the descent through the inner panels, so passing a window again
    // for a control already in its content panel changes nothing.
    if (parent == m_Parent) return;
    // Has to be read before the detachment, as GetCanvas climbs through m_Parent.
    Canvas* oldCanvas = GetCanvas();
    if (m_Parent) m_Parent->removeChild(this);
    m_Parent = nullptr;
    if (oldCanvas && oldCanvas != this) {
        // Leaving a canvas: it must not keep pointers into this subtree.
        oldCanvas->releaseSubtree(this);
        std::vector<Base*> pending;
        collectPendingDeletes(this, pending);
        for (Base* control : pending) oldCanvas->forgetControl(control);
    }
    m_Parent = parent;
    if (parent) parent->addChild(this);
    Canvas* newCanvas = GetCanvas();
    if (newCanvas && newCanvas != oldCanvas) {
        std::vector<Base*> pending;
        collectPendingDeletes(this, pending);
        for (Base* control : pending) newCanvas->addDelayedDelete(control);
    }
}

Canvas* Base::GetCanvas() {
    Base* root = this;
    while (root->m_Parent) root = root->m_Parent;
    // The flag is what makes the downcast valid; a detached tree has a plain control at its root
    // and gives null.
    return root->m_bIsCanvas ? static_cast<Canvas*>(root) : nullptr;
}

Skin::Base* Base::GetSkin() {
    Canvas* canvas = GetCanvas();
    return canvas ? canvas->m_Skin : nullptr;
}

// Walks the list from the front, so the cost grows with the index.
Base* Base::GetChild(int index) const {
    if (index < 0 || index >= NumChildren()) return nullptr;
    auto it = Children.begin();
    std::advance(it, index);
    return *it;
}

void Base::RemoveAllChildren() {
    while (!Children.empty()) delete Children.front();
}

bool Base::IsChild(const Base* child) const {
    return std::find(Children.begin(), Children.end(), child) != Children.end();
}

bool Base::IsSelfOrInside(const Base* ancestor) const {
    for (const Base* b = this; b; b = b->m_Parent) {
        if (b == ancestor) return true;
    }
    return false;
}

void Base::addChild(Base* child) {
    Children.push_back(child);
    Invalidate();
}

void Base::removeChild(Base* child) {
    Children.remove(child);
    Invalidate();
}

// A child's whole subtree is searched before its next sibling, so a deep match under the first
// child wins over a direct second child of the same name.
Base* Base::FindChildByName(const std::string& name, bool recursive) {
    for (Base* child : Children) {
        if (child->GetName() == name) return child;
        if (recursive) {
            if (Base* found = child->FindChildByName(name, true)) return found;
        }
    }
    return nullptr;
}

// --- bounds and layout

bool Base::SetBounds(int x, int y, int w, int h) {
    // Unchanged bounds end here, so a layout pass that puts a control where it already is notifies
    // nobody and invalidates nothing.
    if (m_Bounds == Rect(x, y, w, h)) return false;
    const Rect old = m_Bounds;
    m_Bounds = Rect(x, y, w, h);
    OnBoundsChanged(old);
    return true;
}

void Base::OnBoundsChanged(Rect oldBounds) {
    // A mere move leaves the control's own layout valid; the parent hears of both moves and size
    // changes.
    if (oldBounds.w != m_Bounds.w || oldBounds.h != m_Bounds.h) Invalidate();
    if (m_Parent) m_Parent->OnChildBoundsChanged(oldBounds, this);
}

void Base::OnChildBoundsChanged(Rect, Base*) {}

void Base::MoveTo(int x, int y) {
    if (m_bRestrictToParent && m_Parent) {
        const Padding& pad = m_Parent->GetPadding();
        // The outer max makes the left edge win. With a parent 100 wide, padding 5 and a control
        // 30 wide, x = 90 becomes 65; a control 120 wide gets min(90, -25) = -25, then 5.
        x = std::max(std::min(x, m_Parent->Width() - pad.right - Width()), pad.left);
        y = std::max(std::min(y, m_Parent->Height() - pad.bottom - Height()), pad.top);
    }
    SetPos(x, y);
}

Rect Base::GetInnerBounds() const {
    return Rect(m_Padding.left, m_Padding.top, m_Bounds.w - m_Padding.left - m_Padding.right,
                m_Bounds.h - m_Padding.top - m_Padding.bottom);
}

void Base::SetMargin(const Margin& margin) {
    if (m_Margin == margin) return;
    m_Margin = margin;
    // The margin is applied by the parent's docking, so the parent is invalidated; padding affects
    // the control's own inside.
    if (m_Parent) m_Parent->Invalidate();
}

void Base::SetPadding(const Padding& padding) {
    if (m_Padding == padding) return;
    m_Padding = padding;
    Invalidate();
}

void Base::Dock(int dock) {
    if (m_iDock == dock) return;
    m_iDock = dock;
    Invalidate();
    if (m_Parent) m_Parent->Invalidate();
}

namespace {
// Where a control of its own width goes across an edge it is docked to.
int dockAcross(int dock, int start, int length, int before, int after, int size, int centreBit, int endBit) {
    if (dock & centreBit) return start + before + (length - before - after - size) / 2;
    if (dock & endBit) return start + length - after - size;
    return start + before;
}
} // namespace

// Each edge-docked child takes a strip from the area that its earlier siblings left, so reordering
// the children changes the result. In an area of 200 by 100, a top child 20 high with margins 2
// above and 3 below goes to y = 2 and leaves y = 25, height 75. Hidden children take no space.
void Base::layoutDockedChildren() {
    Rect area = GetInnerBounds();
    for (Base* child : Children) {
        if (child->Hidden()) continue;
        const int dock = child->GetDock();
        const Margin& m = child->GetMargin();
        const bool top = dock & Pos::Top, bottom = dock & Pos::Bottom;
        // Top and bottom are tested before left and right, so in Top | Right the right bit only
        // aligns the child within its strip, and matters only when it keeps its own width.
        if (top || bottom) {
            const bool own = dock & (Pos::KeepWidth | Pos::CenterH);
            const int w = own ? child->Width() : std::max(0, area.w - m.left - m.right);
            const int h = child->Height();
            const int x = dockAcross(dock, area.x, area.w, m.left, m.right, w, Pos::CenterH, Pos::Right);
            const int y = top ? area.y + m.top : area.y + area.h - m.bottom - h;
            child->SetBounds(x, y, w, h);
            const int used = m.top + h + m.bottom;
            if (top) area.y += used;
            // The remainder stops at zero, so children that no longer fit get an empty area and
            // never a negative size.
            area.h = std::max(0, area.h - used);
        } else if (dock & (Pos::Left | Pos::Right)) {
            const bool left = dock & Pos::Left;
            const bool own = dock & (Pos::KeepHeight | Pos::CenterV);
            const int w = child->Width();
            const int h = own ? child->Height() : std::max(0, area.h - m.top - m.bottom);
            const int x = left ? area.x + m.left : area.x + area.w - m.right - w;
            const int y = dockAcross(dock, area.y, area.h, m.top, m.bottom, h, Pos::CenterV, Pos::Bottom);
            child->SetBounds(x, y, w, h);
            const int used = m.left + w + m.right;
            if (left) area.x += used;
            area.w = std::max(0, area.w - used);
        }
    }
    // What the edges left goes to fill; centred controls keep their size
    // and sit in the middle of it.
    for (Base* child : Children) {
        if (child->Hidden()) continue;
        const int dock = child->GetDock();
        const Margin& m = child->GetMargin();
        // Edge-docked children got their place in the first pass. A fill child may therefore stand
        // anywhere among its siblings and still gets what all the edges leave; several fill
        // children get the same area.
        if (dock & (Pos::Top | Pos::Bottom | Pos::Left | Pos::Right)) continue;
        if (dock & Pos::Fill) {
            child->SetBounds(area.x + m.left, area.y + m.top, std::max(0, area.w - m.left - m.right),
                             std::max(0, area.h - m.top - m.bottom));
        } else if (dock & (Pos::CenterH | Pos::CenterV)) {
            const int x = (dock & Pos::CenterH)
                              ? dockAcross(dock, area.x, area.w, m.left, m.right, child->Width(), Pos::CenterH, 0)
                              : child->X();
            const int y = (dock & Pos::CenterV)
                              ? dockAcross(dock, area.y, area.h, m.top, m.bottom, child->Height(), Pos::CenterV, 0)
                              : child->Y();
            child->SetPos(x, y);
        }
    }
}

Point Base::ChildrenSize() const {
    Point size;
    for (const Base* child : Children) {
        if (child->Hidden()) continue;
        size.x = std::max(size.x, child->Right() + child->GetMargin().right);
        size.y = std::max(size.y, child->Bottom() + child->GetMargin().bottom);
    }
    return size;
}

bool Base::SizeToChildren(bool width, bool height) {
    // Docking runs first because the measurement reads the children's positions. These already
    // include the left and top padding, so only the right and bottom are added: a child at x = 5,
    // 40 wide, with right margin 2 and right padding 5 gives 52.
    layoutDockedChildren();
    Point size = ChildrenSize();
    size.x += m_Padding.right;
    size.y += m_Padding.bottom;
    return SetSize(width ? size.x : Width(), height ? size.y : Height());
}

void Base::RecurseLayout(Skin::Base* skin) {
    // A hidden control keeps its layout mark and is laid out in the first pass after it is shown.
    if (Hidden()) return;
    if (m_bNeedsLayout) {
        // Cleared before the call, so an Invalidate from inside Layout survives and asks for
        // another step in the next pass.
        m_bNeedsLayout = false;
        Layout(skin);
    }
    layoutDockedChildren();
    // A layout step may add or move controls; walk a copy.
    const std::vector<Base*> children(Children.begin(), Children.end());
    for (Base* child : children) {
        // The copy may name a control that has since been removed or deleted; IsChild compares
        // only addresses, so it is asked before the pointer is used.
        if (IsChild(child)) child->RecurseLayout(skin);
    }
    PostLayout(skin);
    onLayoutDone.Call(this);
}

// --- visibility and state

void Base::SetHidden(bool hidden) {
    if (m_bHidden == hidden) return;
    m_bHidden = hidden;
    if (m_Parent) m_Parent->Invalidate();
    if (!hidden) return;
    releaseCanvasState();
    // Hiding a pop-up can run code that changes the attachment list, hence the copy. Showing the
    // control again does not bring its pop-ups back.
    const std::vector<Base*> popups = m_AttachedPopups;
    for (Base* popup : popups) popup->SetHidden(true);
}

bool Base::Visible() const {
    for (const Base* b = this; b; b = b->m_Parent) {
        if (b->Hidden()) return false;
    }
    return true;
}

void Base::SetDisabled(bool disabled) {
    if (m_bDisabled == disabled) return;
    m_bDisabled = disabled;
    if (disabled) releaseCanvasState();
}

void Base::releaseCanvasState() {
    if (Canvas* canvas = GetCanvas()) canvas->releaseSubtree(this);
}

void Base::SetToolTip(const std::string& text) {
    m_ToolTip = text;
    if (!m_Accelerators.empty()) m_ToolTip += " (" + m_Accelerators.front().text + ")";
}

// --- focus and hover

void Base::Focus() {
    Canvas* canvas = GetCanvas();
    if (!canvas || !Visible() || m_bDisabled) return;
    canvas->setKeyboardFocus(this);
}

void Base::Blur() {
    if (HasFocus()) GetCanvas()->setKeyboardFocus(nullptr);
}

bool Base::HasFocus() {
    Canvas* canvas = GetCanvas();
    return canvas && canvas->GetKeyboardFocus() == this;
}

bool Base::IsHovered() {
    Canvas* canvas = GetCanvas();
    return canvas && canvas->GetHoveredControl() == this;
}

void Base::SetMouseFocus() {
    // Held by the button that is down, or by the left one when a control
    // takes the mouse focus outside a press.
    Canvas* canvas = GetCanvas();
    if (!canvas || !Visible()) return;
    const int button = canvas->m_MouseFocusButton >= 0 ? canvas->m_MouseFocusButton : MouseButton::Left;
    canvas->setMouseFocus(this, button);
}

void Base::ReleaseMouseFocus() {
    Canvas* canvas = GetCanvas();
    if (canvas && canvas->GetMouseFocus() == this) canvas->setMouseFocus(nullptr, -1);
}

// --- order among siblings

void Base::BringToFront() {
    // Only the list order changes, without the invalidation that addChild and removeChild bring.
    // Docking follows the same order, so the next layout pass may place docked siblings
    // differently.
    if (!m_Parent || m_Parent->Children.back() == this) return;
    m_Parent->Children.remove(this);
    m_Parent->Children.push_back(this);
}

void Base::Touch() {
    if (m_Parent) m_Parent->OnChildTouched(this);
}

// Passing the touch on makes it climb to the root, unless an override on the way stops it.
void Base::OnChildTouched(Base*) { Touch(); }

bool Base::IsOnTop() { return !m_Parent || m_Parent->Children.back() == this; }

// --- coordinates

Point Base::CanvasPosToLocal(const Point& point) const {
    Point local = point;
    // The root's own position is left out. For a button at (10, 20) in a window at (100, 50), the
    // canvas point (115, 75) becomes (5, 5).
    for (const Base* b = this; b && b->m_Parent; b = b->m_Parent) {
        local.x -= b->X();
        local.y -= b->Y();
    }
    return local;
}

Point Base::LocalPosToCanvas(const Point& point) const {
    Point canvas = point;
    for (const Base* b = this; b && b->m_Parent; b = b->m_Parent) {
        canvas.x += b->X();
        canvas.y += b->Y();
    }
    return canvas;
}

Base* Base::GetControlAt(int x, int y, bool onlyIfMouseEnabled) {
    // A hidden or disabled control takes its whole subtree out of the search. One that merely
    // refuses mouse input is passed over at the end, after its children had their chance.
    if (Hidden() || m_bDisabled) return nullptr;
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return nullptr;
    for (auto it = Children.rbegin(); it != Children.rend(); ++it) {
        Base* child = *it;
        if (Base* found = child->GetControlAt(x - child->X(), y - child->Y(), onlyIfMouseEnabled)) return found;
    }
    if (onlyIfMouseEnabled && !m_bMouseInputEnabled) return nullptr;
    return this;
}

// --- menus

bool Base::IsMenuComponent() { return m_Parent && m_Parent->IsMenuComponent(); }

void Base::CloseMenus() {
    const std::vector<Base*> children(Children.begin(), Children.end());
    for (Base* child : children) {
        if (IsChild(child)) child->CloseMenus();
    }
}

// --- accelerators

void Base::AddAccelerator(const std::string& accelerator) {
    acceleratorCaller(accelerator).Add(this, &Base::onAcceleratorHook);
}

// One text has one caller, so registering it twice makes both callbacks run on a single key press.
// The caller lives on the heap, which keeps the returned reference good when the vector grows.
Event::Caller& Base::acceleratorCaller(const std::string& accelerator) {
    Log::Message("Added keyboard shortcut <" + accelerator + "> to element '" + m_Name + "'");
    for (Accelerator& a : m_Accelerators) {
        if (a.text == accelerator) return *a.caller;
    }
    m_Accelerators.push_back({accelerator, std::make_unique<Event::Caller>()});
    return *m_Accelerators.back().caller;
}

void Base::onAcceleratorHook(Base*) { AcceleratePressed(); }

bool Base::HandleAccelerator(const std::string& accelerator) {
    for (Accelerator& a : m_Accelerators) {
        // Texts are compared exactly: "Ctrl+F" does not find a shortcut registered as "Ctrl + f".
        if (a.text != accelerator) continue;
        a.caller->Call(this);
        return true;
    }
    return false;
}

std::vector<std::string> Base::GetAccelerators() const {
    std::vector<std::string> texts;
    for (const Accelerator& a : m_Accelerators) texts.push_back(a.text);
    return texts;
}

// --- delayed deletion

void Base::DelayedDelete() {
    // The mark is set before anything else runs, so a handler that asks for the deletion again
    // returns here and onDelete fires once.
    if (m_bPendingDelete) return;
    m_bPendingDelete = true;
    if (m_PopupHolder) DetachPopup(this);
    releaseCanvasState();
    const std::vector<Base*> popups = m_AttachedPopups;
    for (Base* popup : popups) popup->SetHidden(true);
    if (m_Parent) m_Parent->Invalidate();
    // A control outside a canvas is queued nowhere yet; SetParent queues it when it brings the
    // control under one.
    if (Canvas* canvas = GetCanvas(); canvas && canvas != this) canvas->addDelayedDelete(this);
    // Comes last, so the handlers find the control already hidden, without focus and queued.
    onDelete.Call(this);
}

// --- attached pop-ups

Base* Base::topLevelBelowCanvas() {
    Base* b = this;
    while (b->m_Parent && !b->m_Parent->m_bIsCanvas) b = b->m_Parent;
    return b;
}

void Base::AttachPopup(Base* popup) {
    if (!popup) return;
    DetachPopup(popup);
    // The holder is settled at this moment and is not looked up again if this control later moves
    // to another window.
    Base* holder = topLevelBelowCanvas();
    holder->m_AttachedPopups.push_back(popup);
    popup->m_PopupHolder = holder;
}

// Works from the pop-up's own holder, so it may be called on any control, not just the one that
// attached the pop-up.
void Base::DetachPopup(Base* popup) {
    if (!popup || !popup->m_PopupHolder) return;
    std::vector<Base*>& list = popup->m_PopupHolder->m_AttachedPopups;
    list.erase(std::remove(list.begin(), list.end(), popup), list.end());
    popup->m_PopupHolder = nullptr;
}

// --- drawing

void Base::DoRender(Skin::Base* skin) {
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    if (!render) return;
    const Point oldOffset = render->GetRenderOffset();
    const Rect oldClip = render->ClipRegion();
    // The offset adds to the parent's, so both the offset and the clip are put back at the end for
    // the next sibling.
    render->AddRenderOffset(m_Bounds);
    // Runs before the own clip is added and can therefore draw outside the control's bounds, as a
    // shadow would.
    RenderUnder(skin);
    render->AddClipRegion(GetRenderBounds());
    const Rect clip = render->ClipRegion();
    // When nothing of the control lies inside the parent's clip, its whole subtree is skipped,
    // though the under pass has been drawn.
    if (render->ClipRegionVisible()) {
        render->StartClip();
        Render(skin);
        for (Base* child : Children) {
            if (child->Hidden()) continue;
            child->DoRender(skin);
            // The child ended its own clip; this control's comes back.
            render->SetClipRegion(clip);
            render->StartClip();
        }
        RenderOver(skin);
        RenderFocus(skin);
        render->EndClip();
    }
    render->SetClipRegion(oldClip);
    render->SetRenderOffset(oldOffset);
}

void Base::RenderFocus(Skin::Base* skin) {
    if (!m_bTabable || !HasFocus()) return;
    skin->DrawKeyboardHighlight(this, GetRenderBounds(), 3);
}

// --- input handlers

void Base::OnMouseMoved(int, int, int, int) {}
void Base::OnMouseClickLeft(int, int, bool) {}
void Base::OnMouseClickRight(int, int, bool) {}
void Base::OnMouseDoubleClickLeft(int x, int y) { OnMouseClickLeft(x, y, true); }
void Base::OnMouseEnter() { onHoverEnter.Call(this); }
void Base::OnMouseLeave() { onHoverLeave.Call(this); }
bool Base::OnMouseWheeled(int) { return false; }

// A subclass can override one key's handler alone. Keys not listed give false, just as the default
// handlers do.
bool Base::OnKeyPress(int key, bool down) {
    switch (key) {
    case Key::Return: return OnKeyReturn(down);
    case Key::Backspace: return OnKeyBackspace(down);
    case Key::Delete: return OnKeyDelete(down);
    case Key::Left: return OnKeyLeft(down);
    case Key::Right: return OnKeyRight(down);
    case Key::Shift: return OnKeyShift(down);
    case Key::Tab: return OnKeyTab(down);
    case Key::Space: return OnKeySpace(down);
    case Key::Home: return OnKeyHome(down);
    case Key::End: return OnKeyEnd(down);
    case Key::Control: return OnKeyControl(down);
    case Key::Up: return OnKeyUp(down);
    case Key::Down: return OnKeyDown(down);
    case Key::Escape: return OnKeyEscape(down);
    case Key::Alt: return OnKeyAlt(down);
    default: return false;
    }
}

bool Base::OnKeyReturn(bool) { return false; }
bool Base::OnKeyBackspace(bool) { return false; }
bool Base::OnKeyDelete(bool) { return false; }
bool Base::OnKeyLeft(bool) { return false; }
bool Base::OnKeyRight(bool) { return false; }
bool Base::OnKeyShift(bool) { return false; }
bool Base::OnKeyTab(bool) { return false; }
bool Base::OnKeySpace(bool) { return false; }
bool Base::OnKeyHome(bool) { return false; }
bool Base::OnKeyEnd(bool) { return false; }
bool Base::OnKeyControl(bool) { return false; }
bool Base::OnKeyUp(bool) { return false; }
bool Base::OnKeyDown(bool) { return false; }
bool Base::OnKeyEscape(bool) { return false; }
bool Base::OnKeyAlt(bool) { return false; }
bool Base::OnChar(unsigned int) { return false; }

} // namespace Gwen::Controls
