// Particle quads drawn for real with the game's own "particles" shader: a
// window with a GL context (run under Xvfb), the engine's render manager,
// and the pixels read back. Each test draws in a child process under the
// sanitizers (support/DrawnTest.h).
#include <gtest/gtest.h>

#include <string>

#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleTestSupport.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "resources/MaterialManager.h"
#include "resources/TextureManager.h"
#include "support/DrawnTest.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using namespace TUL;
using KestraneTest::Pixels;
using KestraneTest::Problems;

// The window: 256 x 144 pixels showing 25.6 x 14.4 world units around the
// origin, ten pixels to a unit.
class ParticleQuadsGL : public KestraneTest::DrawnTest {
protected:
    bool openScene(Problems& problems) override {
        const std::string folder = KestraneTest::sourceDir() + "/data/global/shaders/";
        const std::string vertex = KestraneTest::readAll(folder + "particles.vert");
        const std::string fragment = KestraneTest::readAll(folder + "particles.frag");
        if (vertex.empty() || fragment.empty()) {
            problems.check(false, "the particles shader's files are missing");
            return false;
        }
        shader("particlesShader", vertex.c_str(), fragment.c_str());
        const Material* particles = material("particles", "particlesShader");
        if (!particles || !particles->shader()) {
            problems.check(false, "no particles material");
            return false;
        }
        TextureManager::instance().setDefaultName(FixedSymbol("defaultTexture"));
        if (!texture("defaultTexture", 4, 4, KestraneTest::image(4, 4, [](i32, i32) {
                         return KestraneTest::Rgb{255, 255, 255};
                     }))) {
            problems.check(false, "no default texture");
            return false;
        }
        addCamera();
        return true;
    }
};

} // namespace

// Two particles of 2 x 2 units, a red one at (-5, 2) and a green one at
// (4, -3): their colours there, black around and between them.
TEST_F(ParticleQuadsGL, QuadsAppearAtTheParticlesPlacesInTheirColours) {
    run([this](Problems& problems) {
        Node* node = Node::create("glSparks", Symbol());
        node->setLayer(Layer::main);
        ParticleSystem::Def systemDef = KestraneTest::particleDef();
        systemDef.burst = true;
        systemDef.enabled = false;
        systemDef.lifetime = 100.0f;
        systemDef.emissionRate = 1.5f / 100.0f;
        auto* system = KestraneTest::addParticleComponent<ParticleSystem>(node, systemDef);
        if (!system || system->particleCount() != 2)
            return problems.check(false, "the system has no two particles");
        load<ParticleRenderer>(node, ParticleRenderer::Def());
        Particle* p = system->particles();
        p[0].position = V2f(-5.0f, 2.0f);
        p[0].color = color4f(1.0f, 0.0f, 0.0f, 1.0f);
        p[1].position = V2f(4.0f, -3.0f);
        p[1].color = color4f(0.0f, 1.0f, 0.0f, 1.0f);
        for (i32 i = 0; i < 2; ++i)
            p[i].scale = V2f(2.0f, 2.0f);

        const Pixels pixels = frame();
        const KestraneTest::Rgb red{255, 0, 0}, green{0, 255, 0}, black{0, 0, 0};
        KestraneTest::probe(problems, pixels, -5.0f, 2.0f, red, "the red particle");
        KestraneTest::probe(problems, pixels, -5.7f, 1.3f, red, "the red particle's corner");
        KestraneTest::probe(problems, pixels, 4.0f, -3.0f, green, "the green particle");
        KestraneTest::probe(problems, pixels, 4.7f, -2.3f, green, "the green particle's corner");
        for (const V2f at : {V2f(0.0f, 0.0f), V2f(-5.0f, 3.5f), V2f(-6.5f, 2.0f), V2f(4.0f, -4.5f), V2f(5.5f, -3.0f)})
            KestraneTest::probe(problems, pixels, at.x, at.y, black, "nothing");

        // Moved, the quad follows in the next frame.
        p[0].position = V2f(-8.0f, -4.0f);
        const Pixels moved = frame();
        KestraneTest::probe(problems, moved, -8.0f, -4.0f, red, "the moved particle");
        KestraneTest::probe(problems, moved, -5.0f, 2.0f, black, "where it was");
    });
}
