// Stateless GPU particles: the sort key, the emitter shape, the soup rule,
// the material rule, restarts and the eighteen uniforms of each draw.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "components/motion/Path.h"
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "core/Layer.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// Fixture for the plain stateless effect. Tests take the Def from sparks(), change what they are
// about and pass it to effect(), which loads and starts it. The load state set before that call
// decides whether the vertices go into the soup or are streamed, so tests set it first.
class GpuParticleSystemTest : public GpuEffectFixture {
protected:
    // A level's effect: Def, stage 2, then stages 3 and 4.
    GpuParticleSystem* effect(const GpuParticleSystem::Def& def, Node* node = nullptr) {
        GpuParticleSystem* system = load<GpuParticleSystem>(node ? node : make("sparks"), def);
        if (system)
            start(system);
        return system;
    }
    // Uses many different numbers, so that a value sent to the wrong uniform shows up. The two
    // flags that are on and the one that is off serve the same purpose.
    static GpuParticleSystem::Def sparks() {
        GpuParticleSystem::Def def;
        def.size = V2f(4.0f, 2.0f);
        def.instanceCount = 500;
        def.angularRangeRad = V2f(0.1f, 0.2f);
        def.angularVelocityRangeRad = V2f(0.3f, 0.4f);
        def.duration = 2.5f;
        def.emissionRate = 40.0f;
        def.excentricityRange = V2f(0.5f, 0.6f);
        def.force = V2f(0.7f, -0.8f);
        def.lifetimeRange = V2f(1.5f, 3.0f);
        def.mass = 2.0f;
        def.scaleRange = V2f(0.25f, 0.75f);
        def.targetScaleRange = V2f(1.25f, 1.75f);
        def.velocityRange = V4f(-1.0f, 1.0f, 2.0f, 4.0f);
        def.centrifugal = true;
        def.colorVariation = 0.125f;
        def.fadeOut = false;
        def.reverse = true;
        return def;
    }
    // A closed square of side 2, handed back so that a test can replace its points.
    Path* squarePath(Node* node) {
        auto* path = static_cast<Path*>(node->addComponent(static_cast<u16>(Path::s_componentType.id), nullptr));
        path->points = {V2f(0.0f, 0.0f), V2f(2.0f, 0.0f), V2f(2.0f, 2.0f), V2f(0.0f, 2.0f)};
        path->closed = true;
        return path;
    }
};

TEST_F(GpuParticleSystemTest, SortKeyCarriesTheNoiseTextureTrianglesAndTheStaticBitWithTheSoup) {
    struct Case {
        const char* name;
        bool running;
        u32 staticBit;
    };
    // The state is set before the effect is made, because the choice between soup and streaming
    // falls during its start. Only the loading row may carry the static bit.
    for (const Case& c : {Case{"loading", false, 1}, Case{"running", true, 0}}) {
        SceneState::setLoadState(c.running ? SceneState::Running : SceneState::Loading);
        GpuParticleSystem* system = effect(sparks(), make(c.name));
        ASSERT_NE(nullptr, system);
        EXPECT_EQ(!c.running, system->useSoup()) << c.name;
        const u64 key = system->drawEntry.sortKey;
        EXPECT_EQ(Renderer2D::textureSlot(plainNoise->glName()), Renderer2D::keyField(key, Renderer2D::TextureField));
        EXPECT_EQ(4u, Renderer2D::keyField(key, Renderer2D::PrimitiveField)) << c.name;
        EXPECT_EQ(c.staticBit, Renderer2D::keyField(key, Renderer2D::StaticField)) << c.name;
        EXPECT_EQ(system, system->drawEntry.owner);
        EXPECT_EQ(500u, system->drawEntry.instanceCount);
        EXPECT_EQ(V2f(64.0f, 32.0f), system->noiseTextureSize());
    }
}

