// Moving textures: the private copy of "movingTextureAlpha" that holds each
// renderer's scale and speed, and what happens when no copy can be had.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "components/rendering/MovingTextureRenderer.h"
#include "components/rendering/RenderTestSupport.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/Property.h"
#include "resources/Material.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Each test loads renderers through the fixture and compares what the renderer reports with the
// parameters held by the material it draws with and with the material id packed into its sort key.
// SetUp registers a shader with both two-float parameters, then the base material that uses it, so
// a private copy starts from known values. The drawing tests apply pending node changes, run the
// render phase and read the queued draws back from the camera.
class MovingTextureRendererTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        movingShader("txMovingShader", {"scale", "speed"});
        material("movingTextureAlpha", "txMovingShader");
    }

    // A textured shader declaring the two-float parameters it is given.
    void movingShader(const char* name, std::initializer_list<const char*> parameters) {
        // These lists describe the program to the shader code, so they are filled before create()
        // and emptied after it; otherwise a shader made later could pick up this one's names.
        gl.activeAttributes = {"a_position", "a_texcoord"};
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "time"};
        Shader::Definition definition;
        definition.declarations[FixedSymbol("time")] = FixedSymbol("f32");
        for (const char* parameter : parameters) {
            gl.activeUniforms.push_back(parameter);
            definition.declarations[FixedSymbol(parameter)] = FixedSymbol("V2f");
        }
        ShaderManager::instance().create(FixedSymbol(name), definition);
        gl.activeAttributes.clear();
        gl.activeUniforms.clear();
    }

    // The cast gives null both for a missing parameter and for one of another kind. Either way the
    // result is (-99, -99), which no test stores, so the comparison fails instead of crashing. The
    // material itself must not be null.
    static V2f parameter(const Material* m, const char* name) {
        auto* p = dynamic_cast<Shader::Parameter<V2f>*>(m->parameter(FixedSymbol(name)));
        return p ? p->value : V2f(-99.0f, -99.0f);
    }
    static u32 keyMaterial(const RenderBase2D& r) {
        return Renderer2D::keyField(r.drawEntry.sortKey, Renderer2D::MaterialField);
    }
    // Private copies are counted along with the shared materials, which is what lets a test notice
    // a leaked copy.
    static std::size_t materialCount() {
        std::vector<Symbol> names;
        MaterialManager::instance().appendNames(names);
        return names.size();
    }
    // Scale stays at the Def's default, so a test that needs another one sets it on the returned
    // Def.
    static MovingTextureRenderer::Def withSpeed(V2f speed) {
        MovingTextureRenderer::Def def;
        def.texture = Symbol("rtStrip4");
        def.speed = speed;
        return def;
    }
};

} // namespace

TEST_F(MovingTextureRendererTest, DefaultDefinitionOwnsItsOwnCopyOfTheMaterial) {
    MovingTextureRenderer* water = load<MovingTextureRenderer>(make("water"), MovingTextureRenderer::Def());
    ASSERT_NE(nullptr, water);
    const Material* base = MaterialManager::instance().find(FixedSymbol("movingTextureAlpha"));
    const Material* instance = water->materialInstance();
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(base, water->baseMaterial());
    EXPECT_EQ(Symbol("movingTextureAlpha"), water->material());
    EXPECT_NE(base->id().index(), instance->id().index());
    EXPECT_EQ(instance->id().index(), keyMaterial(*water)) << "draws batch by the copy's id";
    // Five floats are three for the position and two for the texture coordinate, the two
    // attributes the shader lists.
    EXPECT_EQ(5u, Renderer2D::vertexStride(water->drawEntry.sortKey));
    // The shader's own initial values are (1, 1): the Def's zeros were stored.
    EXPECT_EQ(V2f(0.0f, 0.0f), parameter(instance, "scale"));
    EXPECT_EQ(V2f(0.0f, 0.0f), parameter(instance, "speed"));
    EXPECT_EQ(V2f(0.0f, 0.0f), water->scale());
    EXPECT_EQ(V2f(0.0f, 0.0f), water->speed());
    // The base still holds the shader's initial 1 while the copy holds 0, so the write did not
    // pass through to the base.
    EXPECT_EQ(1.0f, parameter(base, "speed").x) << "the shared material is left alone";
}

