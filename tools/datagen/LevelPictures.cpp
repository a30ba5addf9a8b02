#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace DataGen {

namespace {

// Coverage of a point by a filled circle, with a one-pixel soft edge.
double disc(double px, double py, double cx, double cy, double radius) {
    return std::clamp(radius - std::hypot(px - cx, py - cy) + 0.5, 0.0, 1.0);
}

void blendCovered(Image& image, int x, int y, Rgba colour, double coverage) {
    if (coverage <= 0.0) return;
    colour.a = static_cast<std::uint8_t>(std::lround(colour.a * coverage));
    image.blend(x, y, colour);
}

} // namespace

// Rounded tree crowns over a dark band; tiles side by side (its bottom row
// clear, hidden behind the ground).
Image woods() {
    const int w = 512, h = 256;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    Random random(0x5EEDu);
    struct Crown {
        double x, y, r;
        Rgba colour;
    };
    std::vector<Crown> crowns;
    for (int i = 0; i < 28; ++i) {
        const double r = 22.0 + 26.0 * random.unit();
        const double shade = random.unit();
        crowns.push_back({random.unit() * w, h * 0.45 + random.unit() * h * 0.25, r,
                          mix(Palette::woodsLight, Palette::woodsDark, shade)});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (py > h * 0.7) blendCovered(image, x, y, Palette::woodsDark, std::clamp(py - h * 0.7, 0.0, 1.0));
            for (const Crown& crown : crowns)
                for (double shift : {-static_cast<double>(w), 0.0, static_cast<double>(w)})
                    blendCovered(image, x, y, crown.colour, disc(px, py, crown.x + shift, crown.y, crown.r));
        }
    image.clearBottomRow();
    image.bleedIntoClear();
    return image;
}

// Tall grass blades with their roots on the bottom edge; tiles side by side.
Image grassFront() {
    const int w = 512, h = 128;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    Random random(0x6A55u);
    for (int blade = 0; blade < 90; ++blade) {
        const double root = random.unit() * w, height = h * (0.35 + 0.6 * random.unit());
        const double lean = (random.unit() - 0.5) * 30.0, width = 2.0 + 3.0 * random.unit();
        const Rgba colour = mix(Palette::grass, Palette::woodsDark, 0.5 * random.unit());
        for (int y = 0; y < h; ++y) {
            const double up = (h - (y + 0.5)) / height;
            if (up > 1.0) continue;
            const double centre = root + lean * up * up, half = width * (1.0 - up) * 0.5 + 0.3;
            for (int x = static_cast<int>(centre - half - 2); x <= static_cast<int>(centre + half + 2); ++x) {
                const double coverage = std::clamp(half - std::fabs(x + 0.5 - centre) + 0.5, 0.0, 1.0);
                blendCovered(image, (x % w + w) % w, y, colour, coverage);
            }
        }
    }
    image.clearBottomRow();
    image.bleedIntoClear();
    return image;
}

// A right-pointing triangle in white, tinted by the menus: the slider
// arrows (mirrored by scale for the left one) and the pointer.
Image menuArrow() {
    const int w = 32, h = 32;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double half = (w - px) * 0.5 * (h - 4.0) / w;
            const double coverage = std::clamp(half - std::fabs(py - h / 2.0) + 0.5, 0.0, 1.0) *
                                    std::clamp(px - 2.0, 0.0, 1.0);
            blendCovered(image, x, y, Rgba{255, 255, 255, 255}, coverage);
        }
    return image;
}

// The HUD's feather: a vane around a quill, in the bird's colours.
Image feather() {
    const int w = 32, h = 64;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double along = py / h;
            const double half = 12.0 * std::sin(std::min(along * 1.15, 1.0) * 3.14159265) + 0.5;
            const double coverage = std::clamp(half - std::fabs(px - w / 2.0) + 0.5, 0.0, 1.0);
            const bool band = static_cast<int>(std::floor(py / 8.0)) % 2 == 0;
            blendCovered(image, x, y, band ? Palette::birdBody : Palette::birdStripe, coverage);
            if (std::fabs(px - w / 2.0) < 1.0) blendCovered(image, x, y, Palette::birdWing, 1.0);
        }
    return image;
}

// The HUD's sliver: a slim crystal.
Image sliver() {
    const int w = 32, h = 32;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double half = 8.0 * (1.0 - std::fabs(py - h / 2.0) / (h / 2.0));
            const double coverage = std::clamp(half - std::fabs(px - w / 2.0) + 0.5, 0.0, 1.0);
            blendCovered(image, x, y, px < w / 2.0 ? Palette::sliverLight : Palette::sliverDark, coverage);
        }
    return image;
}

// A white bar with a darker rim, tinted by the HUD's progress bar.
Image hudBar() {
    const int w = 64, h = 16;
    Image image(w, h, 4, Rgba{255, 255, 255, 255});
    image.frameRect(0, 0, w, h, Rgba{200, 200, 200, 255});
    return image;
}

// The editor's boulder template: a grey stone filling the 96 x 96 square
// of its sprite, cut to the five corners of its fixture's shape (in sprite
// units, y up: (-44, -40), (44, -40), (48, 10), (0, 46), (-48, 10)), lit
// from the upper left, with a mottled grain, darker cracks and a soft rim;
// clear around it.
Image boulder() {
    const int w = 96, h = 96;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    struct Corner {
        double x, y;
    };
    // Taken into the picture's pixels (y down), corner by corner.
    const Corner shape[] = {{-44, -40}, {44, -40}, {48, 10}, {0, 46}, {-48, 10}};
    const int corners = 5;
    const Rgba light{168, 166, 172, 255}, dark{86, 84, 94, 255}, crack{62, 60, 68, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double sx = x + 0.5 - w / 2.0, sy = h / 2.0 - (y + 0.5);
            // Signed distance inside the convex outline: the nearest edge.
            double inside = 1e9;
            for (int i = 0; i < corners; ++i) {
                const Corner a = shape[i], b = shape[(i + 1) % corners];
                const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
                // The corners run anticlockwise: inside is left of each edge.
                inside = std::min(inside, ((sx - a.x) * ey * -1.0 + (sy - a.y) * ex) / length);
            }
            const double coverage = std::clamp(inside + 0.5, 0.0, 1.0);
            if (coverage <= 0.0) continue;
            // Light from the upper left, a darker rim along the outline.
            const double lit = std::clamp(0.55 + (sy - sx) / 160.0, 0.0, 1.0);
            const double grain = valueNoise(x, y, 7.0, 0xB01Du) - 0.5;
            Rgba c = mix(dark, light, std::clamp(lit + 0.35 * grain, 0.0, 1.0));
            c = mix(c, dark, std::clamp((6.0 - inside) / 12.0, 0.0, 0.5));
            const double vein = std::fabs(valueNoise(x, y, 18.0, 0xC4A3u) - 0.5);
            if (vein < 0.025) c = mix(c, crack, 0.6);
            blendCovered(image, x, y, c, coverage);
        }
    image.bleedIntoClear();
    return image;
}

} // namespace DataGen
