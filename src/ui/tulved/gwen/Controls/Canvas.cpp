/*
 * Routes window input into a tree of controls and draws that tree. Pointer moves refresh the
 * hovered control; a press gives it the keyboard and mouse focus, and the matching release goes
 * back to the holder of the mouse focus. Keys and typed text follow the keyboard focus, while
 * characters with Control held become shortcut strings offered through the tree. The raw pointers
 * to controls kept here must be dropped before a control dies, which releaseSubtree and
 * forgetControl do; queued deletions run at the start of a frame.
 */
#include "ui/tulved/gwen/Controls/Canvas.h"

#include <algorithm>
#include <chrono>
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/Modal.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

namespace {

// The tool tip of the hovered control, drawn by the canvas over the tree;
// it belongs to no tree.
class CanvasToolTipLabel : public Label {
public:
    CanvasToolTipLabel() : Label(nullptr) { SetTextPadding(Padding(2, 2, 4, 4)); }
    void Render(Skin::Base* skin) override {
        skin->DrawToolTip(this);
        Label::Render(skin);
    }
};

double canvasSteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void appendEscaped(std::string& out, const std::string& text, bool escapeBlanks) {
    static const char digits[] = "0123456789abcdef";
    // Read as unsigned, since a negative char from a UTF-8 byte would pass the test below 32 and
    // index digits out of range.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 32 || c == 127 || (escapeBlanks && c == ' ')) {
            // Two hex digits, high half first: a blank in a name, code 32, becomes \x20.
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

// A button named ok at 10, 20 gives "ok 10 20 100 20 Save". A hidden control ends its whole
// branch; an unnamed one writes no line, but its children are still visited.
void describeInto(Base* control, std::string& out) {
    if (control->Hidden()) return;
    if (!control->GetName().empty()) {
        const Point p = control->LocalPosToCanvas();
        appendEscaped(out, control->GetName(), true);
        out += ' ' + std::to_string(p.x) + ' ' + std::to_string(p.y) + ' ' + std::to_string(control->Width()) +
               ' ' + std::to_string(control->Height());
        if (auto* label = dynamic_cast<Label*>(control)) {
            out += ' ';
            appendEscaped(out, label->GetText(), false);
        }
        out += '\n';
    }
    for (Base* child : control->GetChildren()) describeInto(child, out);
}

// A character as 8-bit text: one byte below 128, else its UTF-8 bytes.
std::string characterText(unsigned int c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // Six low bits go into the second byte, the rest into the first: 0xE9 gives 0xC3 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

} // namespace

Canvas::Canvas(Skin::Base* skin) : Base(nullptr), m_Skin(skin), m_ToolTip(std::make_unique<CanvasToolTipLabel>()) {
    m_bIsCanvas = true;
    // With keyboard input off, the search in focusFromPress finds no taker on the canvas itself,
    // so a press on bare background clears the keyboard focus.
    SetKeyboardInputEnabled(false);
    SetMouseInputEnabled(true);
}

Canvas::~Canvas() {
    // The children go first, while the delete list and the focus pointers still exist, because
    // their destructors strike them from that list.
    RemoveAllChildren();
    m_DelayedDeletes.clear();
    m_Hovered = m_MouseFocus = m_KeyboardFocus = m_LastPressed = nullptr;
    m_ToolTip.reset();
    m_bIsCanvas = false;
}

void Canvas::SetScale(float scale) {
    // Zero and negative scales are ignored and the old one stays: pointer positions are divided by
    // it.
    if (scale > 0.0f) m_Scale = scale;
}

void Canvas::SetClock(Clock clock) { m_Clock = std::move(clock); }

double Canvas::now() const { return m_Clock ? m_Clock() : canvasSteadySeconds(); }

bool Canvas::IsKeyDown(int key) const { return key > 0 && key < Key::Count && m_KeyDown[key]; }

// --- frame

void Canvas::RenderCanvas() {
    // Runs ahead of the early returns, so a hidden canvas still frees its queued controls.
    ProcessDelayedDeletes();
    if (Hidden() || !m_Skin) return;
    Renderer::Base* render = m_Skin->GetRender();
    if (!render) return;
    render->SetScale(m_Scale);
    LayoutNow();
    render->Begin();
    render->SetRenderOffset(Point(0, 0));
    render->SetClipRegion(GetBounds());
    DoRender(m_Skin);
    renderToolTip(m_Skin);
    render->End();
}

void Canvas::LayoutNow() { RecurseLayout(m_Skin); }

void Canvas::ProcessDelayedDeletes() {
    // A deleted control takes its pending children with it; their
    // destructors strike them from the list.
    while (!m_DelayedDeletes.empty()) {
        Base* control = m_DelayedDeletes.front();
        // Taken off the list before the delete, so the loop advances whatever the destructor does.
        // The front is read afresh on each turn because a destructor may shorten the list.
        m_DelayedDeletes.erase(m_DelayedDeletes.begin());
        delete control;
    }
}

void Canvas::Render(Skin::Base* skin) {
    if (!ShouldDrawBackground()) return;
    Renderer::Base* render = skin->GetRender();
    render->SetDrawColor(m_BackgroundColor);
    render->DrawFilledRect(GetRenderBounds());
}

void Canvas::renderToolTip(Skin::Base* skin) {
    // No tip while a control holds the mouse focus, so it disappears during a press or drag.
    if (!m_Hovered || m_Hovered == this || m_MouseFocus || m_Hovered->GetToolTip().empty()) return;
    Label* tip = m_ToolTip.get();
    tip->SetText(m_Hovered->GetToolTip(), false);
    Point size = skin->GetRender()->MeasureText(skin->GetDefaultFont(), tip->GetText());
    const Padding& pad = tip->GetTextPadding();
    size.x += pad.left + pad.right;
    size.y += pad.top + pad.bottom;
    // Above the pointer when there is room, else below it; inside the
    // canvas sideways.
    int x = std::max(0, std::min(m_MousePos.x - size.x / 2, Width() - size.x));
    // With a tip 18 high and the pointer at y 100 the tip sits at 72; with the pointer at 15 it
    // would be at -13, so it moves to 35.
    int y = m_MousePos.y - size.y - 10;
    if (y < 0) y = m_MousePos.y + 20;
    tip->SetBounds(x, y, size.x, size.y);
    Renderer::Base* render = skin->GetRender();
    // The tip's bounds are in canvas coordinates, so offset and clip are set for the whole canvas
    // again before it is drawn.
    render->SetRenderOffset(Point(0, 0));
    render->SetClipRegion(GetBounds());
    tip->DoRender(skin);
}

// --- focus and hover bookkeeping

void Canvas::setKeyboardFocus(Base* control) {
    if (control == m_KeyboardFocus) return;
    Base* old = m_KeyboardFocus;
    // Cleared before the handler runs, so the old control no longer counts as focused there. The
    // new control is tested only afterwards, as the handler may have hidden or disabled it; if it
    // is refused, nobody has the focus.
    m_KeyboardFocus = nullptr;
    if (old) old->OnLostKeyboardFocus();
    if (control && (control->GetCanvas() != this || !control->Visible() || control->IsDisabled())) return;
    m_KeyboardFocus = control;
    if (control) control->OnKeyboardFocus();
}

void Canvas::setMouseFocus(Base* control, int button) {
    m_MouseFocus = control;
    m_MouseFocusButton = control ? button : -1;
}

void Canvas::releaseSubtree(Base* root) {
    if (m_MouseFocus && m_MouseFocus->IsSelfOrInside(root)) setMouseFocus(nullptr, -1);
    if (m_LastPressed && m_LastPressed->IsSelfOrInside(root)) m_LastPressed = nullptr;
    // The pointer is cleared before the handler is called, so a nested release finds nothing left
    // to do and the handler runs once. The keyboard focus below works the same way.
    if (m_Hovered && m_Hovered->IsSelfOrInside(root)) {
        Base* hovered = m_Hovered;
        m_Hovered = nullptr;
        hovered->OnMouseLeave();
    }
    if (m_KeyboardFocus && m_KeyboardFocus->IsSelfOrInside(root)) {
        Base* focus = m_KeyboardFocus;
        m_KeyboardFocus = nullptr;
        focus->OnLostKeyboardFocus();
    }
}

void Canvas::forgetControl(Base* control) {
    if (m_Hovered == control) m_Hovered = nullptr;
    if (m_MouseFocus == control) setMouseFocus(nullptr, -1);
    if (m_KeyboardFocus == control) m_KeyboardFocus = nullptr;
    if (m_LastPressed == control) m_LastPressed = nullptr;
    // A control destroyed directly while queued would otherwise be deleted a second time by
    // ProcessDelayedDeletes.
    std::erase(m_DelayedDeletes, control);
}

void Canvas::addDelayedDelete(Base* control) {
    // Asking twice queues once; a second entry would mean a second delete.
    if (std::find(m_DelayedDeletes.begin(), m_DelayedDeletes.end(), control) == m_DelayedDeletes.end()) {
        m_DelayedDeletes.push_back(control);
    }
}

void Canvas::updateHover() {
    Base* now = GetControlAt(m_MousePos.x - X(), m_MousePos.y - Y());
    if (now == m_Hovered) return;
    Base* old = m_Hovered;
    // Stored before either handler runs, so both see the new hovered control.
    m_Hovered = now;
    if (old) old->OnMouseLeave();
    // The old control's handler may have hidden the new one.
    if (now && m_Hovered == now) now->OnMouseEnter();
}

// Climbs from the pressed control to the nearest one that is enabled and accepts keyboard input.
// The exception for a focus already held inside the taker covers its direct children only.
void Canvas::focusFromPress(Base* target) {
    Base* taker = target;
    while (taker && !(taker->GetKeyboardInputEnabled() && !taker->IsDisabled())) taker = taker->GetParent();
    if (!taker) {
        setKeyboardFocus(nullptr);
        return;
    }
    // A control inside a focus taker that holds the focus keeps it.
    if (m_KeyboardFocus && m_KeyboardFocus->GetParent() == taker) return;
    taker->Focus();
}

// --- input

bool Canvas::InputMouseMoved(int x, int y, int deltaX, int deltaY) {
    if (Hidden() || IsDisabled()) return false;
    // Window pixels become canvas pixels, truncated toward zero: x 301 at scale 2 gives 150.
    m_MousePos = Point(static_cast<int>(static_cast<float>(x) / m_Scale),
                       static_cast<int>(static_cast<float>(y) / m_Scale));
    updateHover();
    // The holder of the mouse focus gets the moves even when the pointer has left it, which keeps
    // a drag going.
    Base* target = m_MouseFocus ? m_MouseFocus : m_Hovered;
    if (!target) return false;
    target->OnMouseMoved(m_MousePos.x, m_MousePos.y, static_cast<int>(static_cast<float>(deltaX) / m_Scale),
                         static_cast<int>(static_cast<float>(deltaY) / m_Scale));
    return target != this;
}

bool Canvas::InputMouseButton(int button, bool down) {
    if (Hidden() || IsDisabled()) return false;
    const int x = m_MousePos.x, y = m_MousePos.y;
    if (!down) {
        // Only the button that took the mouse focus releases on its holder; another button's
        // release goes to the hovered control.
        Base* target = m_MouseFocus && m_MouseFocusButton == button ? m_MouseFocus : m_Hovered;
        if (!target) return false;
        if (button == MouseButton::Left) {
            target->OnMouseClickLeft(x, y, false);
        } else if (button == MouseButton::Right) {
            target->OnMouseClickRight(x, y, false);
        }
        // Checked again because the handler may have released the focus or passed it on.
        if (m_MouseFocus == target && m_MouseFocusButton == button) setMouseFocus(nullptr, -1);
        return target != this;
    }

    // The tree may have changed since the last move, so the hovered control is found anew before
    // the press is aimed.
    updateHover();
    Base* target = m_Hovered;
    if (!target) return false;
    const bool taken = target != this;
    // A modal layer swallows the press: nothing behind it is reached and
    // the focus stays where it is.
    if (!dynamic_cast<ControlsInternal::Modal*>(target)) {
        focusFromPress(target);
        // A focus handler may have hidden the control pressed.
        if (m_Hovered != target) return taken;
        target->Touch();
    }
    // Set before the handlers, so a handler that hides the control can still have the focus taken
    // away. Buttons with no handler below get it too.
    setMouseFocus(target, button);
    if (button == MouseButton::Left) {
        const double t = now();
        // Presses at 10.0 and 10.4 seconds make a double click, and the second one calls only the
        // double click handler; a press at 10.6 is then a plain one.
        if (m_LastPressed == target && t - m_LastPressTime <= doubleClickSeconds) {
            // A third press starts over.
            m_LastPressed = nullptr;
            target->OnMouseDoubleClickLeft(x, y);
        } else {
            m_LastPressed = target;
            m_LastPressTime = t;
            target->OnMouseClickLeft(x, y, true);
        }
    } else if (button == MouseButton::Right) {
        // A right press in between breaks up a pair of left presses.
        m_LastPressed = nullptr;
        target->OnMouseClickRight(x, y, true);
    }
    return taken;
}

bool Canvas::InputKey(int key, bool down) {
    if (key <= Key::Invalid || key >= Key::Count || Hidden()) return false;
    // Recorded before the focus is looked at, so Control, Shift and Alt are tracked even when no
    // control takes keys.
    m_KeyDown[key] = down;
    Base* focus = m_KeyboardFocus;
    if (!focus || !focus->Visible() || focus->IsDisabled()) return false;
    return focus->OnKeyPress(key, down);
}

// Depth first, a parent before its children, stopping at the first taker. A hidden or disabled
// control shuts out everything inside it.
bool Canvas::offerAccelerator(Base* control, const std::string& accelerator) {
    if (control->Hidden() || control->IsDisabled()) return false;
    if (control->HandleAccelerator(accelerator)) return true;
    for (Base* child : control->GetChildren()) {
        if (offerAccelerator(child, accelerator)) return true;
    }
    return false;
}

bool Canvas::InputCharacter(unsigned int character) {
    if (Hidden() || IsDisabled()) return false;
    Base* focus = m_KeyboardFocus;
    const bool focusTakes = focus && focus->Visible() && !focus->IsDisabled();
    // With Control held (and not Alt, which with it types characters on
    // some keyboards) a character is a shortcut, never typed text. The
    // focused control is offered it first, then the tree.
    if (IsControlDown() && !IsAltDown()) {
        // Builds strings such as "Ctrl + Shift + S", which a registered accelerator has to match.
        // The character keeps the case it arrived in.
        std::string accelerator = "Ctrl + ";
        if (IsShiftDown()) accelerator += "Shift + ";
        accelerator += characterText(character);
        if (focusTakes && focus->HandleAccelerator(accelerator)) return true;
        return offerAccelerator(this, accelerator);
    }
    // Control codes such as 8 and 13 are not passed on as text.
    if (character < 32 || character == 127 || !focusTakes) return false;
    return focus->OnChar(character);
}

// The wheel follows the hovered control, not the mouse focus.
bool Canvas::InputMouseWheel(int value) {
    if (Hidden() || IsDisabled()) return false;
    // The hovered control first, then the controls it sits in.
    for (Base* b = m_Hovered; b && b != this; b = b->GetParent()) {
        if (b->OnMouseWheeled(value)) return true;
    }
    return false;
}

std::string Canvas::describeVisible() {
    std::string out;
    describeInto(this, out);
    return out;
}

} // namespace Gwen::Controls
