#include "CreaturePictures.h"

#include <algorithm>
#include <cmath>

namespace DataGen {

namespace {

// Coverage of an ellipse at (cx, cy) with radii (rx, ry), one pixel soft.
double creatureEllipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
    return std::clamp((1.0 - d) * std::min(rx, ry) + 0.5, 0.0, 1.0);
}

void creaturePaint(Image& image, int x, int y, Rgba colour, double coverage) {
    if (coverage <= 0.0) return;
    colour.a = static_cast<std::uint8_t>(std::lround(colour.a * coverage));
    image.blend(x, y, colour);
}

// The small bird in the body colour; alarmed, its crest stands up. A
// fixed seed scatters a few darker feathers over the back.
Image creatureFinch(Rgba body, bool alarmed, std::uint32_t seed) {
    const int size = 32;
    Image image(size, size, 4, Rgba{0, 0, 0, 0});
    Random random(seed);
    struct Spot {
        double x, y;
    };
    Spot spots[5];
    for (Spot& spot : spots) spot = Spot{9.0 + 10.0 * random.unit(), 13.0 + 5.0 * random.unit()};
    const Rgba shade = mix(body, CreaturePalette::finchDark, 0.35);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // Tail, body, head.
            creaturePaint(image, x, y, shade, creatureEllipse(px, py, 5.0, 20.0, 5.0, 2.5));
            creaturePaint(image, x, y, body, creatureEllipse(px, py, 15.0, 19.0, 10.0, 8.0));
            creaturePaint(image, x, y, body, creatureEllipse(px, py, 23.0, 11.0, 6.0, 5.5));
            for (const Spot& spot : spots)
                creaturePaint(image, x, y, shade, creatureEllipse(px, py, spot.x, spot.y, 1.6, 1.2));
            if (alarmed)
                for (int f = 0; f < 3; ++f)
                    creaturePaint(image, x, y, body,
                                  creatureEllipse(px, py, 19.0 + f * 2.5, 4.5 - (f == 1 ? 1.0 : 0.0), 1.3, 3.5));
            // The beak, a short wedge to the right, and the eye.
            if (px > 28.0 && px < 32.0) {
                const double half = 1.5 * (32.0 - px) / 4.0 + 0.3;
                creaturePaint(image, x, y, CreaturePalette::finchDark,
                              std::clamp(half - std::fabs(py - 11.5) + 0.5, 0.0, 1.0));
            }
            creaturePaint(image, x, y, CreaturePalette::finchDark, creatureEllipse(px, py, 25.0, 9.5, 1.3, 1.3));
        }
    return image;
}

// The rabbit in the body colour: a round back, the head to the right, a
// white tail tuft on the left and two long ears, up when calm, laid back
// along the neck in its panic. A fixed seed shades a few hairs.
Image creatureRabbit(Rgba body, bool panic, std::uint32_t seed) {
    const int w = 48, h = 32;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    Random random(seed);
    struct Hair {
        double x, y;
    };
    Hair hairs[6];
    for (Hair& hair : hairs) hair = Hair{12.0 + 16.0 * random.unit(), 18.0 + 6.0 * random.unit()};
    const Rgba shade = mix(body, CreaturePalette::finchDark, 0.3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            creaturePaint(image, x, y, body, creatureEllipse(px, py, 20.0, 22.0, 14.0, 8.5));
            creaturePaint(image, x, y, body, creatureEllipse(px, py, 35.0, 17.0, 7.0, 6.0));
            creaturePaint(image, x, y, Rgba{250, 250, 250, 255}, creatureEllipse(px, py, 6.0, 19.0, 3.0, 3.0));
            for (int ear = 0; ear < 2; ++ear) {
                const double dx = ear * 3.0;
                if (panic)
                    creaturePaint(image, x, y, shade, creatureEllipse(px, py, 27.0 + dx, 11.5 + ear, 7.5, 2.0));
                else
                    creaturePaint(image, x, y, shade, creatureEllipse(px, py, 32.0 + dx, 6.0, 1.8, 6.0));
            }
            for (const Hair& hair : hairs)
                creaturePaint(image, x, y, shade, creatureEllipse(px, py, hair.x, hair.y, 1.4, 1.0));
            creaturePaint(image, x, y, CreaturePalette::finchDark, creatureEllipse(px, py, 38.0, 15.5, 1.3, 1.3));
            // Legs: the hind leg under the back, the fore leg under the head.
            creaturePaint(image, x, y, shade, creatureEllipse(px, py, 14.0, 29.0, 5.0, 2.0));
            creaturePaint(image, x, y, shade, creatureEllipse(px, py, 31.0, 29.0, 2.0, 2.5));
        }
    return image;
}

} // namespace

Image fish() {
    const int w = 32, h = 16;
    Image image(w, h, 4, Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            // The tail: a fork opening to the left edge.
            if (px < 10.0) {
                const double half = 1.0 + (10.0 - px) * 0.6;
                creaturePaint(image, x, y, CreaturePalette::fishFin,
                              std::clamp(half - std::fabs(py - 8.0) + 0.5, 0.0, 1.0));
            }
            creaturePaint(image, x, y, CreaturePalette::fishBody, creatureEllipse(px, py, 18.0, 8.0, 12.0, 6.0));
            // A fin on the back and the eye.
            creaturePaint(image, x, y, CreaturePalette::fishFin, creatureEllipse(px, py, 16.0, 2.5, 4.0, 1.5));
            creaturePaint(image, x, y, CreaturePalette::finchDark, creatureEllipse(px, py, 25.0, 6.5, 1.2, 1.2));
        }
    return image;
}

Image finchCalm() { return creatureFinch(CreaturePalette::finchCalm, false, 0xF1C4u); }
Image finchAlarm() { return creatureFinch(CreaturePalette::finchAlarm, true, 0xF1C4u); }
Image rabbitCalm() { return creatureRabbit(CreaturePalette::rabbitCalm, false, 0x4AB1u); }
Image rabbitPanic() { return creatureRabbit(CreaturePalette::rabbitPanic, true, 0x4AB1u); }
Image dawCalm() { return creatureFinch(CreaturePalette::dawCalm, false, 0xDA3Au); }
Image dawAlarm() { return creatureFinch(CreaturePalette::dawAlarm, true, 0xDA3Au); }

} // namespace DataGen
