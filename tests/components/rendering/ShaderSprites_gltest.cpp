// Textured paths, bezels, gradient and moving-texture sprites drawn for
// real: a window with a GL context (run under Xvfb), the engine's render
// manager, fixture shaders for "gradient" and "movingTextureAlpha", and
// the colours read back at probe points. Each test draws in a child
// process under the sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "components/motion/Path.h"
#include "components/rendering/Bezel.h"
#include "components/rendering/GradientRenderer.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "components/rendering/TexturedPathRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

// Top colour where v is 0 (the quad's top edge), bottom colour where it is 1.
const char* gradientSource = "uniform float scale;\n"
                             "uniform vec4 blendcolorTop;\n"
                             "uniform vec4 blendcolorBottom;\n"
                             "varying vec2 v_texcoord;\n"
                             "void main() {\n"
                             "    gl_FragColor = mix(blendcolorTop, blendcolorBottom, clamp(v_texcoord.y * scale, 0.0, 1.0));\n"
                             "}\n";
// The texture scrolls by speed units per second of engine time.
const char* movingSource = "uniform sampler2D u_texture;\n"
                           "uniform vec4 u_blendcolor;\n"
                           "uniform float time;\n"
                           "uniform vec2 scale;\n"
                           "uniform vec2 speed;\n"
                           "varying vec2 v_texcoord;\n"
                           "void main() {\n"
                           "    gl_FragColor = texture2D(u_texture, v_texcoord * scale + speed * time) * u_blendcolor;\n"
                           "}\n";

constexpr u32 wrapRepeat = 10497;
constexpr u32 wrapClampToEdge = 33071;

using KestraneTest::colourAt;
using KestraneTest::image;
using KestraneTest::near;
using KestraneTest::probe;
using KestraneTest::Rgb;

const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, grey{128, 128, 128};

class ShaderSpritesGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        const struct {
            const char* name;
            const char* source;
            std::vector<std::pair<const char*, const char*>> parameters;
        } shaders[] = {
            {"txTextured", KestraneTest::texturedFragment, {}},
            {"txGradient", gradientSource, {}},
            {"txMoving", movingSource, {{"time", "f32"}, {"scale", "V2f"}, {"speed", "V2f"}}},
        };
        for (const auto& s : shaders)
            shader(s.name, KestraneTest::texturedVertex, s.source, s.parameters);
        const struct {
            const char* name;
            const char* shader;
            u32 wrap;
        } materials[] = {
            {"defaultMaterial", "txTextured", wrapClampToEdge}, {"textured", "txTextured", wrapClampToEdge},
            {"txRepeating", "txTextured", wrapRepeat},          {"gradient", "txGradient", wrapClampToEdge},
            {"movingTextureAlpha", "txMoving", wrapRepeat},
        };
        for (const auto& m : materials) {
            const Material* made = material(m.name, m.shader, m.wrap);
            if (!made || !made->shader() || made->shader()->program() == 0) {
                problems.check(false, std::string("no material ") + m.name);
                return false;
            }
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        addCamera();
        return true;
    }

    static Node* node(const char* name, V2f position, Node* parent = nullptr) {
        Node* made = Node::create(name, Symbol());
        if (parent) {
            parent->addChild(made->handle());
            made->refreshFullName(false);
            made->setDef(new Node::Def());
            made->updateLayer(parent->layer());
        } else {
            made->setLayer(Layer::main);
        }
        made->setPosition(position);
        return made;
    }
};

} // namespace

