#include "platform/SFML/DisplayCheck.h"

#include <X11/Xlib.h>

namespace TUL::Internal {

bool canOpenDisplay() {
    // The connection stays open for the life of the process: an X server
    // whose only client is this program resets itself when that client's
    // last connection closes, and refuses connections while it does, so
    // closing the probe would make the window library's own connection fail
    // at random (and the library ends the process when it can't connect).
    static Display* probe = nullptr;
    if (!probe)
        probe = XOpenDisplay(nullptr);
    return probe != nullptr;
}

} // namespace TUL::Internal
