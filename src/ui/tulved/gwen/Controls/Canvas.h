#pragma once
// The root of a tree of controls: it owns the controls placed on it, turns
// the window's pointer, keys and text into the right control's handlers,
// keeps the hovered control, the mouse focus (from a press to its release)
// and the keyboard focus, matches keyboard shortcuts, runs the delayed
// deletions at its safe point and draws the tree through its skin.
//
// Per frame the owner calls RenderCanvas: the delayed deletions, one layout
// pass, then the renderer's Begin, the visible tree, the tool tip of the
// hovered control, and End.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "ui/tulved/gwen/Controls/Base.h"
#include "ui/tulved/gwen/InputKeys.h"

namespace Gwen::Controls {

class Label;

class Canvas : public Base {
public:
    // Seconds on any steady scale; double clicks are timed on it.
    using Clock = std::function<double()>;
    // A second press of the same button on the same control within this
    // many seconds is a double click.
    static constexpr double doubleClickSeconds = 0.5;

    explicit Canvas(Skin::Base* skin);
    ~Canvas() override;

    void SetSkin(Skin::Base* skin) { m_Skin = skin; }
    // Pointer positions are divided by the scale, drawing multiplied by it.
    void SetScale(float scale);
    float Scale() const { return m_Scale; }
    void SetBackgroundColor(Color color) { m_BackgroundColor = color; }
    void SetClock(Clock clock);

    void RenderCanvas();
    // One layout pass now, as RenderCanvas runs it before drawing.
    void LayoutNow();
    // Deletes the controls that asked for it; the canvas's safe point.
    void ProcessDelayedDeletes();

    // The input calls return whether a control (other than the canvas
    // itself) took the input.
    bool InputMouseMoved(int x, int y, int deltaX, int deltaY);
    bool InputMouseButton(int button, bool down);
    bool InputKey(int key, bool down);
    bool InputCharacter(unsigned int character);
    bool InputMouseWheel(int value);

    bool IsKeyDown(int key) const;
    bool IsControlDown() const { return IsKeyDown(Key::Control); }
    bool IsShiftDown() const { return IsKeyDown(Key::Shift); }
    bool IsAltDown() const { return IsKeyDown(Key::Alt); }
    Point GetMousePosition() const { return m_MousePos; }

    Base* GetHoveredControl() const { return m_Hovered; }
    Base* GetMouseFocus() const { return m_MouseFocus; }
    Base* GetKeyboardFocus() const { return m_KeyboardFocus; }

    // One line per visible named control, depth first:
    // "<name> <x> <y> <w> <h>" in canvas pixels, then for a label (buttons
    // and text boxes are labels) a blank and its text. Name and text are
    // escaped (backslash, control characters; blanks too in the name) so a
    // line stays one line and the name one word.
    std::string describeVisible();

    // Closing menus ends at the canvas: it has nothing to close itself.
    void CloseMenus() override {}
    void Render(Skin::Base* skin) override;

private:
    friend class Base;
    void setKeyboardFocus(Base* control);
    void setMouseFocus(Base* control, int button);
    // A control that is hidden, disabled, deleted or moved away gives up
    // what it or a control inside it holds; the handlers hear of it.
    void releaseSubtree(Base* root);
    // A control being destroyed: every pointer to it goes, silently.
    void forgetControl(Base* control);
    void addDelayedDelete(Base* control);
    void updateHover();
    void focusFromPress(Base* target);
    bool offerAccelerator(Base* control, const std::string& accelerator);
    void renderToolTip(Skin::Base* skin);
    double now() const;

    Skin::Base* m_Skin;
    float m_Scale = 1.0f;
    Color m_BackgroundColor = Color(255, 255, 255, 255);
    Clock m_Clock;

    Point m_MousePos;
    bool m_KeyDown[Key::Count] = {};
    Base* m_Hovered = nullptr;
    Base* m_MouseFocus = nullptr;
    int m_MouseFocusButton = -1;
    Base* m_KeyboardFocus = nullptr;
    Base* m_LastPressed = nullptr;
    double m_LastPressTime = 0.0;

    std::vector<Base*> m_DelayedDeletes;
    std::unique_ptr<Label> m_ToolTip;
};

} // namespace Gwen::Controls
