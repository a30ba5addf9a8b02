#pragma once
// A small window with a GL context for the drawing tests: windowed, of the
// given size, whatever "Options.xml" or the desktop says.
#include "core/MathTypes.h"
#include "platform/SFML/RenderContext.h"

namespace KestraneTest {

// Sets the context up for a test window and opens it; false when no window
// could be made.
inline bool openTestWindow(TUL::RenderContext& context, TUL::V2u size) {
    context.setWindowSizeFromFileQuery([] { return true; });
    context.setFullscreen(false);
    context.setWindowSize(size);
    return context.createWindow();
}

} // namespace KestraneTest
