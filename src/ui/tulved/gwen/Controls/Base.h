#pragma once
// The control every widget of the kit derives from: a node of the tree of
// controls under a canvas, with its bounds, docking, margin and padding,
// flags, input handlers, drawing passes and events.
//
// Children are owned: deleting a control deletes its children. A widget
// deletes itself or another one only through DelayedDelete, which fires
// onDelete at once, makes the control answer Hidden from then on and leaves
// the deletion to the canvas's next safe point, so a control may ask for its
// own deletion inside its own event. A control that is hidden, disabled or
// deleted gives up the hover, the mouse focus and the keyboard focus it or
// a control inside it holds.
//
// Positions are in the parent's coordinates, inside which the parent's
// padding is only a layout rule. Input handlers get canvas coordinates.
#include <list>
#include <memory>
#include <string>
#include <vector>
#include "ui/tulved/gwen/Events.h"
#include "ui/tulved/gwen/Structures.h"

namespace Gwen {

namespace Skin {
class Base;
}

namespace Controls {

class Canvas;

class Base : public Event::Handler {
public:
    using List = std::list<Base*>;

    explicit Base(Base* parent, const std::string& name = "");
    ~Base() override;

    // --- the tree
    virtual void SetParent(Base* parent);
    Base* GetParent() const { return m_Parent; }
    // The canvas at the root of the tree, or none for a control outside one.
    Canvas* GetCanvas();
    // The canvas's skin, or none.
    Skin::Base* GetSkin();
    const List& GetChildren() const { return Children; }
    int NumChildren() const { return static_cast<int>(Children.size()); }
    Base* GetChild(int index) const;
    void RemoveAllChildren();
    bool IsChild(const Base* child) const;
    // Whether this control is the ancestor or the control itself.
    bool IsSelfOrInside(const Base* ancestor) const;
    // The control that children added to this one go into (a window's
    // content panel); this control when it has none. Adding follows inner
    // panels down to the last one.
    Base* GetInnerPanel() { return m_InnerPanel ? m_InnerPanel : this; }

    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    // The first child with the name, searched depth first when recursive.
    Base* FindChildByName(const std::string& name, bool recursive = false);

    void SetTag(int tag) { m_Tag = tag; }
    int GetTag() const { return m_Tag; }
    // A pointer for the control's user; never owned or freed by the kit.
    void SetUserData(void* data) { m_UserData = data; }
    void* GetUserData() const { return m_UserData; }

    // --- bounds and layout
    virtual bool SetBounds(int x, int y, int w, int h);
    bool SetBounds(const Rect& bounds) { return SetBounds(bounds.x, bounds.y, bounds.w, bounds.h); }
    virtual bool SetSize(int w, int h) { return SetBounds(X(), Y(), w, h); }
    void SetPos(int x, int y) { SetBounds(x, y, Width(), Height()); }
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    // Moves the control; with restrict-to-parent it stays inside the
    // parent's padded area (its left and top edges win when it is larger).
    virtual void MoveTo(int x, int y);
    void MoveBy(int dx, int dy) { MoveTo(X() + dx, Y() + dy); }
    void SetRestrictToParent(bool restrict) { m_bRestrictToParent = restrict; }
    bool ShouldRestrictToParent() const { return m_bRestrictToParent; }

    int X() const { return m_Bounds.x; }
    int Y() const { return m_Bounds.y; }
    int Width() const { return m_Bounds.w; }
    int Height() const { return m_Bounds.h; }
    int Right() const { return m_Bounds.x + m_Bounds.w; }
    int Bottom() const { return m_Bounds.y + m_Bounds.h; }
    const Rect& GetBounds() const { return m_Bounds; }
    // The control's own area in its own coordinates: (0, 0, w, h).
    Rect GetRenderBounds() const { return Rect(0, 0, m_Bounds.w, m_Bounds.h); }
    // The own area less the padding.
    Rect GetInnerBounds() const;

    void SetMargin(const Margin& margin);
    const Margin& GetMargin() const { return m_Margin; }
    void SetPadding(const Padding& padding);
    const Padding& GetPadding() const { return m_Padding; }

    virtual void Dock(int dock);
    int GetDock() const { return m_iDock; }