TEST_F(GpuParticleSystemTest, WithoutNoiseTheDefaultTextureIsBoundAndTheLackToldOnce) {
    // Has to happen before the effect starts, since that is when it looks for its noise texture.
    TextureManager::instance().unload(FixedSymbol("noise"));
    const Texture* fallback = TextureManager::instance().find(FixedSymbol("defaultTexture"));
    ASSERT_NE(nullptr, fallback);
    ::testing::internal::CaptureStderr();
    GpuParticleSystem* system = effect(sparks());
    // Raised again (stage 3 once more): still one line.
    system->setInitStage(3);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Renderer2D::textureSlot(fallback->glName()),
              Renderer2D::keyField(system->drawEntry.sortKey, Renderer2D::TextureField));
    // The size follows the texture that is really bound, here the default one, and not the missing
    // noise.
    EXPECT_EQ(V2f(16.0f, 16.0f), system->noiseTextureSize());
    const std::size_t first = said.find("\"noise\"");
    EXPECT_NE(std::string::npos, first) << said;
    // The first and the last occurrence are at the same place, so the name was printed once. A
    // message that never came would pass this comparison too, which is why the check above is
    // needed.
    EXPECT_EQ(first, said.rfind("\"noise\"")) << said;
    drawFrame();
    EXPECT_EQ(1u, gl.count("glDrawArraysInstancedARB"));
}

TEST_F(GpuParticleSystemTest, EighteenUniformsGoOutInOrderWithTheirValues) {
    GpuParticleSystem* system = effect(sparks());
    // Starting the effect stamps the current time; a fixed number makes the expected call exact.
    system->spawnTime = 12.5f;
    gl.clear();
    system->preRender();
    auto at = [&](const char* name) { return double(location(name)); };
    // The literals are floats on purpose: the log keeps doubles, and 0.3f widened to double isn't
    // equal to 0.3. The spawn range comes from the size (4, 2), half of it to each side: -2 to 2
    // and -1 to 1. Flags go out as integers, the instance count as a float.
    const Calls expected = {
        Call("glUniform2f", {at("u_angularVelocityRangeRad"), 0.3f, 0.4f}),
        Call("glUniform1f", {at("u_duration"), 2.5f}),
        Call("glUniform1f", {at("u_emissionRate"), 40.0f}),
        Call("glUniform2f", {at("u_excentricityRange"), 0.5f, 0.6f}),
        Call("glUniform2f", {at("u_force"), 0.7f, -0.8f}),
        Call("glUniform2f", {at("u_lifetimeRange"), 1.5f, 3.0f}),
        Call("glUniform1f", {at("u_mass"), 2.0f}),
        Call("glUniform2f", {at("u_scaleRange"), 0.25f, 0.75f}),
        Call("glUniform2f", {at("u_targetScaleRange"), 1.25f, 1.75f}),
        Call("glUniform4f", {at("u_spawnPosRange"), -2.0f, 2.0f, -1.0f, 1.0f}),
        Call("glUniform1f", {at("u_spawnTime"), 12.5f}),
        Call("glUniform4f", {at("u_velocityRange"), -1.0f, 1.0f, 2.0f, 4.0f}),
        Call("glUniform1f", {at("u_particlesInSystem"), 500.0f}),
        Call("glUniform2f", {at("u_angularRangeRad"), 0.1f, 0.2f}),
        Call("glUniform1i", {at("u_centrifugal"), 1}),
        Call("glUniform1f", {at("u_colorVariation"), 0.125f}),
        Call("glUniform1i", {at("u_fadeOut"), 0}),
        Call("glUniform1i", {at("u_reverse"), 1}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST}),
        Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST}),
    };
    // Compares the entire log, so order matters and any additional call fails the test.
    EXPECT_EQ(expected, gl.calls);
    // The material parameter holds the noise texture's size.
    const auto* dim = static_cast<const Shader::Parameter<V2f>*>(
        system->drawMaterial()->parameter(FixedSymbol("u_noiseTextureDim")));
    ASSERT_NE(nullptr, dim);
    EXPECT_EQ(V2f(64.0f, 32.0f), dim->value);
}

