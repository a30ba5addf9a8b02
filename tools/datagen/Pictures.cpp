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

// A plain vertical gradient with a soft sun; a little noise keeps it from
// banding. No clouds: the level's title is drawn over it in white.
Image sky() {
    const int w = 256, h = 256;
    Image image(w, h, 3);
    Random random(0x5EEDu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = mix(Palette::skyTop, Palette::skyBottom, y / double(h - 1));
            const double dx = x - 0.18 * w, dy = y - 0.22 * h;
            const double glow = std::exp(-(dx * dx + dy * dy) / (2.0 * 18.0 * 18.0));
            c = mix(c, Rgba{236, 232, 200, 255}, 0.8 * glow);
            const int jitter = static_cast<int>(random.next() % 3) - 1;
            auto add = [jitter](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(v + jitter, 0, 255)); };
            image.set(x, y, Rgba{add(c.r), add(c.g), add(c.b), 255});
        }
    return image;
}

// Two ranges of hills, the further one paler, transparent above them.
Image farHills() {
    const int w = 1024, h = 256;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    struct Range {
        double base, amplitude, cell;
        std::uint32_t seed;
        Rgba colour;
    };
    const Range ranges[] = {{0.30, 0.35, 160.0, 11u, Rgba{112, 150, 160, 255}},
                            {0.55, 0.30, 96.0, 23u, Rgba{78, 122, 96, 255}}};
    for (const Range& range : ranges)
        for (int x = 0; x < w; ++x) {
            const double n = 0.65 * valueNoise(x, 0.0, range.cell, range.seed) +
                             0.35 * valueNoise(x, 0.0, range.cell / 3.0, range.seed + 1u);
            const double top = h * (range.base + range.amplitude * (1.0 - n));
            for (int y = 0; y < h; ++y) {
                const double cover = std::clamp(y + 1.0 - top, 0.0, 1.0);
                if (cover <= 0.0) continue;
                Rgba c = mix(range.colour, Rgba{40, 70, 60, 255}, 0.35 * (y - top) / h);
                c.a = static_cast<std::uint8_t>(std::lround(255.0 * cover));
                image.blend(x, y, c);
            }
        }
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

} // namespace DataGen
