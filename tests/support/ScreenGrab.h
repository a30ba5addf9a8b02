#pragma once
// The X screen read back as 8-bit RGB, rows top to bottom, for the tests
// that start the real program and look at what it drew.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstddef>
#include <vector>

namespace KestraneTest {

struct ScreenPixels {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

// The root window's pixels into `shot`; false when the server gave none.
inline bool grabScreen(Display* display, ScreenPixels& shot) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &shot.rgb[(static_cast<std::size_t>(y) * shot.width + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

} // namespace KestraneTest