// Locations are looked up per material, so after a change the old ones must not be used for the
// new shader.
TEST_F(GpuParticleSystemTest, UniformsTheShaderLacksAreNotSentAndANewMaterialIsLookedUpAgain) {
    GpuParticleSystem* system = effect(sparks());
    // A shader that declares only the spawn time.
    gl.activeAttributes = {"a_position"};
    Shader::Definition sparse;
    sparse.declarations[FixedSymbol("u_spawnTime")] = FixedSymbol("f32");
    ShaderManager::instance().create(FixedSymbol("gpuSparseShader"), sparse);
    material("gpuSparse", "gpuSparseShader");
    system->setMaterial(Symbol("gpuSparse"));
    // The frame's queueing notices the new material.
    drawFrame();
    // The frame has uploaded the material's own values as well; only the calls of the effect are
    // of interest from here.
    gl.clear();
    system->preRender();
    Calls uniforms;
    // Searching backwards from position 0 tests for a prefix. It leaves out the texture filter
    // calls, which preRender makes too.
    for (const Call& c : gl.calls)
        if (c.function.rfind("glUniform", 0) == 0)
            uniforms.push_back(c);
    EXPECT_EQ((Calls{Call("glUniform1f", {double(location("u_spawnTime")), system->spawnTime})}), uniforms);
    // GL's answer for a uniform that the program doesn't have.
    EXPECT_EQ(-1, system->uniformLocation(GpuParticleSystem::Mass));
}

// The emitter is the area of the shape node's path. Without a usable node or path it falls back to
// a triangle.
TEST_F(GpuParticleSystemTest, EmitterShapeFromTheShapeNode) {
    Node* holder = make("holder");
    GpuParticleSystem::Def def = sparks();
    GpuParticleSystem* plain = effect(def, holder);
    const f32 z = Layer::depthOf(plain);
    // With no shape node the emitter is a triangle of width and height 1 around the origin, at the
    // depth of the effect's layer.
    EXPECT_EQ((std::vector<V3f>{V3f(-0.5f, -0.5f, z), V3f(0.5f, -0.5f, z), V3f(0.0f, 0.5f, z)}), plain->vertices());
    // Switched off so that it can't add to the draws counted below.
    plain->setActive(false);

    Node* square = make("square", holder);
    squarePath(square);
    Node* line = make("line", holder);
    auto* twoPoints = squarePath(line);
    // Two points enclose no area, so this path exists but yields no triangles.
    twoPoints->points = {V2f(0.0f, 0.0f), V2f(1.0f, 0.0f)};
    Node* bare = make("bare", holder);

    struct Case {
        const char* shape;
        std::size_t vertices;
    };
    // Shapes are changed after the start here, which only streamed effects follow, so the level
    // must be running.
    SceneState::setLoadState(SceneState::Running);
    // The square splits into two triangles, 6 vertices. The line gives none, which differs from
    // having no path: a bare node and a missing one both leave the 3 vertices of the default
    // triangle.
    for (const Case& c : {Case{"square", 6}, Case{"line", 0}, Case{"bare", 3}, Case{"nowhere", 3}}) {
        GpuParticleSystem::Def shaped = sparks();
        shaped.shapeNode = Symbol(c.shape);
        Node* node = make((std::string("fx_") + c.shape).c_str(), holder);
        GpuParticleSystem* system = effect(shaped, node);
        ASSERT_NE(nullptr, system);
        // The shape node is found relative to the effect's node.
        system->setShapeNode(Symbol((std::string("parent.") + c.shape).c_str()));
        EXPECT_EQ(c.vertices, system->vertices().size()) << c.shape;
        gl.clear();
        drawFrame();
        // With fewer than three vertices there is nothing to draw, so the line's effect must not
        // cause a call.
        EXPECT_EQ(c.vertices > 2 ? 1u : 0u, gl.count("glDrawArraysInstancedARB")) << c.shape;
        // Leaves the next row as the only active effect, which keeps its draw count at 0 or 1.
        system->setActive(false);
    }
    (void)bare;
}

TEST_F(GpuParticleSystemTest, StoredShapesStayOnceTheLevelRunsAndStreamedOnesFollow) {
    struct Case {
        bool loaded;  // made while the level loads: in the soup
        bool changes;
    };
    Node* shapes = make("shapes");
    squarePath(shapes);
    // The first row is made during loading and keeps its vertices whatever is set later; the
    // second is streamed and takes on both the new shape and the new depth.
    for (const Case& c : {Case{true, false}, Case{false, true}}) {
        SceneState::setLoadState(c.loaded ? SceneState::Loading : SceneState::Running);
        GpuParticleSystem* system = effect(sparks(), make(c.loaded ? "stored" : "streamed"));
        // Both rows are changed in a running level, so they differ only in the state they were
        // made in.
        SceneState::setLoadState(SceneState::Running);
        const std::vector<V3f> before = system->vertices();
        system->setShapeNode(Symbol("shapes"));
        EXPECT_EQ(c.changes, system->vertices().size() == 6u) << c.loaded;
        // Without the shape the streamed effect is back at 3 vertices, so the comparison below
        // turns on the depth alone.
        system->setShapeNode(Symbol());
        system->setLayerZ(3.0f);
        // The sizes are compared first, and the depth of the first vertex stands for the others.
        const bool sameDepth = system->vertices().size() == before.size() && system->vertices()[0].z == before[0].z;
        EXPECT_EQ(!c.changes, sameDepth) << c.loaded;
    }
}

