// The HUD drawn for real: a progress bar at 30 of 100 shows its foreground
// over the left 30 % of its background, and the sliver counter's label
// reads and draws "3/10".
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/hud/ProgressBar.h"
#include "Kestrane/hud/ShowSliverCount.h"
#include "componentsystem/ComponentManager.h"
#include "components/logic/Timer.h"
#include "components/logic/UniqueObject.h"
#include "components/rendering/BitmapFontLabel.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionManager.h"
#include "resources/FontManager.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;
using KestraneTest::Rgb;

// Builds a progress bar and a sliver counter in one scene, brings each to its final state by
// stepping its manager by hand, then renders one frame and samples colours from it. openScene
// prepares the shader, materials and camera; the test body adds textures, font and nodes. Failures
// are gathered in Problems, so a setup step that cannot go on returns with a reason. The bar
// covers y 3 to 5 and the counter is sampled from -4 to -2, so neither disturbs the other's
// samples.
class HudGL : public KestraneTest::DrawnTest {
protected:
    // A material that fails to load is only recorded, but without a shader on "textured" the scene
    // is refused, as no colour probe could mean anything.
    bool openScene(Problems& problems) override {
        shader("hudGlShader", KestraneTest::texturedVertex, KestraneTest::texturedFragment);
        for (const char* name : {"defaultMaterial", "textured", "font"})
            problems.check(material(name, "hudGlShader") != nullptr, name);
        const Material* textured = MaterialManager::instance().find(FixedSymbol("textured"));
        if (!textured || !textured->shader()) {
            problems.check(false, "no shader");
            return false;
        }
        // Only the name is set here; the texture itself is made at the start of the test body.
        TextureManager::instance().setDefaultName(FixedSymbol("hudGlWhite"));
        PropertyReferenceManager::instance().init();
        // The manager is a singleton, and records left in it could add to the stored count.
        UniqueObjectManager::instance().clear();
        addCamera();
        return true;
    }
    // Full names are not refreshed here; the caller does that on the parent once its children are
    // attached.
    static Node* child(const char* name, Node* parent, V2f at, u32 layer) {
        Node* node = Node::create(name, Symbol());
        parent->addChild(node->handle());
        node->setLayer(layer);
        node->setPosition(at);
        return node;
    }
};