// A 32 x 32 texture of four quadrants (first rows: red, green; last rows:
// blue, yellow) fills a 14 x 12 rectangle with repeats of 4 units, its
// centre on the node's origin: the colour of a point depends only on where
// it lies in its 4 x 4 cell around the origin.
TEST_F(ShaderSpritesGL, TexturedPathRepeatsEveryScaleUnitsAroundTheNode) {
    run([this](Problems& problems) {
        if (!texture("txQuadrants", 32, 32, image(32, 32, [](i32 x, i32 y) {
                          return y < 16 ? (x < 16 ? red : green) : (x < 16 ? blue : yellow);
                      })))
            return problems.check(false, "no texture");
        const V2f origin(1.0f, 0.5f);
        Node* ground = node("txGround", origin);
        Path::Def outline;
        outline.points = {V2f(-7.0f, -6.0f), V2f(7.0f, -6.0f), V2f(7.0f, 6.0f), V2f(-7.0f, 6.0f)};
        load<Path>(ground, outline);
        TexturedPathRenderer::Def def;
        def.texture = Symbol("txQuadrants");
        def.material = Symbol("txRepeating");
        def.scale = V2f(4.0f, 4.0f);
        load<TexturedPathRenderer>(ground, def);

        const Pixels pixels = frame();
        // v runs against y: the first rows are above the origin.
        for (f32 cellX : {-4.0f, 0.0f, 4.0f})
            for (f32 cellY : {-4.0f, 0.0f}) {
                const std::string cell = "cell " + std::to_string(cellX) + ", " + std::to_string(cellY);
                const V2f c = origin + V2f(cellX, cellY);
                probe(problems, pixels, c.x + 1.0f, c.y + 1.0f, green, cell + " upper right");
                probe(problems, pixels, c.x - 1.0f, c.y + 1.0f, red, cell + " upper left");
                probe(problems, pixels, c.x - 1.0f, c.y - 1.0f, blue, cell + " lower left");
                probe(problems, pixels, c.x + 1.0f, c.y - 1.0f, yellow, cell + " lower right");
            }
        probe(problems, pixels, origin.x + 8.0f, origin.y, {0, 0, 0}, "outside the outline", 4);
    });
}

// A 16 x 16 texture with a 4-pixel corner of its own colour in each corner
// of the image and grey elsewhere, margin 4: the corners stay 4 units
// large at two panel sizes and under a parent scaled by 2. The image's
// first rows are at the panel's bottom (red lower left, green lower right).
TEST_F(ShaderSpritesGL, BezelCornersKeepTheMarginSize) {
    run([this](Problems& problems) {
        if (!texture("txCorners", 16, 16, image(16, 16, [](i32 x, i32 y) {
                          if (x < 4 && y < 4)
                              return red;
                          if (x >= 12 && y < 4)
                              return green;
                          if (x < 4 && y >= 12)
                              return blue;
                          if (x >= 12 && y >= 12)
                              return yellow;
                          return grey;
                      })))
            return problems.check(false, "no texture");
        struct Case {
            const char* what;
            V2f size;
            f32 parentScale;
            V2f onScreen;
        } cases[] = {
            {"16 x 10", V2f(16.0f, 10.0f), 1.0f, V2f(16.0f, 10.0f)},
            {"22 x 13", V2f(22.0f, 13.0f), 1.0f, V2f(22.0f, 13.0f)},
            {"10 x 6 under a parent scaled by 2", V2f(10.0f, 6.0f), 2.0f, V2f(20.0f, 12.0f)},
        };
        for (const Case& c : cases) {
            Node* parent = node("txPanelParent", V2f(0.0f, 0.0f));
            parent->setScale(V2f(c.parentScale, c.parentScale));
            Node* panelNode = node("txPanel", V2f(0.0f, 0.0f), parent);
            Bezel::Def def;
            def.texture = Symbol("txCorners");
            def.size = c.size;
            def.textureMargin = V2f(4.0f, 4.0f);
            load<Bezel>(panelNode, def);
            const Pixels pixels = frame();
            const f32 left = -c.onScreen.x / 2.0f, right = c.onScreen.x / 2.0f;
            const f32 bottom = -c.onScreen.y / 2.0f, top = c.onScreen.y / 2.0f;
            const std::string what = c.what;
            // Well inside each corner, and just inside and just outside its
            // inner edges.
            for (f32 in : {1.0f, 3.5f}) {
                probe(problems, pixels, left + in, bottom + in, red, what + ": lower left corner");
                probe(problems, pixels, right - in, bottom + in, green, what + ": lower right corner");
                probe(problems, pixels, left + in, top - in, blue, what + ": upper left corner");
                probe(problems, pixels, right - in, top - in, yellow, what + ": upper right corner");
            }
            probe(problems, pixels, left + 4.6f, bottom + 1.0f, grey, what + ": lower edge past the corner", 40);
            probe(problems, pixels, left + 1.0f, bottom + 4.6f, grey, what + ": left edge past the corner", 40);
            probe(problems, pixels, 0.0f, 0.0f, grey, what + ": centre", 4);
            probe(problems, pixels, right + 0.5f, 0.0f, {0, 0, 0}, what + ": outside", 4);
            Node::destroyAll();
        }
    });
}

