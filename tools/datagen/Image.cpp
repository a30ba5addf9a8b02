/*
 * Keeps pixels in one row-by-row byte array, draws on it, and supplies the repeatable random
 * numbers and noise that texture the pictures. Drawing goes through get and set, which clip to the
 * image, so a shape may hang over an edge. Random carries its state from call to call, so the
 * order of draws shapes the result, while the noise functions depend on their arguments alone.
 * Bleeding colour into clear texels belongs after the drawing, because it goes by the alpha left
 * there.
 */
#include "Image.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace DataGen {

Image::Image(int width, int height, int channels, Rgba fill)
    : m_width(width), m_height(height), m_channels(channels),
      m_bytes(static_cast<std::size_t>(width) * height * channels) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) set(x, y, fill);
}

Rgba Image::get(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return Rgba{0, 0, 0, 0};
    const std::uint8_t* p = &m_bytes[(static_cast<std::size_t>(y) * m_width + x) * m_channels];
    // An RGB image reads as opaque, so blending over it always ends at alpha 255.
    return Rgba{p[0], p[1], p[2], m_channels == 4 ? p[3] : std::uint8_t(255)};
}

void Image::set(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    std::uint8_t* p = &m_bytes[(static_cast<std::size_t>(y) * m_width + x) * m_channels];
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    if (m_channels == 4) p[3] = colour.a;
}

// Stored colours are not multiplied by alpha, hence the division by outA: white at alpha 128 gives
// 255 at alpha 128 over a clear texel, but 128 at alpha 255 over opaque black.
void Image::blend(int x, int y, Rgba colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || colour.a == 0) return;
    const Rgba under = get(x, y);
    // Integer arithmetic, so the result does not depend on float rounding.
    const int sa = colour.a, da = under.a;
    const int outA = sa + da * (255 - sa) / 255;
    auto channel = [&](int s, int d) {
        if (outA == 0) return std::uint8_t(0);
        return static_cast<std::uint8_t>((s * sa + d * da * (255 - sa) / 255) / outA);
    };
    set(x, y, Rgba{channel(colour.r, under.r), channel(colour.g, under.g), channel(colour.b, under.b),
                   static_cast<std::uint8_t>(outA)});
}

// Replaces what is there, alpha included, rather than blending; a zero or negative size draws
// nothing.
void Image::fillRect(int x, int y, int w, int h, Rgba colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, colour);
}

void Image::frameRect(int x, int y, int w, int h, Rgba colour) {
    for (int i = x; i < x + w; ++i) {
        set(i, y, colour);
        set(i, y + h - 1, colour);
    }
    for (int j = y; j < y + h; ++j) {
        set(x, j, colour);
        set(x + w - 1, j, colour);
    }
}

