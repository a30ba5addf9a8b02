#pragma once
// The value types of the editor's GUI kit: colours, points, rectangles,
// margins, fonts and textures. Text in the kit is 8-bit, kept in
// std::string; the renderer decides how its bytes become glyphs.
#include <string>

namespace Gwen {

struct Color {
    Color() = default;
    constexpr Color(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha = 255)
        : r(red), g(green), b(blue), a(alpha) {}
    bool operator==(const Color&) const = default;

    unsigned char r = 255;
    unsigned char g = 255;
    unsigned char b = 255;
    unsigned char a = 255;
};

struct Point {
    Point() = default;
    constexpr Point(int px, int py) : x(px), y(py) {}
    bool operator==(const Point&) const = default;

    int x = 0;
    int y = 0;
};

struct Rect {
    Rect() = default;
    constexpr Rect(int rx, int ry, int rw, int rh) : x(rx), y(ry), w(rw), h(rh) {}
    bool operator==(const Rect&) const = default;

    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Margins and paddings are given top, bottom, left, right, the order the
// editor's panels write them in.
struct Margin {
    Margin() = default;
    constexpr Margin(int t, int b, int l, int r) : top(t), bottom(b), left(l), right(r) {}
    bool operator==(const Margin&) const = default;

    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};
using Padding = Margin;

// A font as controls ask for it. The renderer fills data (its own font
// object, never owned here) and may replace the size; lineHeight is what the
// renderer reports for one line of it.
struct Font {
    Font() = default;
    Font(const std::string& face, float fontSize) : facename(face), size(fontSize) {}

    std::string facename = "editorFont";
    float size = 10.0f;
    bool bold = false;
    void* data = nullptr;
    float lineHeight = 0.0f;
};

// A texture named by the kit's user. The renderer's LoadTexture fills data
// (its own texture object, never owned here) and the size, or sets failed.
struct Texture {
    std::string name;
    int width = 4;
    int height = 4;
    bool failed = false;
    void* data = nullptr;
};

// Dock bits. A control docked to an edge takes that edge of what is left of
// its parent, in creation order; fill takes what the edges leave. 256 keeps
// the own width of a control docked top or bottom, 512 the own height of one
// docked left or right. Label alignment uses the same position bits.
namespace Pos {
enum {
    None = 0,
    Left = 2,
    Right = 4,
    Top = 8,
    Bottom = 16,
    CenterV = 32,
    CenterH = 64,
    Fill = 128,
    KeepWidth = 256,
    KeepHeight = 512,
    Center = CenterV | CenterH,
};
} // namespace Pos

} // namespace Gwen
