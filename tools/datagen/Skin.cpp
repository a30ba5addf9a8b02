// The editor's skin image: 512 x 256 RGBA, transparent except for the
// regions the editor's controls are cut from. Frames and panels are dark
// grey with an orange accent; icons are white so that the skin can tint
// them.
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include "Pictures.h"

namespace DataGen {
namespace {

const Rgba white{255, 255, 255, 255};
const Rgba accent{255, 137, 32, 255};
const Rgba edge{24, 24, 24, 255};

// A rectangle with cut corners and a one-pixel border.
void panel(Image& image, int x, int y, int w, int h, Rgba fill, Rgba border, int corner = 2) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int dx = std::min(i, w - 1 - i), dy = std::min(j, h - 1 - j);
            if (dx + dy < corner - 1) continue;
            const bool onBorder = dx == 0 || dy == 0 || dx + dy == corner - 1;
            image.set(x + i, y + j, onBorder ? border : fill);
        }
}

// A disc of radius r around (cx, cy), edges smoothed.
void disc(Image& image, double cx, double cy, double r, Rgba colour) {
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const double cover = std::clamp(r - d + 0.5, 0.0, 1.0);
            if (cover <= 0.0) continue;
            Rgba c = colour;
            c.a = static_cast<std::uint8_t>(std::lround(colour.a * cover));
            image.blend(x, y, c);
        }
}

// A filled triangle given by three points (pixel centres tested).
void triangle(Image& image, double ax, double ay, double bx, double by, double cx, double cy, Rgba colour) {
    const int x0 = static_cast<int>(std::floor(std::min({ax, bx, cx}))), x1 = static_cast<int>(std::ceil(std::max({ax, bx, cx})));
    const int y0 = static_cast<int>(std::floor(std::min({ay, by, cy}))), y1 = static_cast<int>(std::ceil(std::max({ay, by, cy})));
    auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
        return (qx - px) * (ry - py) - (qy - py) * (rx - px);
    };
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double s1 = side(ax, ay, bx, by, px, py), s2 = side(bx, by, cx, cy, px, py),
                         s3 = side(cx, cy, ax, ay, px, py);
            if ((s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0)) image.blend(x, y, colour);
        }
}

// One of a family of simple white pictograms in a square cell.
void icon(Image& image, int x, int y, int size, int index) {
    const double c = size / 2.0, r = size * 0.36;
    const int inset = size / 5;
    switch (index % 8) {
    case 0: image.fillRect(x + inset, y + inset, size - 2 * inset, size - 2 * inset, white); break;
    case 1: disc(image, x + c, y + c, r, white); break;
    case 2: triangle(image, x + c, y + inset, x + size - inset, y + size - inset, x + inset, y + size - inset, white); break;
    case 3:
        image.fillRect(x + inset, y + size / 2 - 1, size - 2 * inset, 2, white);
        image.fillRect(x + size / 2 - 1, y + inset, 2, size - 2 * inset, white);
        break;
    case 4:
        for (int i = inset; i < size - inset; ++i) {
            image.set(x + i, y + i, white);
            image.set(x + size - 1 - i, y + i, white);
        }
        break;
    case 5: triangle(image, x + inset, y + inset, x + size - inset, y + c, x + inset, y + size - inset, white); break;
    case 6:
        for (int row = inset; row < size - inset; row += 3) image.fillRect(x + inset, y + row, size - 2 * inset, 1, white);
        break;
    default:
        triangle(image, x + c, y + inset, x + size - inset, y + c, x + c, y + size - inset, white);
        triangle(image, x + c, y + inset, x + inset, y + c, x + c, y + size - inset, white);
        break;
    }
    // The second eight of a family carry a corner mark, so no two look alike.
    if ((index / 8) % 2 == 1) image.fillRect(x + size - 3, y, 3, 3, accent);
}

} // namespace