void Image::bleedIntoClear() {
    if (m_channels != 4 || m_width == 0 || m_height == 0) return;
    const std::size_t count = static_cast<std::size_t>(m_width) * m_height;
    // Which texels have a colour to give: covered ones, then each ring.
    std::vector<bool> coloured(count);
    std::size_t left = 0;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            coloured[static_cast<std::size_t>(y) * m_width + x] = get(x, y).a > 0;
            if (get(x, y).a == 0) ++left;
        }
    // With no covered texel every ring would be empty and the loop below would never end.
    if (left == count) return;
    while (left > 0) {
        std::vector<std::pair<std::size_t, Rgba>> ring;
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                if (coloured[static_cast<std::size_t>(y) * m_width + x]) continue;
                // Adding the size less one, not subtracting one, keeps the left side of % from
                // going negative at column or row 0.
                const int near[4][2] = {{(x + 1) % m_width, y},
                                        {(x + m_width - 1) % m_width, y},
                                        {x, (y + 1) % m_height},
                                        {x, (y + m_height - 1) % m_height}};
                // Weighted by cover (a colour spread earlier weighs 1), in
                // integers so every machine makes the same bytes.
                long r = 0, g = 0, b = 0, weight = 0;
                for (const auto& n : near) {
                    if (!coloured[static_cast<std::size_t>(n[1]) * m_width + n[0]]) continue;
                    const Rgba c = get(n[0], n[1]);
                    // Covered neighbours occur only in the first ring, where red 200 at alpha 255
                    // and red 80 at alpha 51 give 55080 / 306 = 180; later rings see only spread
                    // colours and take a plain average.
                    const long w = c.a > 0 ? c.a : 1;
                    r += c.r * w;
                    g += c.g * w;
                    b += c.b * w;
                    weight += w;
                }
                if (weight == 0) continue;
                ring.emplace_back(static_cast<std::size_t>(y) * m_width + x,
                                  Rgba{static_cast<std::uint8_t>((r + weight / 2) / weight),
                                       static_cast<std::uint8_t>((g + weight / 2) / weight),
                                       static_cast<std::uint8_t>((b + weight / 2) / weight), 0});
            }
        // Applied after the whole scan, so that a texel filled in this round can't feed its
        // neighbours in the same round and skew the spread along the scan order.
        for (const auto& [index, colour] : ring) {
            set(static_cast<int>(index % m_width), static_cast<int>(index / m_width), colour);
            coloured[index] = true;
        }
        left -= ring.size();
    }
}

// Only alpha is cleared. Call it before bleedIntoClear, which then recolours the row from its
// neighbours.
void Image::clearBottomRow() {
    for (int x = 0; x < m_width; ++x) {
        Rgba c = get(x, m_height - 1);
        c.a = 0;
        set(x, m_height - 1, c);
    }
}

Rgba mix(Rgba a, Rgba b, double t) {
    // Callers may pass a t slightly out of range, as the hills do at their soft top edge; clamping
    // keeps each channel between its two ends.
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int p, int q) { return static_cast<std::uint8_t>(std::lround(p + (q - p) * t)); };
    return Rgba{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a)};
}

// A zero state would stay zero for ever, which is why the constructor turns seed 0 into 1. From
// state 1 the first result is 270369.
std::uint32_t Random::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

namespace {

// A lattice value in [0, 1] from the cell's coordinates and the seed.
double lattice(int x, int y, std::uint32_t seed) {
    // Unsigned arithmetic makes negative coordinates and overflowing products wrap in a defined
    // way.
    std::uint32_t h = seed ^ (static_cast<std::uint32_t>(x) * 374761393u) ^ (static_cast<std::uint32_t>(y) * 668265263u);
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return (h & 0xFFFFFFu) / 16777215.0;
}

// The slope is zero at 0 and 1, so neighbouring cells meet without a crease.
double smooth(double t) { return t * t * (3.0 - 2.0 * t); }

} // namespace

double valueNoise(double x, double y, double cell, std::uint32_t seed) {
    return tiledValueNoise(x, y, cell, seed, 0);
}

double tiledValueNoise(double x, double y, double cell, std::uint32_t seed, int columns) {
    const double fx = x / cell, fy = y / cell;
    // Floor, not a plain cast, keeps the fraction in [0, 1) left of zero: x = -3 with cell 6 gives
    // cell -1 and fraction 0.5.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const double tx = smooth(fx - x0), ty = smooth(fy - y0);
    // The second % brings negative columns into range. With 4 columns, -1 becomes 3 and 4 becomes
    // 0, so the last cell blends back into the first; rows never wrap.
    auto column = [columns](int i) { return columns > 0 ? ((i % columns) + columns) % columns : i; };
    const int xa = column(x0), xb = column(x0 + 1);
    const double a = lattice(xa, y0, seed), b = lattice(xb, y0, seed);
    const double c = lattice(xa, y0 + 1, seed), d = lattice(xb, y0 + 1, seed);
    const double top = a + (b - a) * tx, bottom = c + (d - c) * tx;
    return top + (bottom - top) * ty;
}

} // namespace DataGen