TEST_F(GpuParticleSystemTest, ActivationAndResetRestartAndForeignMaterialsBecomeStateless) {
    GpuParticleSystem::Def def = sparks();
    def.material = Symbol("gpuOther");
    GpuParticleSystem* system = effect(def);
    EXPECT_EQ(Symbol("psStateless"), system->material());
    for (const char* how : {"activation", "reset"}) {
        // A value that stands out, so the checks can tell a restart from a time that was left
        // alone.
        system->spawnTime = -7.0f;
        if (std::string(how) == "reset") {
            system->findProperty("reset")->invoke(system);
        } else {
            system->setActive(false);
            // Switching off must not touch the time; the restart belongs to switching on.
            EXPECT_EQ(-7.0f, system->spawnTime);
            system->setActive(true);
        }
        EXPECT_EQ(Tulvar::instance().currentTime(), system->spawnTime) << how;
    }
    // Every one of the eight names is kept.
    for (const char* kept : {"psStatelessOverlay", "psStatelessPath", "psStatelessPathOverlay", "psStatelessFG",
                             "psStatelessExt", "psStatelessExtOverlay", "psWindStreamsSimulationMaterial"}) {
        GpuParticleSystem::Def named = sparks();
        named.material = Symbol(kept);
        EXPECT_EQ(Symbol(kept), effect(named, make(kept))->material());
    }
}

TEST_F(GpuParticleSystemTest, SafeFrameGrowsTheViewAndDrawsGoInstancedOrPlain) {
    // The camera sees -50 .. 50; a node of size 4 whose left edge is 5
    // past the right edge is seen only with the view grown by 10 %.
    struct Case {
        f32 safeFrame;
        u32 draws;
    };
    // The effect is 4 wide and sits at 57, so its left edge is at 55. With a factor of 1.0 the
    // view ends at 50 and nothing is drawn.
    for (const Case& c : {Case{1.0f, 0}, Case{1.2f, 1}}) {
        GpuParticleSystem::Def def = sparks();
        def.safeFrame = c.safeFrame;
        Node* node = make(c.safeFrame == 1.0f ? "tight" : "loose");
        node->setPosition(V2f(57.0f, 0.0f));
        GpuParticleSystem* system = effect(def, node);
        drawFrame();
        EXPECT_EQ(c.draws, gl.count("glDrawArraysInstancedARB")) << c.safeFrame;
        // Off again, so that the next frame counts a single effect.
        system->setActive(false);
    }
    GpuParticleSystem* system = effect(sparks(), make("once"));
    // An instance count of 0 means one plain draw and not no draw at all.
    system->setInstanceCount(0);
    drawFrame();
    EXPECT_EQ(0u, gl.count("glDrawArraysInstancedARB"));
    EXPECT_EQ(1u, gl.count("glDrawArrays"));
    // The material's own copy goes up first; the effect's value is the last
    // before the draw.
    const Calls counts = callsAt("glUniform1f", location("u_particlesInSystem"));
    // Taking the last element of an empty list is undefined, so the test has to stop here if no
    // call was recorded.
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(Call("glUniform1f", {double(location("u_particlesInSystem")), 0.0f}), counts.back());
    // A positive count is needed again, because a count of 0 would take the plain path and never
    // ask for instancing.
    system->setInstanceCount(10);
    gl.instancedDrawing = false;
    drawFrame();
    // Without instanced drawing the effect is left out; it doesn't fall back to a plain draw,
    // which would show a single particle instead of ten.
    EXPECT_EQ(0u, gl.count("glDrawArraysInstancedARB") + gl.count("glDrawArrays"));
}

} // namespace
