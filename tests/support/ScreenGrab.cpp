/*
 * Clips the requested rectangle to the root window, fetches it in one XGetImage call and unpacks
 * it into tightly packed RGB bytes. Images whose layout matches the host's are unpacked straight
 * from memory; other layouts go through XGetPixel and the image's colour masks. A false return
 * leaves `shot` as it was, since it is filled only once the image has arrived.
 */
#include "support/ScreenGrab.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace KestraneTest {

bool grabScreen(Display* display, ScreenPixels& shot, int x, int y, int width, int height) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    // Either size at zero or below selects the whole screen, and the given x and y are then
    // dropped.
    if (width <= 0 || height <= 0) {
        x = y = 0;
        width = attributes.width;
        height = attributes.height;
    }
    // Both edges are clamped, so the result can be smaller than asked: x = -10 with width 50 gives
    // columns 0 to 39 and `left` 0.
    const int x0 = std::clamp(x, 0, attributes.width), y0 = std::clamp(y, 0, attributes.height);
    const int x1 = std::clamp(x + width, 0, attributes.width), y1 = std::clamp(y + height, 0, attributes.height);
    if (x1 <= x0 || y1 <= y0) return false;
    XImage* image = XGetImage(display, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    shot.left = x0;
    shot.top = y0;
    shot.width = x1 - x0;
    shot.height = y1 - y0;
    shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
    const std::uint32_t one = 1;
    const bool littleEndianHost = *reinterpret_cast<const unsigned char*>(&one) == 1;
    // The byte order must equal the host's, because the memcpy below takes the four bytes as a
    // native integer without swapping.
    if (image->bits_per_pixel == 32 && image->byte_order == (littleEndianHost ? LSBFirst : MSBFirst) &&
        image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff) {
        // The usual true-colour layout, read straight from the image's rows.
        for (int row = 0; row < shot.height; ++row) {
            // Rows in the image may be padded, so they advance by bytes_per_line, while `rgb` has
            // no gaps.
            const char* line = image->data + static_cast<std::size_t>(row) * image->bytes_per_line;
            unsigned char* out = &shot.rgb[static_cast<std::size_t>(row) * shot.width * 3];
            for (int column = 0; column < shot.width; ++column, out += 3) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, line + static_cast<std::size_t>(column) * 4, 4);
                out[0] = static_cast<unsigned char>(pixel >> 16);
                out[1] = static_cast<unsigned char>(pixel >> 8);
                out[2] = static_cast<unsigned char>(pixel);
            }
        }
        XDestroyImage(image);
        return true;
    }
    // Shifts the mask down to bit 0, then scales the field to 0..255: mask 0xf800 becomes 0x1f
    // with shift 11, so 31 gives 255 and 16 gives 131.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<unsigned char>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int row = 0; row < shot.height; ++row)
        for (int column = 0; column < shot.width; ++column) {
            const unsigned long pixel = XGetPixel(image, column, row);
            unsigned char* out = &shot.rgb[(static_cast<std::size_t>(row) * shot.width + column) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}

} // namespace KestraneTest
