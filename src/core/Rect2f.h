#pragma once
// An axis-aligned rectangle of four floats (min x, min y, max x, max y):
// node bounds, camera view rectangles and search areas. Edges count as
// inside for every test.
#include <algorithm>
#include "core/MathTypes.h"

namespace TUL {

struct Rect2f {
    f32 minX = 0.0f;
    f32 minY = 0.0f;
    f32 maxX = 0.0f;
    f32 maxY = 0.0f;

    constexpr Rect2f() = default;
    constexpr Rect2f(f32 minX, f32 minY, f32 maxX, f32 maxY) : minX(minX), minY(minY), maxX(maxX), maxY(maxY) {}

    f32 width() const { return maxX - minX; }
    f32 height() const { return maxY - minY; }
    V2f size() const { return V2f(width(), height()); }
    // Both extents above zero.
    bool hasArea() const { return width() > 0.0f && height() > 0.0f; }

    bool contains(const V2f& p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
    // The other rectangle lies inside this one.
    bool contains(const Rect2f& r) const { return r.minX >= minX && r.maxX <= maxX && r.minY >= minY && r.maxY <= maxY; }
    // Touching edges count as overlapping.
    bool overlaps(const Rect2f& r) const { return r.minX <= maxX && r.maxX >= minX && r.minY <= maxY && r.maxY >= minY; }

    void include(const V2f& p) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    void include(const Rect2f& r) {
        minX = std::min(minX, r.minX);
        minY = std::min(minY, r.minY);
        maxX = std::max(maxX, r.maxX);
        maxY = std::max(maxY, r.maxY);
    }

    friend bool operator==(const Rect2f& a, const Rect2f& b) {
        return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
    }
};

} // namespace TUL
