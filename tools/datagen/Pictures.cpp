#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace DataGen {

// Magenta and grey squares: unmistakable wherever a missing texture falls
// back to it.
Image defaultTexture() {
    Image image(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.set(x, y, ((x / 8 + y / 8) % 2) ? Rgba{230, 40, 200, 255} : Rgba{60, 60, 60, 255});
    return image;
}

Image noise() {
    const int w = 128, h = 128;
    Image image(w, h, 4);
    Random random(0x5EED0106u);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto byte = [&random] { return static_cast<std::uint8_t>(random.next() & 0xFFu); };
            const std::uint8_t r = byte(), g = byte(), b = byte(), a = byte();
            image.set(x, y, Rgba{r, g, b, a});
        }
    return image;
}

// The studio emblem the fluid starts from: a white ring around a
// falcon-wing chevron on black, so the first frames of the fluid show a
// shape that the flow then smears.
Image logo() {
    const int w = 64, h = 64;
    Image image(w, h, 4, Rgba{0, 0, 0, 255});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const bool ring = r > 24.0 && r < 29.0;
            const bool chevron = std::fabs(std::fabs(dx) * 0.8 - dy - 4.0) < 3.5 && std::fabs(dx) < 18.0;
            if (ring || chevron)
                image.set(x, y, Rgba{255, 255, 255, 255});
        }
    return image;
}

// The sky's texture under its gradient: almost white, so the gradient's
// colours come through as they are, with a faint grain that keeps a wide
// gradient from banding.
Image sky() {
    const int w = 128, h = 128;
    Image image(w, h, 3);
    Random random(0x5EEDu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto v = static_cast<std::uint8_t>(250 + random.next() % 6);
            image.set(x, y, Rgba{v, v, v, 255});
        }
    return image;
}

// A warm disc with a glow that fades out well inside the picture, so no
// edge shows however the texture is sampled.
Image sun() {
    const int size = 128;
    Image image(size, size, 4, Rgba{0, 0, 0, 0});
    const double centre = (size - 1) / 2.0, core = 13.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double r = std::hypot(x - centre, y - centre);
            const double disc = std::clamp(core + 0.5 - r, 0.0, 1.0);
            const double glow = r > 60.0 ? 0.0 : 0.5 * std::exp(-(r - core) * (r - core) / (2.0 * 16.0 * 16.0));
            const double alpha = std::max(disc, r < core ? 1.0 : glow);
            const Rgba colour = mix(Palette::sunGlow, Palette::sunCore, disc);
            image.set(x, y, Rgba{colour.r, colour.g, colour.b, static_cast<std::uint8_t>(std::lround(255.0 * alpha))});
        }
    return image;
}

// A band of fair-weather clouds that tiles side by side: billows from
// noise that repeats across the width, faded out towards the top and
// bottom rows, white on top and a little grey underneath.
Image clouds() {
    const int w = 256, h = 64;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    const double pi = 3.14159265358979323846;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double n = 0.50 * tiledValueNoise(x, y, 64.0, 41u, w / 64) +
                             0.30 * tiledValueNoise(x, y, 32.0, 43u, w / 32) +
                             0.20 * tiledValueNoise(x, y, 16.0, 47u, w / 16);
            const double envelope = std::pow(std::sin(pi * (y + 0.5) / h), 0.6);
            const double cover = std::clamp((n * envelope - 0.42) * 7.0, 0.0, 1.0);
            if (cover <= 0.0) continue;
            Rgba c = mix(Palette::cloudTop, Palette::cloudShade, y / double(h - 1));
            c.a = static_cast<std::uint8_t>(std::lround(230.0 * cover));
            image.set(x, y, c);
        }
    image.bleedIntoClear();
    return image;
}

// Two ranges of hills, the further one paler, transparent above them (and
// in the bottom row, which the ground hides).
Image farHills() {
    const int w = 1024, h = 256;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    struct Range {
        double base, amplitude, cell;
        std::uint32_t seed;
        Rgba colour;
    };
    // Cells that divide the width: the hills repeat side by side along the
    // level without a seam.
    const Range ranges[] = {{0.30, 0.35, 128.0, 11u, Rgba{112, 150, 160, 255}},
                            {0.55, 0.30, 64.0, 23u, Rgba{78, 122, 96, 255}}};
    for (const Range& range : ranges)
        for (int x = 0; x < w; ++x) {
            const int columns = static_cast<int>(w / range.cell);
            const double n = 0.65 * tiledValueNoise(x, 0.0, range.cell, range.seed, columns) +
                             0.35 * tiledValueNoise(x, 0.0, range.cell / 4.0, range.seed + 1u, columns * 4);
            const double top = h * (range.base + range.amplitude * (1.0 - n));
            for (int y = 0; y < h; ++y) {
                const double cover = std::clamp(y + 1.0 - top, 0.0, 1.0);
                if (cover <= 0.0) continue;
                Rgba c = mix(range.colour, Rgba{40, 70, 60, 255}, 0.35 * (y - top) / h);
                c.a = static_cast<std::uint8_t>(std::lround(255.0 * cover));
                image.blend(x, y, c);
            }
        }
    image.clearBottomRow();
    image.bleedIntoClear();
    return image;
}

