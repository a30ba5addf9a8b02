#pragma once
// An 8-bit image with 3 (RGB) or 4 (RGBA) channels, rows top to bottom, and
// the few drawing operations the generated pictures are made of. Colours
// are given as RGBA; an RGB image ignores the alpha of what it is given
// except where a colour is blended over it.
#include <cstdint>
#include <vector>

namespace DataGen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Image {
public:
    Image(int width, int height, int channels, Rgba fill = Rgba{0, 0, 0, 0});

    int width() const { return m_width; }
    int height() const { return m_height; }
    int channels() const { return m_channels; }
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    Rgba get(int x, int y) const;
    // Writes the colour as it is; outside the image nothing happens.
    void set(int x, int y, Rgba colour);
    // "Source over": the colour's alpha mixes it with what is there.
    void blend(int x, int y, Rgba colour);
    void fillRect(int x, int y, int w, int h, Rgba colour);
    // A one-pixel outline of the rectangle.
    void frameRect(int x, int y, int w, int h, Rgba colour);
    // Gives every clear texel (alpha 0) the colour of the covered texels
    // nearest to it, spreading outwards ring by ring with the picture's
    // edges wrapped, as a repeating texture has them; alpha stays 0. A
    // filtered texture mixes a clear texel's colour into its neighbours':
    // left black, every outline would be drawn with a dark rim.
    void bleedIntoClear();
    // Clears the bottom row. A picture that repeats sideways is drawn with
    // the texture's "repeat" wrap in both directions, so the quad's top edge
    // is filtered with the bottom row: over a clear top row a covered bottom
    // row draws a thin line along the top of the layer.
    void clearBottomRow();

private:
    int m_width, m_height, m_channels;
    std::vector<std::uint8_t> m_bytes;
};

// Mixes a and b: t = 0 gives a, t = 1 gives b (all four channels).
Rgba mix(Rgba a, Rgba b, double t);

// A small deterministic generator (xorshift32): the same seed gives the same
// pictures everywhere, whatever the C library's rand does.
class Random {
public:
    explicit Random(std::uint32_t seed) : m_state(seed ? seed : 1u) {}
    std::uint32_t next();
    // Uniform in [0, 1).
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }

private:
    std::uint32_t m_state;
};

// Smooth value noise in [0, 1] over a lattice of the given cell size; the
// lattice values come from the seed.
double valueNoise(double x, double y, double cell, std::uint32_t seed);
// The same noise repeating every `columns` cells along x (none when 0), so
// that a picture as wide as a whole number of cells tiles side by side.
double tiledValueNoise(double x, double y, double cell, std::uint32_t seed, int columns);

} // namespace DataGen
