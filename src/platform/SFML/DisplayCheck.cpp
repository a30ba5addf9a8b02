#include "platform/SFML/DisplayCheck.h"

#include <X11/Xlib.h>

namespace TUL::Internal {

bool canOpenDisplay() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XCloseDisplay(display);
    return true;
}

} // namespace TUL::Internal
