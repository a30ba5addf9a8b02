/*
 * Defines the one shared instance of each signal; a connection holds only the listener's bare
 * pointer, so a listener must disconnect before it is destroyed.
 */
#include "platform/InputSignal.h"

namespace TUL::InputSignals {

// These are built during static initialisation, whose order across source files is not fixed, so
// static constructors elsewhere must not connect to them.
InputSignal<> onWindowClosed;
InputSignal<u32, u32> onWindowResized;
InputSignal<> onFocusLost;
InputSignal<> onFocusGained;
InputSignal<u32> onTextEntered;
InputSignal<u32, bool, bool, bool> onKeyDown;
InputSignal<u32, bool, bool, bool> onKeyPressed;
InputSignal<u32, bool, bool, bool> onKeyUp;
InputSignal<u32, bool, bool, bool> onKeyReleased;
InputSignal<i32, i32, u32> onMousePressed;
InputSignal<i32, i32, u32> onMouseDoubleClicked;
InputSignal<i32, i32, u32> onMouseReleased;
InputSignal<i32, i32> onMouseMoved;
InputSignal<i32> onMouseWheel;
InputSignal<i32, i32> onMouseWheelRaw;
InputSignal<> onMouseEntered;
InputSignal<> onMouseLeft;
InputSignal<u32, u32> onPadButtonPressed;
InputSignal<u32, u32> onPadButtonReleased;
InputSignal<u32, u32> onPadButtonClicked;
InputSignal<u32, const V3f*> onPadMotion;
InputSignal<i32, i32> onTouchBegan;
InputSignal<i32, i32> onTouchMoved;
InputSignal<i32, i32> onTouchEnded;
InputSignal<> onReservedNotice;

} // namespace TUL::InputSignals