Image editorSkin() {
    Image skin(512, 256, 4, Rgba{0, 0, 0, 0});
    const Rgba dark{50, 50, 50, 255}, mid{80, 80, 80, 255}, light{110, 110, 110, 255};

    // Windows: a 20-pixel title bar over the body.
    panel(skin, 0, 0, 32, 40, Rgba{56, 56, 56, 255}, edge);
    skin.fillRect(1, 1, 30, 19, Rgba{78, 78, 78, 255});
    panel(skin, 32, 0, 32, 40, Rgba{46, 46, 46, 255}, edge);
    skin.fillRect(33, 1, 30, 19, Rgba{60, 60, 60, 255});

    // Button icons: six in one column, ten in the next.
    for (int j = 0; j < 16; ++j) icon(skin, j < 6 ? 72 : 85, 13 * (j < 6 ? j : j - 6), 13, j);

    // Pills, white-ish so that their colour tints them.
    panel(skin, 136, 0, 24, 16, Rgba{210, 210, 210, 255}, Rgba{150, 150, 150, 255}, 4);
    panel(skin, 136, 16, 24, 16, Rgba{170, 170, 170, 255}, Rgba{120, 120, 120, 255}, 4);
    panel(skin, 136, 32, 24, 16, white, accent, 4);

    // Buttons: normal, a hover frame laid over it, pressed.
    panel(skin, 194, 0, 24, 24, mid, edge);
    panel(skin, 194, 25, 24, 24, Rgba{255, 255, 255, 28}, accent);
    panel(skin, 194, 50, 24, 24, dark, edge);

    // The shadow under menus: soft black fading out over its 8-pixel margin.
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i) {
            const int d = std::min({i, j, 31 - i, 31 - j});
            skin.set(223 + i, j, Rgba{0, 0, 0, static_cast<std::uint8_t>(std::min(8, d + 1) * 12)});
        }

    // Menus: the strip, the padded menu with its icon column, the plain one.
    panel(skin, 194, 75, 62, 21, Rgba{44, 44, 44, 255}, edge, 1);
    panel(skin, 194, 97, 62, 32, Rgba{46, 46, 46, 255}, edge);
    skin.fillRect(195, 98, 23, 30, Rgba{38, 38, 38, 255});
    panel(skin, 194, 130, 62, 32, Rgba{46, 46, 46, 255}, edge);

    // The material preview: a checker board under the material.
    for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
            skin.set(i, 49 + j, ((i / 8 + j / 8) % 2) ? Rgba{200, 200, 200, 255} : Rgba{120, 120, 120, 255});

    // Check boxes and radio buttons.
    panel(skin, 80, 100, 10, 10, Rgba{30, 30, 30, 255}, light, 1);
    panel(skin, 92, 100, 10, 10, Rgba{30, 30, 30, 255}, light, 1);
    for (int i = 0; i < 3; ++i) skin.set(94 + i, 104 + i, accent);
    for (int i = 0; i < 4; ++i) skin.set(97 + i, 105 - i, accent);
    disc(skin, 118.0, 105.0, 7.0, light);
    disc(skin, 118.0, 105.0, 5.5, Rgba{30, 30, 30, 255});
    disc(skin, 135.0, 105.0, 7.0, light);
    disc(skin, 135.0, 105.0, 5.5, Rgba{30, 30, 30, 255});
    disc(skin, 135.0, 105.0, 3.0, accent);

    // Tree buttons: boxes with minus and plus, and the small triangles.
    panel(skin, 159, 99, 11, 11, dark, light, 1);
    skin.fillRect(161, 104, 7, 1, white);
    panel(skin, 169, 99, 11, 11, dark, light, 1);
    skin.fillRect(171, 104, 7, 1, white);
    skin.fillRect(174, 101, 1, 7, white);
    triangle(skin, 159.5, 91.5, 167.5, 91.5, 163.5, 97.5, white);
    triangle(skin, 170.5, 90.5, 176.5, 94.5, 170.5, 98.5, white);

    // The keyframe diamond, white so that the skin tints it.
    triangle(skin, 186.5, 98.0, 193.0, 104.5, 186.5, 111.0, white);
    triangle(skin, 186.5, 98.0, 180.0, 104.5, 186.5, 111.0, white);

    // Text boxes: dark inside; the focus frame is only a border.
    panel(skin, 0, 122, 24, 24, Rgba{28, 28, 28, 255}, Rgba{70, 70, 70, 255}, 1);
    panel(skin, 25, 122, 24, 24, Rgba{0, 0, 0, 0}, accent, 1);

    // The pop-up windows' arrows, in the body's colour.
    triangle(skin, 64.0, 135.0, 76.0, 122.0, 88.0, 135.0, Rgba{56, 56, 56, 255});
    triangle(skin, 101.0, 122.0, 88.0, 134.0, 101.0, 146.0, Rgba{56, 56, 56, 255});

    // The slider's knob, pointing down.
    skin.fillRect(176, 128, 9, 4, white);
    triangle(skin, 176.0, 132.0, 185.0, 132.0, 180.5, 136.0, white);

    // The colour lerp box's overlay: white to the left, black to the bottom.
    for (int j = 0; j < 64; ++j)
        for (int i = 0; i < 64; ++i) {
            const double u = i / 63.0, v = j / 63.0;
            const Rgba c = mix(Rgba{255, 255, 255, 255}, Rgba{0, 0, 0, 255}, v);
            const double alpha = std::max(1.0 - u, v);
            skin.set(128 + i, 162 + j, Rgba{c.r, c.g, c.b, static_cast<std::uint8_t>(std::lround(255.0 * alpha))});
        }

    // The scroll bar's handle.
    panel(skin, 203, 187, 10, 10, Rgba{120, 120, 120, 255}, Rgba{90, 90, 90, 255});

    // Menu icons 0 to 31: eight-pixel cells in pairs along y = 200. No
    // control draws them; the eight cells that fall inside the colour lerp
    // box's overlay keep the overlay, which that box does draw.
    for (int i = 0; i < 16; ++i)
        for (int half = 0; half < 2; ++half) {
            const int x = 80 + 16 * i + 8 * half;
            if (x + 8 > 128 && x < 128 + 64) continue;
            icon(skin, x, 200, 8, 2 * i + half);
        }

    // Menu icons 32 to 63: one row of sixteen-pixel cells.
    for (int i = 0; i < 32; ++i) icon(skin, 32 * (i % 16) + 16 * (i / 16), 232, 16, i);
    return skin;
}

} // namespace DataGen
