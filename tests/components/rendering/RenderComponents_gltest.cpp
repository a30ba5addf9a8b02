// Sprites and labels drawn for real: a window with a GL context (run under
// Xvfb), the engine's render manager, and the pixels read back. Each test
// draws in a child process under the sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
#include "support/TempDir.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;
using KestraneTest::writeAll;

// A rectangle of window pixels, x0 <= x < x1, y0 <= y < y1 (y upwards).
struct Box {
    i32 x0, y0, x1, y1;
    bool contains(i32 x, i32 y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    Box grown(i32 by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};
// The window pixels of a world rectangle.
Box pixelsOf(f32 left, f32 bottom, f32 right, f32 top) {
    auto px = [](f32 world) { return static_cast<i32>((world + 12.8f) * 10.0f + 0.5f); };
    auto py = [](f32 world) { return static_cast<i32>((world + 7.2f) * 10.0f + 0.5f); };
    return {px(left), py(bottom), px(right), py(top)};
}

// The window: 256 x 144 pixels showing 25.6 x 14.4 world units around the
// origin, ten pixels to a unit; sprites, labels and their fallbacks drawn
// through one textured shader.
class RenderComponentsGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        shader("glSpriteShader", KestraneTest::texturedVertex, KestraneTest::texturedFragment);
        for (const char* name : {"defaultMaterial", "textured", "font"})
            problems.check(material(name, "glSpriteShader") != nullptr, name);
        const Material* textured = MaterialManager::instance().find(FixedSymbol("textured"));
        if (!textured || !textured->shader()) {
            problems.check(false, "no shader");
            return false;
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        addCamera();
        return true;
    }
};

} // namespace

// Frame 2 (blue) of a strip of red, green, blue and yellow frames, on a
// unit sprite scaled by (4, 2) at (3, -2): blue exactly there, black
// everywhere else (the ring of edge pixels may mix with the neighbours).
TEST_F(RenderComponentsGL, SpriteShowsItsFrameWhereItsNodePutsIt) {
    run([this](Problems& problems) {
    const u8 colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    std::vector<u8> strip;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 64; ++x) {
            const u8* c = colours[x / 16];
            strip.insert(strip.end(), {c[0], c[1], c[2], 255});
        }
    if (!texture("glStrip", 64, 16, 4, strip))
        return problems.check(false, "no texture");
    Node* node = Node::create("glSprite", Symbol());
    node->setLayer(Layer::main);
    node->setPosition(V2f(3.0f, -2.0f));
    node->setScale(V2f(4.0f, 2.0f));
    SpriteRenderer::Def def;
    def.texture = Symbol("glStrip");
    def.frame = 2;
    load<SpriteRenderer>(node, def);

    const Pixels pixels = frame();
    const Box sprite = pixelsOf(1.0f, -3.0f, 5.0f, -1.0f);
    const Box inner = sprite.grown(-3);
    const Box outer = sprite.grown(1);
    int blue = 0, wrongInside = 0, litOutside = 0;
    for (i32 y = 0; y < height; ++y)
        for (i32 x = 0; x < width; ++x) {
            const u8* p = pixels.at(x, y);
            if (inner.contains(x, y)) {
                const bool isBlue = p[0] < 4 && p[1] < 4 && p[2] > 250;
                blue += isBlue;
                wrongInside += !isBlue;
            } else if (!outer.contains(x, y)) {
                litOutside += (p[0] | p[1] | p[2]) != 0;
            }
        }
    problems.check(wrongInside == 0, std::to_string(wrongInside) + " pixels inside the sprite are not blue");
    problems.check(blue == (inner.x1 - inner.x0) * (inner.y1 - inner.y0), "blue pixels: " + std::to_string(blue));
    problems.check(litOutside == 0, std::to_string(litOutside) + " pixels lit outside the sprite");

    // Frame 0 after a frame change: red in the same place.
    node->getComponent<SpriteRenderer>()->setFrame(0);
    const Pixels red = frame();
    const u8* centre = red.at((sprite.x0 + sprite.x1) / 2, (sprite.y0 + sprite.y1) / 2);
    problems.check(centre[0] > 250 && centre[2] < 4, "frame 0 is not red");
    });
}

// "AB" in a small font whose glyph cells are white: lit pixels only inside
// the text block the layout gives (the label's size around its aligned
// origin), and some there.
TEST_F(RenderComponentsGL, LabelPutsGlyphPixelsInsideItsTextBlock) {
    run([this](Problems& problems) {
    const std::string fontText = "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"t\" size=\"8\" spacing=\"0,0\"/>\n"
                                 "  <common lineHeight=\"10\" base=\"8\" scaleW=\"16\" scaleH=\"8\" pages=\"1\"/>\n"
                                 "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n  <chars>\n"
                                 "    <char id=\"65\" x=\"0\" y=\"0\" width=\"6\" height=\"8\" xoffset=\"0\" "
                                 "yoffset=\"1\" xadvance=\"7\" page=\"0\"/>\n"
                                 "    <char id=\"66\" x=\"8\" y=\"0\" width=\"6\" height=\"8\" xoffset=\"0\" "
                                 "yoffset=\"1\" xadvance=\"7\" page=\"0\"/>\n"
                                 "  </chars>\n</font>\n";
    writeAll(dir.file("glFont.fnt"), fontText);
    std::vector<u8> page;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool glyph = (x % 8) < 6;
            page.insert(page.end(), {255, 255, 255, static_cast<u8>(glyph ? 255 : 0)});
        }
    if (!texture("glFont", 16, 8, 1, page))
        return problems.check(false, "no page");
    Font::Definition definition;
    definition.path = FixedSymbol(dir.file("glFont.fnt"));
    if (!FontManager::instance().create(FixedSymbol("glFont"), definition))
        return problems.check(false, "no font");

    Node* node = Node::create("glLabel", Symbol());
    node->setLayer(Layer::main);
    node->setPosition(V2f(2.0f, 1.0f));
    node->setScale(V2f(0.5f, 0.5f));
    BitmapFontLabel::Def def;
    def.font = Symbol("glFont");
    def.text = "ab";
    BitmapFontLabel* label = load<BitmapFontLabel>(node, def);

    const Pixels pixels = frame();
    // Two advances of 7 plus the default tracking of 1 each, one line.
    if (label->size() != V2f(16.0f, 10.0f))
        return problems.check(false, "the label is not 16 by 10");
    // Centred: the block spans -8..8 by -5..5 in font pixels around the
    // node, halved by its scale.
    const Box block = pixelsOf(2.0f - 4.0f, 1.0f - 2.5f, 2.0f + 4.0f, 1.0f + 2.5f);
    const Box tolerance = block.grown(1);
    int inside = 0, outside = 0;
    for (i32 y = 0; y < height; ++y)
        for (i32 x = 0; x < width; ++x) {
            const u8* p = pixels.at(x, y);
            if ((p[0] | p[1] | p[2]) == 0)
                continue;
            if (tolerance.contains(x, y))
                ++inside;
            else
                ++outside;
        }
    problems.check(inside > 2 * 20 * 30, "too few glyph pixels (two glyphs of about 30 by 40): " + std::to_string(inside));
    problems.check(outside == 0, std::to_string(outside) + " pixels lit outside the text block");
    });
}