// A grass edge over soil with a few pebbles.
Image ground() {
    const int w = 512, h = 64;
    Image image(w, h, 3);
    Random random(0x6A0Du);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double edge = 9.0 + 4.0 * valueNoise(x, 0.0, 12.0, 5u);
            const double grain = valueNoise(x, y, 6.0, 7u) - 0.5;
            Rgba c = y < edge ? mix(Palette::grass, Rgba{110, 170, 70, 255}, 0.4 * (edge - y) / edge)
                              : Palette::soil;
            const int shade = static_cast<int>(std::lround(grain * 20.0));
            auto add = [shade](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + shade, 0, 255)); };
            image.set(x, y, Rgba{add(c.r), add(c.g), add(c.b), 255});
        }
    for (int i = 0; i < 40; ++i) {
        const int cx = static_cast<int>(random.next() % w), cy = 18 + static_cast<int>(random.next() % (h - 22));
        const int r = 1 + static_cast<int>(random.next() % 3);
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x)
                if (x * x + y * y <= r * r) image.set((cx + x) % w, cy + y, Rgba{150, 128, 104, 255});
    }
    return image;
}

// An oval body with a crest and a long thin bill, on a clear background
// (the wing is a picture of its own, which the bird's animations turn); each part is an ellipse (or a wedge) tested per pixel
// with a soft edge, so the picture has no jagged rim when it is scaled.
Image hoopoe() {
    const int size = 64;
    Image image(size, size, 4, Rgba{0, 0, 0, 0});
    // Coverage of an ellipse at (cx, cy) with radii (rx, ry), one pixel soft.
    auto ellipse = [](double x, double y, double cx, double cy, double rx, double ry) {
        const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
        return std::clamp((1.0 - d) * std::min(rx, ry) + 0.5, 0.0, 1.0);
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            auto paint = [&](Rgba colour, double coverage) {
                if (coverage <= 0.0) return;
                image.blend(x, y, Rgba{colour.r, colour.g, colour.b,
                                       static_cast<std::uint8_t>(std::lround(colour.a * coverage))});
            };
            // Tail, body and head.
            paint(Palette::birdWing, ellipse(px, py, 12.0, 36.0, 9.0, 4.0));
            paint(Palette::birdBody, ellipse(px, py, 30.0, 36.0, 16.0, 11.0));
            paint(Palette::birdBody, ellipse(px, py, 45.0, 26.0, 8.0, 7.0));
            // The crest: a fan of three feathers with dark tips.
            for (int f = 0; f < 3; ++f) {
                const double cx = 38.0 + f * 4.0, cy = 15.0 - (f == 1 ? 2.0 : 0.0);
                paint(Palette::birdBody, ellipse(px, py, cx, cy, 2.2, 6.0));
                paint(Palette::birdWing, ellipse(px, py, cx, cy - 5.0, 2.0, 1.6));
            }
            // The bill: a thin wedge from the head to the right.
            if (px > 51.0 && px < 62.0) {
                const double half = 1.6 * (62.0 - px) / 11.0 + 0.3;
                const double centre = 27.0 + (px - 51.0) * 0.25;
                paint(Palette::birdWing, std::clamp(half - std::fabs(py - centre) + 0.5, 0.0, 1.0));
            }
            // The eye.
            paint(Palette::birdWing, ellipse(px, py, 47.0, 24.0, 1.4, 1.4));
        }
    return image;
}

// The hoopoe's wing: a long feathered blade, dark with pale bands, whose
// root is the middle of the right edge (where the shoulder holds it) and
// whose rounded tip points left, toward the tail.
Image hoopoeWing() {
    const int w = 32, h = 16;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Thickest a third of the way from the root, thin at both ends.
            const double along = (w - px) / w;
            const double half = 6.5 * std::sin(std::min(along * 1.6, 1.0) * 1.5707963) * (1.0 - 0.55 * along);
            const double coverage = std::clamp(half - std::fabs(py - h / 2.0) + 0.5, 0.0, 1.0);
            if (coverage <= 0.0) continue;
            const bool band = static_cast<int>(std::floor(px / 4.0)) % 2 == 0 && px < w - 6.0;
            const Rgba colour = band ? Palette::birdStripe : Palette::birdWing;
            image.blend(x, y, Rgba{colour.r, colour.g, colour.b, static_cast<std::uint8_t>(std::lround(255 * coverage))});
        }
    return image;
}

} // namespace DataGen
