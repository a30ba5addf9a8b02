// The progress circle drawn for real: a window with a GL context (run
// under Xvfb), the engine's render manager, and pixels read back. Each test
// draws in a child process under the sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "components/ui/ProgressCircle.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;
using KestraneTest::Rgb;

class ProgressCircleGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        shader("pcGlShader", KestraneTest::texturedVertex, KestraneTest::texturedFragment);
        for (const char* name : {"defaultMaterial", "textured"})
            problems.check(material(name, "pcGlShader") != nullptr, name);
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

// Eight notches of radius 3, three active, on a texture whose frame 0 is
// red and frame 1 blue: the three notches clockwise from the top are red,
// the other five blue, and the centre stays dark.
TEST_F(ProgressCircleGL, ActiveNotchesShowFrameZeroClockwiseFromTheTop) {
    run([this](Problems& problems) {
        const std::vector<u8> twoFrames =
            KestraneTest::image(32, 16, [](i32 x, i32) { return x < 16 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; });
        if (!texture("pcGlFrames", 32, 16, 2, twoFrames))
            return problems.check(false, "no texture");
        Node* node = Node::create("pcGlCircle", Symbol());
        node->setLayer(Layer::main);
        ProgressCircle::Def def;
        def.texture = Symbol("pcGlFrames");
        def.size = V2f(3.0f, 3.0f);
        def.notches = 8;
        def.activeNotches = 3;
        load<ProgressCircle>(node, def);

        const Pixels pixels = frame();
        const f32 pi = 3.14159265f;
        // The middle of notch i: on its direction, half a side beyond the
        // chord.
        const f32 middle = 3.0f * std::cos(pi / 8.0f) + 3.0f * std::sin(pi / 8.0f);
        for (u32 i = 0; i < 8; ++i) {
            const f32 direction = pi / 2.0f - static_cast<f32>(i) * pi / 4.0f;
            const Rgb expected = i < 3 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
            KestraneTest::probe(problems, pixels, middle * std::cos(direction), middle * std::sin(direction), expected,
                                "notch " + std::to_string(i));
        }
        KestraneTest::probe(problems, pixels, 0.0f, 0.0f, Rgb{0, 0, 0}, "the centre");
    });
}

} // namespace