TEST_F(MovingTextureRendererTest, TwoRenderersDrawWithTheirOwnMaterialsAndValues) {
    MovingTextureRenderer* river = load<MovingTextureRenderer>(make("river"), withSpeed(V2f(1.0f, 0.0f)));
    MovingTextureRenderer* cloud = load<MovingTextureRenderer>(make("cloud"), withSpeed(V2f(0.0f, 2.0f)));
    ASSERT_NE(river->materialInstance(), cloud->materialInstance());
    EXPECT_EQ(V2f(1.0f, 0.0f), parameter(river->materialInstance(), "speed"));
    EXPECT_EQ(V2f(0.0f, 2.0f), parameter(cloud->materialInstance(), "speed"));

    Node::processPendingChanges();
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    std::vector<u32> drawnMaterials;
    // Only the first `fill` entries of a bucket count as queued, so the loop stops there and not
    // at the size of the array.
    for (const auto& [key, bucket] : camera->renderer->buckets())
        for (std::size_t i = 0; i < bucket.fill; ++i)
            drawnMaterials.push_back(Renderer2D::keyField(bucket.draws[i].sortKey, Renderer2D::MaterialField));
    ASSERT_EQ(2u, drawnMaterials.size());
    EXPECT_NE(drawnMaterials[0], drawnMaterials[1]);

    // Changing one leaves the other.
    river->findProperty("speed")->fromText(river, "3 4");
    // The text "3 4" goes through the property, giving x = 3 and y = 4, and the getter has to show
    // the change without a reload.
    EXPECT_EQ(V2f(3.0f, 4.0f), river->speed());
    EXPECT_EQ(V2f(0.0f, 2.0f), cloud->speed());
}

TEST_F(MovingTextureRendererTest, DefinitionsComeBackFromTheCopyAndReleaseUnloadsIt) {
    MovingTextureRenderer::Def def = withSpeed(V2f(0.5f, -1.0f));
    def.scale = V2f(2.0f, 3.0f);
    Node* node = make("tide");
    MovingTextureRenderer* tide = load<MovingTextureRenderer>(node, def);
    // The scale now differs from the loaded (2, 3), so the written Def shows whether it was filled
    // from the current values or from the Def first applied. Speed is left alone and must come
    // back as loaded.
    tide->setScale(V2f(7.0f, 8.0f));
    // The caller owns the Def that createDef() returns; `d` refers into it and is valid only as
    // long as `written` lives.
    std::unique_ptr<Component::Def> written(tide->createDef());
    const auto& d = *static_cast<MovingTextureRenderer::Def*>(written.get());
    EXPECT_EQ(V2f(7.0f, 8.0f), d.scale);
    EXPECT_EQ(V2f(0.5f, -1.0f), d.speed);
    EXPECT_EQ(Symbol("movingTextureAlpha"), d.material);

    // Applying a Def again replaces the copy rather than adding one.
    const std::size_t before = materialCount();
    tide->readDef(&def, true);
    tide->readDef(&def, true);
    EXPECT_EQ(before, materialCount());
    EXPECT_EQ(V2f(2.0f, 3.0f), tide->scale());

    // The name is taken by value because the renderer and its copy are gone after removeComponent,
    // while the lookup below still needs it.
    const FixedSymbol instanceName = tide->materialInstance()->name();
    ASSERT_NE(nullptr, MaterialManager::instance().find(instanceName));
    node->removeComponent(tide, true);
    EXPECT_EQ(nullptr, MaterialManager::instance().find(instanceName));
    // Exactly one material fewer: the copy goes and the shared base stays.
    EXPECT_EQ(before - 1, materialCount());
}