    // Asks for the control's own layout step at the next layout pass.
    void Invalidate() { m_bNeedsLayout = true; }
    bool NeedsLayout() const { return m_bNeedsLayout; }
    // Sizes the control so that its visible children and its padding fit.
    bool SizeToChildren(bool width = true, bool height = true);
    Point ChildrenSize() const;
    virtual bool SizeToContents() { return false; }
    // One layout pass over this control and its visible subtree: the own
    // layout step when invalidated, docking of the children, the children's
    // passes, then onLayoutDone.
    virtual void RecurseLayout(Skin::Base* skin);

    // --- visibility and state
    virtual void SetHidden(bool hidden);
    void Show() { SetHidden(false); }
    void Hide() { SetHidden(true); }
    // Hidden, or waiting for its delayed deletion.
    bool Hidden() const { return m_bHidden || m_bPendingDelete; }
    // Neither the control nor any control above it is hidden.
    bool Visible() const;
    virtual void SetDisabled(bool disabled);
    bool IsDisabled() const { return m_bDisabled; }

    void SetKeyboardInputEnabled(bool enabled) { m_bKeyboardInputEnabled = enabled; }
    bool GetKeyboardInputEnabled() const { return m_bKeyboardInputEnabled; }
    void SetMouseInputEnabled(bool enabled) { m_bMouseInputEnabled = enabled; }
    bool GetMouseInputEnabled() const { return m_bMouseInputEnabled; }
    void SetTabable(bool tabable) { m_bTabable = tabable; }
    bool IsTabable() const { return m_bTabable; }
    void SetDrawBackground(bool draw) { m_bDrawBackground = draw; }
    bool ShouldDrawBackground() const { return m_bDrawBackground; }

    // A tool tip set after an accelerator was added names the first one:
    // "Text (Ctrl + f)".
    virtual void SetToolTip(const std::string& text);
    const std::string& GetToolTip() const { return m_ToolTip; }

    // --- focus and hover
    virtual void Focus();
    virtual void Blur();
    // Virtual so that a compound control can answer for the part that
    // takes the focus and the pointer (a property editor for its text box).
    virtual bool HasFocus();
    virtual bool IsHovered();
    // The mouse focus keeps the pointer's moves and the button's release
    // going to this control until released.
    void SetMouseFocus();
    void ReleaseMouseFocus();

    // --- order among siblings
    virtual void BringToFront();
    virtual void Touch();
    virtual void OnChildTouched(Base* child);
    // Drawn last among its siblings.
    virtual bool IsOnTop();

    // --- coordinates
    Point CanvasPosToLocal(const Point& point) const;
    Point LocalPosToCanvas(const Point& point = Point(0, 0)) const;
    // The topmost visible, enabled control under the point (in this
    // control's own coordinates) that takes mouse input.
    virtual Base* GetControlAt(int x, int y, bool onlyIfMouseEnabled = true);

    // --- menus
    virtual bool IsMenuComponent();
    virtual void CloseMenus();

    // --- accelerators
    // Registers a keyboard shortcut ("Ctrl + f") that runs the control's
    // accelerator hook (a button presses itself).
    void AddAccelerator(const std::string& accelerator);
    // Registers one that runs a member callback of the handler (this
    // control when none is given).
    template <typename T>
    void AddAccelerator(const std::string& accelerator, void (T::*function)(Base*), T* handler) {
        acceleratorCaller(accelerator).Add(handler, function);
    }
    template <typename T>
    void AddAccelerator(const std::string& accelerator, void (T::*function)(Base*)) {
        acceleratorCaller(accelerator).Add(static_cast<T*>(this), function);
    }
    // Runs the accelerator's callbacks when this control registered it. A
    // control may take a shortcut as its own key while it has the keyboard
    // focus (a text box copies and pastes).
    virtual bool HandleAccelerator(const std::string& accelerator);
    // The registered shortcuts in registration order.
    std::vector<std::string> GetAccelerators() const;

    // --- delayed deletion
    void DelayedDelete();
    bool IsPendingDelete() const { return m_bPendingDelete; }

    // --- attached pop-ups
    // Registers the pop-up with this control's top-level control below the
    // canvas; hiding that control hides the pop-up too.
    void AttachPopup(Base* popup);
    void DetachPopup(Base* popup);
    Base* GetPopupHolder() const { return m_PopupHolder; }
    const std::vector<Base*>& GetAttachedPopups() const { return m_AttachedPopups; }

