// Rectangles and render clones drawn for real: a window with a GL context
// (run under Xvfb), the engine's render manager, and pixels read back.
// Each test draws in a child process under the sanitizers
// (support/DrawnTest.h).
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "components/rendering/PrimitiveRenderer.h"
#include "components/rendering/RenderClone.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

std::string rgb(const u8* p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

class RectAndCloneGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        shader("rcTexShader", KestraneTest::texturedVertex, KestraneTest::texturedFragment);
        shader("rcFlatShader", KestraneTest::flatVertex, KestraneTest::flatFragment);
        for (const auto& [name, shaderName] : {std::pair{"defaultMaterial", "rcFlatShader"},
                                               std::pair{"flat", "rcFlatShader"},
                                               std::pair{"textured", "rcTexShader"}})
            problems.check(material(name, shaderName) != nullptr, name);
        const Material* flat = MaterialManager::instance().find(FixedSymbol("flat"));
        const Material* textured = MaterialManager::instance().find(FixedSymbol("textured"));
        if (!flat || !flat->shader() || !textured || !textured->shader()) {
            problems.check(false, "no shader");
            return false;
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        addCamera();
        return true;
    }

    // One normal frame's render work: phases 512 to 4096 with the node pass,
    // then the drawing; the window's pixels.
    Pixels frame() {
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameAnimation));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameLate));
        Node::processPendingChanges();
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
        ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRenderLate));
        KestraneTest::drawScreen(width, height);
        ComponentManager::update(static_cast<i32>(UpdatePhase::PostRender));
        return KestraneTest::readScreen(width, height);
    }
};

// Two opaque rectangles overlapping at the origin, red on layer 20 and green
// on layer 21, each built as a level builds it: the Def, then the node's
// layer (the green one's node first sat under a parent of layer 5, as a
// node moved to another layer does), then the depth the scene spreads. The
// depth test must show green, whichever is submitted first.
TEST_F(RectAndCloneGL, HigherLayerRectangleCoversTheLowerInEitherOrder) {
    run([this](Problems& problems) {
        for (bool redFirst : {true, false}) {
            const std::string order = redFirst ? "red first: " : "green first: ";
            Node* holder = Node::create("holder", Symbol());
            holder->setLayer(5);
            auto build = [&](const char* name, Layer::Value layer, f32 z, color4f colour, f32 x) {
                Node* node = Node::create(name, Symbol());
                if (layer == 21) {
                    holder->addChild(node->handle());
                    node->updateLayer(holder->layer());
                }
                node->setPosition(V2f(x, 0.0f));
                RectRenderer::Def def;
                def.size = V2f(6.0f, 6.0f);
                def.blendColor = colour;
                RectRenderer* rect = load<RectRenderer>(node, def);
                node->setLayer(layer);
                rect->setLayerZ(z);
            };
            auto red = [&] { build("red", 20, 14.0f, color4f(1.0f, 0.0f, 0.0f, 1.0f), -1.0f); };
            auto green = [&] { build("green", 21, 1.0f, color4f(0.0f, 1.0f, 0.0f, 1.0f), 1.0f); };
            if (redFirst) {
                red();
                green();
            } else {
                green();
                red();
            }
            const Pixels pixels = frame();
            const u8* overlap = pixels.atWorld(0.0f, 0.0f);
            problems.check(overlap[1] > 250 && overlap[0] < 4, order + "the overlap is " + rgb(overlap));
            const u8* redOnly = pixels.atWorld(-3.0f, 0.0f);
            problems.check(redOnly[0] > 250 && redOnly[1] < 4, order + "red's own part is " + rgb(redOnly));
            const u8* greenOnly = pixels.atWorld(3.0f, 0.0f);
            problems.check(greenOnly[1] > 250 && greenOnly[0] < 4, order + "green's own part is " + rgb(greenOnly));
            Node::destroyAll();
        }
    });
}

// A blue sprite drawn after a red one in the same batch, cloned at (8, 0):
// the clone shows blue there in the same frame, never the red sprite.
TEST_F(RectAndCloneGL, CloneShowsItsSourcesFrameAtItsNodeInTheSameFrame) {
    run([this](Problems& problems) {
        const u8 colours[2][3] = {{255, 0, 0}, {0, 0, 255}};
        std::vector<u8> strip;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x) {
                const u8* c = colours[x / 16];
                strip.insert(strip.end(), {c[0], c[1], c[2], 255});
            }
        if (!texture("rcStrip", 32, 16, 2, strip))
            return problems.check(false, "no texture");
        auto sprite = [&](const char* name, u32 frameIndex, f32 x) {
            Node* node = Node::create(name, Symbol());
            node->refreshFullName(false);
            node->setLayer(Layer::main);
            node->setPosition(V2f(x, 0.0f));
            node->setScale(V2f(3.0f, 3.0f));
            SpriteRenderer::Def def;
            def.texture = Symbol("rcStrip");
            def.frame = frameIndex;
            load<SpriteRenderer>(node, def);
        };
        sprite("redSprite", 0, -8.0f);
        sprite("blueSprite", 1, 0.0f);
        Node* copy = Node::create("copy", Symbol());
        copy->setLayer(Layer::main);
        copy->setPosition(V2f(8.0f, 2.0f));
        RenderClone::Def def;
        def.original = Symbol("blueSprite");
        load<RenderClone>(copy, def);

        for (int n = 0; n < 3; ++n) {
            const std::string which = "frame " + std::to_string(n) + ": ";
            const Pixels pixels = frame();
            const u8* clone = pixels.atWorld(8.0f, 2.0f);
            problems.check(clone[2] > 250 && clone[0] < 4, which + "the clone shows " + rgb(clone));
            const u8* source = pixels.atWorld(0.0f, 0.0f);
            problems.check(source[2] > 250 && source[0] < 4, which + "the source shows " + rgb(source));
            int red = 0;
            for (f32 y = -1.0f; y <= 5.0f; y += 0.25f)
                for (f32 x = 5.0f; x <= 11.0f; x += 0.25f)
                    red += pixels.atWorld(x, y)[0] > 8;
            problems.check(red == 0, which + std::to_string(red) + " red samples around the clone");
        }
    });
}

} // namespace