// The fixture "gradient" shader mixes from the top colour at the quad's
// top to the bottom colour at its bottom; the renderer hands it both.
TEST_F(ShaderSpritesGL, GradientShowsTopAndBottomColours) {
    run([this](Problems& problems) {
        if (!texture("txWhite", 4, 4, image(4, 4, [](i32, i32) { return Rgb{255, 255, 255}; })))
            return problems.check(false, "no texture");
        Node* sky = node("txSky", V2f(0.0f, 0.0f));
        GradientRenderer::Def def;
        def.texture = Symbol("txWhite");
        def.size = V2f(20.0f, 10.0f);
        def.blendcolorTop = color4f(1.0f, 0.0f, 0.0f, 1.0f);
        def.blendcolorBottom = color4f(0.0f, 0.0f, 1.0f, 1.0f);
        load<GradientRenderer>(sky, def);
        const Pixels pixels = frame();
        probe(problems, pixels, 0.0f, 4.8f, red, "near the top", 16);
        probe(problems, pixels, 0.0f, -4.8f, blue, "near the bottom", 16);
        probe(problems, pixels, 0.0f, 0.05f, {128, 0, 128}, "half way", 16);
        probe(problems, pixels, 0.0f, 6.0f, {0, 0, 0}, "above the quad", 4);
    });
}

// The fixture "movingTextureAlpha" shader shifts the texture by speed x
// engine time: a sprite with speed (0.5, 0) over a strip of four colours
// shows another colour at the same point half a second later. (The
// shader's own initial speed is (1, 1): a speed that never reached the
// copy of the material would show a third colour.)
TEST_F(ShaderSpritesGL, MovingTextureScrollsWithEngineTime) {
    run([this](Problems& problems) {
        const Rgb stripes[4] = {red, green, blue, yellow};
        if (!texture("txStripes", 64, 16, image(64, 16, [&](i32 x, i32) { return stripes[x / 16]; })))
            return problems.check(false, "no texture");
        Node* water = node("txWater", V2f(0.0f, 0.0f));
        MovingTextureRenderer::Def def;
        def.texture = Symbol("txStripes");
        def.size = V2f(8.0f, 4.0f);
        def.scale = V2f(1.0f, 1.0f);
        def.speed = V2f(0.5f, 0.0f);
        load<MovingTextureRenderer>(water, def);

        // The engine's own frame clock moves game time. Each frame is cut
        // short after the input update, as a quit does, so nothing else of
        // the engine runs.
        Tulvar& engine = Tulvar::instance();
        f64 now = 100.0;
        engine.setClock([&now] { return now; });
        const bool wasRunning = Tulvar::running;
        Tulvar::running = false;
        auto advance = [&](f64 seconds) {
            for (f64 done = 0.0; done < seconds - 1e-9; done += 0.05) {
                now += 0.05;
                engine.update();
            }
        };
        advance(0.05);
        // The probe sits an eighth of the texture in from the left edge.
        auto expected = [&] {
            const f64 u = 0.125 + engine.gameTime() * 0.5;
            return stripes[static_cast<i32>(std::floor((u - std::floor(u)) * 4.0))];
        };
        const Rgb first = expected();
        const Pixels before = frame();
        advance(0.5);
        const Rgb second = expected();
        const Pixels after = frame();
        Tulvar::running = wasRunning;
        engine.setClock(nullptr);

        problems.check(!near(first, second, 0), "the engine's time did not move the texture a stripe");
        probe(problems, before, -3.0f, 0.0f, first, "first frame");
        probe(problems, after, -3.0f, 0.0f, second, "half a second later");
    });
}