    // --- drawing
    // Draws the control and its visible children: the under pass with the
    // parent's clip, then between StartClip and EndClip with the control's
    // own clip (its bounds cut by the parent's) the control, its children,
    // the over pass and the focus highlight.
    virtual void DoRender(Skin::Base* skin);
    virtual void Render(Skin::Base* skin) { (void)skin; }
    virtual void RenderUnder(Skin::Base* skin) { (void)skin; }
    virtual void RenderOver(Skin::Base* skin) { (void)skin; }
    // The skin's keyboard highlight on the focused tab stop.
    virtual void RenderFocus(Skin::Base* skin);

    // --- input handlers; the canvas calls them with canvas coordinates
    virtual void OnMouseMoved(int x, int y, int deltaX, int deltaY);
    virtual void OnMouseClickLeft(int x, int y, bool down);
    virtual void OnMouseClickRight(int x, int y, bool down);
    // By default a further press.
    virtual void OnMouseDoubleClickLeft(int x, int y);
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual bool OnMouseWheeled(int delta);
    // Dispatches a kit key to its handler below.
    virtual bool OnKeyPress(int key, bool down);
    virtual bool OnKeyReturn(bool down);
    virtual bool OnKeyBackspace(bool down);
    virtual bool OnKeyDelete(bool down);
    virtual bool OnKeyLeft(bool down);
    virtual bool OnKeyRight(bool down);
    virtual bool OnKeyShift(bool down);
    virtual bool OnKeyTab(bool down);
    virtual bool OnKeySpace(bool down);
    virtual bool OnKeyHome(bool down);
    virtual bool OnKeyEnd(bool down);
    virtual bool OnKeyControl(bool down);
    virtual bool OnKeyUp(bool down);
    virtual bool OnKeyDown(bool down);
    virtual bool OnKeyEscape(bool down);
    virtual bool OnKeyAlt(bool down);
    // A typed character (a code point); true when taken.
    virtual bool OnChar(unsigned int character);
    virtual void OnKeyboardFocus() {}
    virtual void OnLostKeyboardFocus() {}
    // What an accelerator registered without a callback does.
    virtual void AcceleratePressed() {}

    Event::Caller onHoverEnter;
    Event::Caller onHoverLeave;
    // Fired by DelayedDelete, once.
    Event::Caller onDelete;
    // Fired at the end of each layout pass of the control.
    Event::Caller onLayoutDone;

protected:
    // The control's own layout step, run in a layout pass after Invalidate.
    virtual void Layout(Skin::Base* skin) { (void)skin; }
    // Run after the children's layout passes.
    virtual void PostLayout(Skin::Base* skin) { (void)skin; }
    virtual void OnBoundsChanged(Rect oldBounds);
    virtual void OnChildBoundsChanged(Rect oldChildBounds, Base* child);
    // Docks the visible children inside the padded area.
    void layoutDockedChildren();

    List Children;
    Base* m_InnerPanel = nullptr;

    // Set only by the canvas for itself: the root that GetCanvas finds.
    bool m_bIsCanvas = false;

private:
    friend class Canvas;
    void addChild(Base* child);
    void removeChild(Base* child);
    // Gives up hover and focus held in this subtree.
    void releaseCanvasState();
    Event::Caller& acceleratorCaller(const std::string& accelerator);
    void onAcceleratorHook(Base* control);
    Base* topLevelBelowCanvas();

    Base* m_Parent = nullptr;
    std::string m_Name;
    std::string m_ToolTip;
    int m_Tag = 0;
    void* m_UserData = nullptr;

    Rect m_Bounds = Rect(0, 0, 10, 10);
    Margin m_Margin;
    Padding m_Padding;
    int m_iDock = Pos::None;

    bool m_bHidden = false;
    bool m_bDisabled = false;
    bool m_bPendingDelete = false;
    bool m_bNeedsLayout = true;
    bool m_bRestrictToParent = false;
    bool m_bKeyboardInputEnabled = false;
    bool m_bMouseInputEnabled = true;
    bool m_bTabable = false;
    bool m_bDrawBackground = true;

    struct Accelerator {
        std::string text;
        std::unique_ptr<Event::Caller> caller;
    };
    std::vector<Accelerator> m_Accelerators;

    std::vector<Base*> m_AttachedPopups;
    Base* m_PopupHolder = nullptr;
};

} // namespace Controls
} // namespace Gwen
