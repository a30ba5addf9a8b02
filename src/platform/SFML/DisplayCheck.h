#pragma once
// Whether an X display can be opened. The window library ends the process
// when it can't open one, so the render context asks first and reports the
// problem itself. The first connection that succeeds is kept open (see the
// source). Kept apart because the X headers' macros clash with the
// window library's names.

namespace TUL::Internal {

bool canOpenDisplay();

} // namespace TUL::Internal
