/*
 * Passes the platform's input signals on to the GUI canvas, translating mouse coordinates and key
 * codes on the way. Between connect and disconnect the signals call the handlers directly, and
 * these use the canvas without a check, so it must exist for that whole time. Mouse moves share
 * the last position, from which the deltas are worked out.
 */
#include "ui/tulved/window/GwenInput.h"

#include "platform/InputSignal.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/InputKeys.h"

namespace TUL {
namespace {

bool gwenInputIsModifier(u32 key) {
    // These are the codes that kitKey maps to Alt, Control and Shift, plus 0, for which only the
    // flags tell what was pressed.
    return key == 0 || (key >= 297 && key <= 302);
}

} // namespace

// The signals outlive this object, so it has to be taken off them before it goes.
GwenInput::~GwenInput() { disconnect(); }

void GwenInput::connect() {
    InputSignals::onMouseMoved.connect(this, &GwenInput::onMouseMoved);
    InputSignals::onMousePressed.connect(this, &GwenInput::onMouseDown);
    InputSignals::onMouseDoubleClicked.connect(this, &GwenInput::onDoubleClick);
    InputSignals::onMouseReleased.connect(this, &GwenInput::onMouseUp);
    InputSignals::onMouseWheel.connect(this, &GwenInput::onMouseWheel);
    InputSignals::onTextEntered.connect(this, &GwenInput::onTextEntered);
    InputSignals::onWindowResized.connect(this, &GwenInput::onResized);
    InputSignals::onFocusLost.connect(this, &GwenInput::onFocusLost);
    InputSignals::onKeyPressed.connect(this, &GwenInput::onKeyDown);
    InputSignals::onKeyReleased.connect(this, &GwenInput::onKeyUp);
}

// Must mirror connect: a signal added there and left out here would keep calling a destroyed
// object.
void GwenInput::disconnect() {
    InputSignals::onMouseMoved.disconnect(this);
    InputSignals::onMousePressed.disconnect(this);
    InputSignals::onMouseDoubleClicked.disconnect(this);
    InputSignals::onMouseReleased.disconnect(this);
    InputSignals::onMouseWheel.disconnect(this);
    InputSignals::onTextEntered.disconnect(this);
    InputSignals::onWindowResized.disconnect(this);
    InputSignals::onFocusLost.disconnect(this);
    InputSignals::onKeyPressed.disconnect(this);
    InputSignals::onKeyReleased.disconnect(this);
}

void GwenInput::onMouseMoved(i32 x, i32 y) {
    // The signal counts y from the opposite edge to the canvas: with a height of 600, y = 10
    // becomes 590. The deltas are taken after the flip, so they follow the canvas's direction.
    const i32 fromTop = canvas->Height() - y;
    const i32 deltaX = x - lastX;
    const i32 deltaY = fromTop - lastY;
    lastX = x;
    lastY = fromTop;
    canvas->InputMouseMoved(x, fromTop, deltaX, deltaY);
}

void GwenInput::onMouseDown(i32 x, i32 y, u32 button) {
    // The move goes first so that the press lands on the control under the pointer, even if no
    // move was reported since the last position.
    onMouseMoved(x, y);
    canvas->InputMouseButton(static_cast<int>(button), true);
}

// Passed on as an ordinary press, without moving the pointer first.
void GwenInput::onDoubleClick(i32, i32, u32 button) { canvas->InputMouseButton(static_cast<int>(button), true); }

void GwenInput::onMouseUp(i32, i32, u32 button) { canvas->InputMouseButton(static_cast<int>(button), false); }

void GwenInput::onMouseWheel(i32 value) { canvas->InputMouseWheel(value); }

void GwenInput::onTextEntered(u32 character) { canvas->InputCharacter(character); }

void GwenInput::onResized(u32 width, u32 height) {
    canvas->SetSize(static_cast<int>(width), static_cast<int>(height));
}

void GwenInput::onFocusLost() {
    // A modifier released while another window has the focus may not be reported here, so all
    // three are let go now to keep them from sticking.
    canvas->InputKey(Gwen::Key::Alt, false);
    canvas->InputKey(Gwen::Key::Control, false);
    canvas->InputKey(Gwen::Key::Shift, false);
}

void GwenInput::onKeyDown(u32 code, bool alt, bool control, bool shift) { key(code, alt, control, shift, true); }

void GwenInput::onKeyUp(u32 code, bool alt, bool control, bool shift) { key(code, alt, control, shift, false); }

int GwenInput::kitKey(u32 key) {
    switch (key) {
    case 8: return Gwen::Key::Backspace;
    case 9: return Gwen::Key::Tab;
    case 13: return Gwen::Key::Return;
    case 27: return Gwen::Key::Escape;
    case 32: return Gwen::Key::Space;
    case 127: return Gwen::Key::Delete;
    case 273: return Gwen::Key::Up;
    case 274: return Gwen::Key::Down;
    case 275: return Gwen::Key::Right;
    case 276: return Gwen::Key::Left;
    case 278: return Gwen::Key::Home;
    case 279: return Gwen::Key::End;
    case 297:
    case 300: return Gwen::Key::Alt;
    case 298:
    case 301: return Gwen::Key::Control;
    case 299:
    case 302: return Gwen::Key::Shift;
    // Letters, digits and other unlisted codes become Invalid, and key still hands that to the
    // canvas.
    default: return Gwen::Key::Invalid;
    }
}

void GwenInput::key(u32 code, bool alt, bool control, bool shift, bool pressed) {
    if (gwenInputIsModifier(code)) {
        // A modifier's own event carries its flag: the held modifiers are
        // passed on in a fixed order.
        if (alt) canvas->InputKey(Gwen::Key::Alt, pressed);
        if (control) canvas->InputKey(Gwen::Key::Control, pressed);
        if (shift) canvas->InputKey(Gwen::Key::Shift, pressed);
        return;
    }
    canvas->InputKey(kitKey(code), pressed);
    // The window types no text for Control with a letter or digit, so the
    // canvas's shortcuts ("Ctrl + f") get the character from here.
    const bool digit = code >= 48 && code <= 57;
    const bool letter = code >= 97 && code <= 122;
    // Only the press types, or the release would enter the character twice. Control with f is code
    // 102, inside 97 to 122, so the canvas gets character 102.
    if (pressed && control && (digit || letter)) canvas->InputCharacter(code);
}

} // namespace TUL
