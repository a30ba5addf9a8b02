// The wind-driven GPU particles: their material rules, the grid texture
// on unit 1 at every draw, the offset that follows both nodes and the
// factor of each class.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include "components/particlesystems/GpuEffectTestSupport.h"
#include "components/particlesystems/GpuParticleSystemFG.h"
#include "core/properties/Property.h"

using namespace KestraneTest;
using namespace TUL;
using TUL::GL::Call;
using TUL::GL::Calls;

namespace {

// Fixture that puts one wind grid into the scene before each test, so that effects started
// afterwards find it. The grid has 4 x 3 cells of 6 units, hence 24 x 18 in all, and sits at (2,
// 1); the numbers expected in the tests follow from these values.
class GpuParticleSystemFGTest : public GpuEffectFixture {
protected:
    void SetUp() override {
        GpuEffectFixture::SetUp();
        grid = forceGrid(4, 3, V2f(24.0f, 18.0f), V2f(2.0f, 1.0f), 6.0f);
    }
    // Runs the same steps for both effect classes: fill the class's own Def, load it on a new
    // node, then start it. The result is null when loading gives nothing, so a test that needs the
    // effect checks it first.
    template <class C> C* effect(const char* name, const char* materialName = nullptr) {
        typename C::Def def;
        def.size = V2f(2.0f, 2.0f);
        // Without a name the Def keeps its default material.
        if (materialName)
            def.material = Symbol(materialName);
        C* system = load<C>(make(name), def);
        if (system)
            start(system);
        return system;
    }
    ForceGrid* grid = nullptr;
};

// Each name is given to both classes, because they judge it differently: Ext keeps the first two
// rows and replaces the others, while FG ends at psStatelessFG for all four.
TEST_F(GpuParticleSystemFGTest, MaterialRules) {
    struct Case {
        const char* given;
        const char* ext;
        const char* fg;
    };
    const Case cases[] = {
        {"gpuOwnExt", "gpuOwnExt", "psStatelessFG"},               // shader "psStatelessExtShader": kept by Ext
        {"psStatelessExtOverlay", "psStatelessExtOverlay", "psStatelessFG"},
        {"psStateless", "psStatelessExt", "psStatelessFG"},        // one of the eight, other shader
        {"gpuOther", "psStatelessExt", "psStatelessFG"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The number keeps node names apart, from ext0 and fg0 up to ext3 and fg3.
        const std::string suffix = std::to_string(n++);
        EXPECT_EQ(Symbol(c.ext), effect<GpuParticleSystemExt>(("ext" + suffix).c_str(), c.given)->material()) << c.given;
        EXPECT_EQ(Symbol(c.fg), effect<GpuParticleSystemFG>(("fg" + suffix).c_str(), c.given)->material()) << c.given;
    }
}

TEST_F(GpuParticleSystemFGTest, StageThreeWritesTheGridParametersAndTwoUsersShareOneTexture) {
    auto* ext = effect<GpuParticleSystemExt>("ext");
    auto* fg = effect<GpuParticleSystemFG>("fg");
    ASSERT_TRUE(ext && fg);
    // Counted after both effects have started, so a second upload by the later one would show
    // here.
    EXPECT_EQ(1u, gl.floatUploads.size());
    EXPECT_EQ(V2f(4.0f, 3.0f), ext->forceGridTextureSize());
    EXPECT_EQ(ext->forceGridTextureSize(), fg->forceGridTextureSize());
    EXPECT_EQ(ext->windState().gridTexture.textureId, fg->windState().gridTexture.textureId);
    // The read-only property shows the size.
    V2f shown(0.0f, 0.0f);
    ASSERT_NE(nullptr, fg->findProperty("forceGridTextureSize"));
    // The getter writes through the pointer. The value starts at zero, so a getter that wrote
    // nothing would fail the next check.
    fg->findProperty("forceGridTextureSize")->get(fg, &shown);
    EXPECT_EQ(V2f(4.0f, 3.0f), shown);

    const Material* m = ext->drawMaterial();
    // The lookup returns the untyped base, so the cast must match the declared type; use this
    // helper only for V2f parameters.
    auto v2 = [&](const char* name) { return static_cast<Shader::Parameter<V2f>*>(m->parameter(FixedSymbol(name)))->value; };
    EXPECT_EQ(V2f(4.0f, 3.0f), v2("u_forceGridTextureDim"));
    // Half the grid's extent minus the grid's position: 24 / 2 - 2 = 10 and 18 / 2 - 1 = 8. The
    // effect's own position would be added, but its node hasn't been moved.
    EXPECT_EQ(V2f(12.0f - 2.0f, 9.0f - 1.0f), v2("u_forceGridOffset"));
    EXPECT_EQ(6.0f, static_cast<Shader::Parameter<f32>*>(m->parameter(FixedSymbol("u_forceGridCellsize")))->value);
    // A sampler uniform takes the index of the unit, 1, and not the constant GL_TEXTURE1.
    EXPECT_EQ(1, static_cast<Shader::Parameter<i32>*>(m->parameter(FixedSymbol("s_tex1")))->value);
}

TEST_F(GpuParticleSystemFGTest, OffsetFollowsEitherNodeAndTheOwnValueGoesOutNextFrame) {
    auto* ext = effect<GpuParticleSystemExt>("ext");
    auto* fg = effect<GpuParticleSystemFG>("fg");
    const double offsetAt = location("u_forceGridOffset");
    // One step of the run: where the effects and the grid stand, and the number given to both
    // classes' own property.
    struct Move {
        V2f own;
        V2f gridAt;
        f32 value;
    };
    // The first step moves nothing, the second only the effects, the third only the grid. The
    // values have exact binary fractions, so they survive the trip through text and can be
    // compared for equality.
    for (const Move& m : {Move{V2f(0.0f, 0.0f), V2f(2.0f, 1.0f), 0.25f}, Move{V2f(3.0f, -4.0f), V2f(2.0f, 1.0f), 0.5f},
                          Move{V2f(3.0f, -4.0f), V2f(-6.0f, 5.0f), 2.0f}}) {
        // Both effects get the same place, so both draws must carry the same offset and their
        // order doesn't matter.
        ext->getNode()->setPosition(m.own);
        fg->getNode()->setPosition(m.own);
        grid->getNode()->setPosition(m.gridAt);
        ext->findProperty("forceGridT")->fromText(ext, std::to_string(m.value).c_str());
        fg->findProperty("forceFactor")->fromText(fg, std::to_string(m.value).c_str());
        drawFrame();
        // The steps give (10, 8), then (12 - 2 + 3, 9 - 1 - 4) = (13, 4), then (12 + 6 + 3, 9 - 5
        // - 4) = (21, 0).
        const V2f expected(12.0f - m.gridAt.x + m.own.x, 9.0f - m.gridAt.y + m.own.y);
        const Calls offsets = inForceAtDraws("glUniform2f", offsetAt);
        EXPECT_EQ((Calls{Call("glUniform2f", {offsetAt, expected.x, expected.y}),
                         Call("glUniform2f", {offsetAt, expected.x, expected.y})}),
                  offsets);
        // The two draws, in either order: one sends forceGridT, the other
        // forceFactor.
        const Calls ts = inForceAtDraws("glUniform1f", location("u_forceGridT"));
        const Calls factors = inForceAtDraws("glUniform1f", location("u_forceFactor"));
        ASSERT_EQ(2u, ts.size());
        ASSERT_EQ(2u, factors.size());
        const Call t("glUniform1f", {double(location("u_forceGridT")), m.value});
        const Call factor("glUniform1f", {double(location("u_forceFactor")), m.value});
        // Equal indexes mean the same draw. If Ext drew first, its value is in ts[0] and the
        // factor of FG in factors[1]; the two other entries belong to the draw of the class that
        // doesn't send that uniform and aren't compared.
        EXPECT_TRUE((ts[0] == t && factors[1] == factor) || (ts[1] == t && factors[0] == factor))
            << toString(ts[0]) << " " << toString(ts[1]) << " " << toString(factors[0]) << " " << toString(factors[1]);
    }
    // The material parameter keeps what stage 3 wrote.
    const auto* parameter =
        static_cast<const Shader::Parameter<V2f>*>(ext->drawMaterial()->parameter(FixedSymbol("u_forceGridOffset")));
    // This is still the offset from the start, although the last frame sent (21, 0): moving nodes
    // changes the uniform and not the stored parameter.
    EXPECT_EQ(V2f(10.0f, 8.0f), parameter->value);
}

TEST_F(GpuParticleSystemFGTest, UnitOneHoldsTheGridTextureAtTheDrawAfterAnotherBinding) {
    auto* fg = effect<GpuParticleSystemFG>("fg");
    const u32 gridTexture = fg->windState().gridTexture.textureId;
    // A unit without a recorded binding reads as 0 in the replay below, so a grid texture of 0
    // would match even if nothing had been bound.
    ASSERT_NE(0u, gridTexture);
    // Something else (a fluid pass) binds unit 1 between two frames.
    GL::setActiveTextureUnit(GL_TEXTURE1);
    GL::bindTexture2D(99);
    // Bindings go to whichever unit is selected, so unit 0 is selected again before the frame
    // starts.
    GL::setActiveTextureUnit(GL_TEXTURE0);
    drawFrame();
    // Replay the calls up to the draw: the texture bound on unit 1 then.
    u32 active = GL_TEXTURE0;
    // The last texture bound on each unit, as far as the replay has come.
    std::map<u32, double> bound;
    bool drew = false;
    for (const Call& c : gl.calls) {
        if (c.function == "glActiveTexture")
            active = static_cast<u32>(c.args[0]);
        else if (c.function == "glBindTexture")
            bound[active] = c.args[1];
        else if (c.function == "glDrawArraysInstancedARB") {
            drew = true;
            EXPECT_EQ(double(gridTexture), bound[GL_TEXTURE1]);
            // Unit 0 has to be selected again after the grid is bound, or later texture bindings
            // would land on unit 1.
            EXPECT_EQ(u32(GL_TEXTURE0), active);
        }
    }
    // The checks inside the loop run only at a draw, so without this one a frame that drew nothing
    // would pass.
    EXPECT_TRUE(drew);
}

TEST_F(GpuParticleSystemFGTest, WithoutAGridTheEffectStillDrawsWithoutWindUniforms) {
    // The pending changes are carried out before the effect is made, so its start finds no grid.
    // The fixture's grid pointer must not be used from here on.
    Node::destroy(grid->getNode(), false);
    Node::processPendingChanges();
    ::testing::internal::CaptureStderr();
    auto* fg = effect<GpuParticleSystemFG>("fg");
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, fg);
    EXPECT_EQ(V2f(0.0f, 0.0f), fg->forceGridTextureSize());
    drawFrame();
    EXPECT_EQ(1u, gl.count("glDrawArraysInstancedARB"));
    // Dropping the frame's calls and calling preRender alone leaves just what the effect itself
    // sends.
    gl.clear();
    fg->preRender();
    EXPECT_TRUE(callsAt("glUniform2f", location("u_forceGridOffset")).empty());
    EXPECT_TRUE(callsAt("glUniform1f", location("u_forceFactor")).empty());
    EXPECT_TRUE(gl.callsOf("glActiveTexture").empty());
    // Shows that preRender did send its ordinary uniforms, so the empty lists above aren't due to
    // a call that did nothing.
    EXPECT_FALSE(callsAt("glUniform1f", location("u_spawnTime")).empty());
}

} // namespace