// A shader without "speed" (or with another kind under the name) just
// doesn't get it: the renderer keeps what it was given.
TEST_F(MovingTextureRendererTest, ParameterTheShaderLacksIsSkipped) {
    // The material from SetUp has both parameters, so it is unloaded and its name given to one
    // whose shader declares only "scale".
    MaterialManager::instance().unload(FixedSymbol("movingTextureAlpha"));
    movingShader("txScaleOnlyShader", {"scale"});
    material("movingTextureAlpha", "txScaleOnlyShader");
    MovingTextureRenderer::Def def = withSpeed(V2f(1.0f, 1.5f));
    def.scale = V2f(4.0f, 4.0f);
    MovingTextureRenderer* sprite = load<MovingTextureRenderer>(make("half"), def);
    ASSERT_NE(nullptr, sprite->materialInstance());
    EXPECT_EQ(nullptr, sprite->materialInstance()->parameter(FixedSymbol("speed")));
    EXPECT_EQ(V2f(4.0f, 4.0f), parameter(sprite->materialInstance(), "scale"));
    // The material has nowhere to store a speed, so this value can only come from the renderer
    // itself.
    EXPECT_EQ(V2f(1.0f, 1.5f), sprite->speed());
}

// When every material id is taken the manager makes no copy: one log line,
// the shared "movingTextureAlpha" draws, and the Def's values still come
// back when the level is saved.
TEST_F(MovingTextureRendererTest, RefusedCopyDrawsWithTheSharedMaterialAndKeepsItsValues) {
    ::testing::internal::CaptureStderr();
    // Each filler has its own name, so a refusal means the ids have run out and not that a name
    // was repeated. The base material already holds an id, so the refusal comes before the loop
    // reaches its bound.
    quietly([] {
        for (u32 i = 0; i < MaterialManager::idCapacity; ++i) {
            Material::Def filler;
            filler.shader = FixedSymbol("rtTexShader");
            if (!MaterialManager::instance().create(FixedSymbol("txFiller" + std::to_string(i)), filler))
                break;
        }
    });
    MovingTextureRenderer::Def def = withSpeed(V2f(1.0f, 0.0f));
    def.scale = V2f(2.0f, 2.0f);
    ::testing::internal::CaptureStdout();
    // Loading and starting both happen while stdout is captured, so a second message from either
    // step would be found below.
    MovingTextureRenderer* sprite = load<MovingTextureRenderer>(make("full"), def);
    start(sprite);
    const std::string log = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(nullptr, sprite->materialInstance());
    EXPECT_EQ(Symbol("movingTextureAlpha"), sprite->material());
    const Material* base = MaterialManager::instance().find(FixedSymbol("movingTextureAlpha"));
    EXPECT_EQ(base->id().index(), keyMaterial(*sprite));
    const std::string line = "no private copy of material 'movingTextureAlpha'";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    // The first and last match are at the same position only if the line occurs once. The check
    // above is needed too, since with no match both searches return npos and would also be equal.
    EXPECT_EQ(log.find(line), log.rfind(line)) << "one line per renderer: " << log;

    EXPECT_EQ(V2f(2.0f, 2.0f), sprite->scale());
    EXPECT_EQ(V2f(1.0f, 0.0f), sprite->speed());
    std::unique_ptr<Component::Def> written(sprite->createDef());
    const auto& d = *static_cast<MovingTextureRenderer::Def*>(written.get());
    EXPECT_EQ(V2f(2.0f, 2.0f), d.scale);
    EXPECT_EQ(V2f(1.0f, 0.0f), d.speed);

    Node::processPendingChanges();
    ComponentManager::update(static_cast<i32>(UpdatePhase::FrameRender));
    // The refused copy must not cost the sprite its draw: one is queued, under the shared
    // material's id.
    ASSERT_EQ(1u, queued(*camera));
    EXPECT_EQ(base->id().index(), Renderer2D::keyField(onlyDraw(*camera)->sortKey, Renderer2D::MaterialField));
}