TEST_F(HudGL, BarAtThirtyPercentAndCounterAtThreeOfTen) {
    run([this](Problems& problems) {
        // With a plain white texture, the sprites' colours come from blendColor alone.
        if (!texture("hudGlWhite", 16, 16, 1, KestraneTest::image(16, 16, [](i32, i32) { return Rgb{255, 255, 255}; })))
            return problems.check(false, "no texture");

        // The bar: 20 units wide at (0, 4); blue background, red foreground
        // drawn over it, the middleground hidden.
        Node* bar = Node::create("hudBar", Symbol());
        bar->setLayer(Layer::main);
        bar->setPosition(V2f(0.0f, 4.0f));
        bar->refreshFullName(false);
        // One definition serves all three sprites and is altered between loads, so visible has to
        // be switched back on before the foreground.
        SpriteRenderer::Def fill;
        fill.size = V2f(20.0f, 2.0f);
        fill.blendColor = color4f(0.0f, 0.0f, 1.0f, 1.0f);
        load<SpriteRenderer>(child("background", bar, V2f(0.0f, 0.0f), Layer::main), fill);
        fill.visible = false;
        // It shares the foreground's layer and would take the same left part of the bar in blue,
        // so it is hidden to keep the red probes unambiguous.
        load<SpriteRenderer>(child("middleground", bar, V2f(0.0f, 0.0f), Layer::main + 1), fill);
        fill.visible = true;
        fill.blendColor = color4f(1.0f, 0.0f, 0.0f, 1.0f);
        load<SpriteRenderer>(child("foreground", bar, V2f(0.0f, 0.0f), Layer::main + 1), fill);
        // The timers merely hold float properties for the bar to read: 30 of 100 gives a ratio of
        // 0.3.
        Timer::Def value;
        value.duration = 30.0f;
        load<Timer>(child("current", bar, V2f(0.0f, 0.0f), Layer::main), value);
        value.duration = 100.0f;
        load<Timer>(child("maximum", bar, V2f(0.0f, 0.0f), Layer::main), value);
        // The bar's value paths go through the children's names, so these are brought up to date
        // before the bar is loaded.
        bar->refreshFullName(true);
        TulvarGames::ProgressBar::Def barDef;
        barDef.currentValuePath = Symbol("owner.current:Timer/duration");
        barDef.maxValuePath = Symbol("owner.maximum:Timer/duration");
        load<TulvarGames::ProgressBar>(bar, barDef);
        // One step of 0.6 s outlasts the foreground's half-second animation. The fill is then 20 *
        // 0.3 = 6 units wide and starts at the left edge, -10.
        ActionManager::instance().update(0.6f, 0.6f);

        // The counter: a container with 3 of 10 on its root.
        const std::string fontText = "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"t\" size=\"8\" spacing=\"0,0\"/>\n"
                                     "  <common lineHeight=\"10\" base=\"8\" scaleW=\"32\" scaleH=\"8\" pages=\"1\"/>\n"
                                     "  <pages><page id=\"0\" file=\"ignored.png\"/></pages>\n  <chars>\n";
        std::string chars;
        // Just the characters "3/10" needs. Each gets an 8-pixel cell in the 32-pixel page, so
        // '3', at index 2, starts at x = 16.
        const int ids[] = {'0', '1', '3', '/'};
        for (int i = 0; i < 4; ++i)
            chars += "    <char id=\"" + std::to_string(ids[i]) + "\" x=\"" + std::to_string(8 * i) +
                     "\" y=\"0\" width=\"6\" height=\"8\" xoffset=\"0\" yoffset=\"1\" xadvance=\"7\" page=\"0\"/>\n";
        KestraneTest::writeAll(dir.file("hudGlFont.fnt"), fontText + chars + "  </chars>\n</font>\n");
        // The page is supplied as a texture of the font's own name, whatever file the font text
        // mentions. Being solid white, it turns each glyph into a filled rectangle that is easy to
        // sample.
        if (!texture("hudGlFont", 32, 8, 1,
                     KestraneTest::image(32, 8, [](i32, i32) { return Rgb{255, 255, 255}; })))
            return problems.check(false, "no font page");
        Font::Definition definition;
        definition.path = FixedSymbol(dir.file("hudGlFont.fnt"));
        if (!FontManager::instance().create(FixedSymbol("hudGlFont"), definition))
            return problems.check(false, "no font");

        Node* hud = Node::create("hudRoot", Symbol());
        hud->refreshFullName(false);
        UniqueObject::Def unique;
        unique.originalLevel = FixedSymbol("K.a");
        unique.originalPath = FixedSymbol("hudRoot");
        UniqueObject* identity = load<UniqueObject>(hud, unique);
        // The capacity keeps its default, which must be 10 for the label to read "3/10".
        TulvarGames::SliverContainer::Def containerDef;
        containerDef.templateName = Symbol("Sliver");
        load<TulvarGames::SliverContainer>(hud, containerDef);
        // Each record has its own path, so the three count as different slivers, and their
        // template name matches the container's.
        for (int i = 0; i < 3; ++i) {
            UniqueObjectIdentity sliver;
            sliver.levelName = FixedSymbol("K.a");
            sliver.path = FixedSymbol(("meadow.sliver" + std::to_string(i)).c_str());
            sliver.templateName = FixedSymbol("Sliver");
            UniqueObjectManager::instance().storeInContainer(identity->identity(), sliver);
        }
        Node* counter = child("counter", hud, V2f(0.0f, -3.0f), Layer::main);
        hud->refreshFullName(true);
        BitmapFontLabel::Def labelDef;
        labelDef.font = Symbol("hudGlFont");
        labelDef.uppercase = false;
        BitmapFontLabel* label = load<BitmapFontLabel>(counter, labelDef);
        load<ShowSliverCount>(counter, ShowSliverCount::Def());
        // The counter writes its text in this phase, so it has to run before the frame is drawn.
        // Checking the text first tells a wrong count from a drawing failure.
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
        problems.check(label->text() == "3/10", "the label reads \"" + label->text() + "\"");

        const Pixels pixels = frame();
        // The fill spans -10 .. -4; the background the rest up to 10.
        for (f32 x : {-9.5f, -7.0f, -4.5f})
            KestraneTest::probe(problems, pixels, x, 4.0f, Rgb{255, 0, 0}, "fill at " + std::to_string(x));
        // The nearest probes on either side of the boundary at -4 are -4.5 and -3.5, half a unit
        // away, so blending at the edge does not matter.
        for (f32 x : {-3.5f, 0.0f, 9.0f})
            KestraneTest::probe(problems, pixels, x, 4.0f, Rgb{0, 0, 255}, "background at " + std::to_string(x));
        // Roughly 1,200 points are sampled around the counter. More than 100 near-white ones prove
        // that glyphs were drawn, not which ones; the text check covers that.
        int lit = 0;
        for (f32 y = -4.0f; y <= -2.0f; y += 0.1f)
            for (f32 x = -3.0f; x <= 3.0f; x += 0.1f) {
                const Rgb c = KestraneTest::colourAt(pixels, x, y);
                lit += c.r > 200 && c.g > 200 && c.b > 200;
            }
        problems.check(lit > 100, "the counter's glyphs: " + std::to_string(lit) + " lit samples");
        UniqueObjectManager::instance().clear();
    });
}

} // namespace
