// Private material copies (instances) of live drawing components across a
// refresh of the resource managers. A resources reload while a level runs
// refreshes the managers while renderers hold their instances: each
// instance stays its owner's, valid and unchanged, until the owner
// releases it, whatever happens to the material it was copied from.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <tinyxml.h>
#include <vector>

#include "components/rendering/DrawTestSupport.h"
#include "components/rendering/MovingTextureRenderer.h"
#include "core/SceneManager.h"
#include "resources/Material.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

namespace KestraneTest {
namespace {

using namespace TUL;

// The scrolling shader's uniforms: the two a moving texture stores per
// renderer.
Shader::Definition scrollingShader() {
    Shader::Definition definition;
    definition.declarations[FixedSymbol("scale")] = FixedSymbol("V2f");
    definition.declarations[FixedSymbol("speed")] = FixedSymbol("V2f");
    return definition;
}

class MaterialInstanceRefreshTest : public DrawFixture {
protected:
    void SetUp() override {
        DrawFixture::SetUp();
        gl.activeAttributes = {"a_position", "a_texcoord"};
        gl.activeUniforms = {"u_mvpMtx", "u_blendcolor", "scale", "speed"};
        ShaderManager& shaders = ShaderManager::instance();
        shaders.create(FixedSymbol("miScrolling"), scrollingShader());
        // What the shader manager falls back to for a shader no longer
        // loaded; it lives through every refresh, as a built-in does.
        if (Shader* fallback = shaders.create(FixedSymbol("defaultShader"), scrollingShader()))
            fallback->setPersistent(true);
        gl.activeAttributes.clear();
        gl.activeUniforms.clear();
        material("movingTextureAlpha", "miScrolling");
    }

    // A node with a moving texture scrolling at (0.5, 0), started: its
    // private copy of "movingTextureAlpha" holds the speed. False when the
    // renderer or its copy could not be made.
    bool startWater() {
        MovingTextureRenderer::Def def;
        def.texture = Symbol("rtStrip4");
        def.speed = V2f(0.5f, 0.0f);
        renderer = load<MovingTextureRenderer>(make("water"), def);
        if (!renderer)
            return false;
        start(renderer);
        instance = renderer->materialInstance();
        if (!instance)
            return false;
        instanceName = instance->name();
        instanceId = instance->id();
        return true;
    }
    // Whether the instance is still the live material of its name and id.
    ::testing::AssertionResult instanceLives() const {
        const MaterialManager& materials = MaterialManager::instance();
        if (materials.find(instanceName) != instance)
            return ::testing::AssertionFailure() << instanceName.c_str() << " is not the instance any more";
        if (!materials.isValid(instanceId) || materials.byIndex(instanceId.index()) != instance)
            return ::testing::AssertionFailure() << "the instance's id is no longer its own";
        return ::testing::AssertionSuccess();
    }
    // Whether the instance and its id are gone.
    ::testing::AssertionResult instanceGone() const {
        const MaterialManager& materials = MaterialManager::instance();
        if (materials.find(instanceName) != nullptr)
            return ::testing::AssertionFailure() << instanceName.c_str() << " is still loaded";
        if (materials.isValid(instanceId))
            return ::testing::AssertionFailure() << "the instance's id is still valid";
        return ::testing::AssertionSuccess();
    }
    // Success when the refresh's output tells of no loading or unloading of
    // the instance.
    ::testing::AssertionResult logNamesNoInstanceLoad(const std::string& log) const {
        for (const char* verb : {"Loading ", "Unloading "})
            if (log.find(verb + std::string(instanceName.c_str())) != std::string::npos)
                return ::testing::AssertionFailure() << log;
        return ::testing::AssertionSuccess();
    }

    // The shaders, then the materials refreshed, as a level load does, with
    // these names defined in the level's scope (materials over the
    // scrolling shader); what the refresh wrote to standard output.
    static std::string refresh(const std::vector<const char*>& shaders, const std::vector<const char*>& materials) {
        for (const char* name : shaders) {
            auto definition = std::make_unique<Shader::Definition>(scrollingShader());
            definition->scope = FixedSymbol("level");
            ShaderManager::instance().addDefinition(FixedSymbol(name), std::move(definition));
        }
        for (const char* name : materials) {
            auto definition = std::make_unique<Material::Def>();
            definition->shader = FixedSymbol("miScrolling");
            definition->scope = FixedSymbol("level");
            MaterialManager::instance().addDefinition(FixedSymbol(name), std::move(definition));
        }
        testing::internal::CaptureStdout();
        ShaderManager::instance().refresh();
        MaterialManager::instance().refresh();
        return testing::internal::GetCapturedStdout();
    }

    static V2f parameter(const Material* material, const char* name) {
        auto* value = dynamic_cast<Shader::Parameter<V2f>*>(material->parameter(FixedSymbol(name)));
        return value ? value->value : V2f(-99.0f, -99.0f);
    }
    static u32 keyMaterial(const RenderBase2D& renderer) {
        return Renderer2D::keyField(renderer.drawEntry.sortKey, Renderer2D::MaterialField);
    }

    MovingTextureRenderer* renderer = nullptr;
    Material* instance = nullptr;
    FixedSymbol instanceName;
    PoolHandle instanceId;
};

struct RefreshCase {
    const char* what;
    std::vector<const char*> shaders;
    std::vector<const char*> materials;
    // The shader the instance draws with afterwards.
    const char* shaderAfter;
};
void PrintTo(const RefreshCase& c, std::ostream* out) { *out << c.what; }

class InstanceThroughRefresh : public MaterialInstanceRefreshTest,
                               public testing::WithParamInterface<RefreshCase> {};

// Whatever the refresh does to the source material and its shader, the
// instance is the same live material with its own id and values until its
// renderer releases it; it draws with a shader that is loaded (the
// manager's fallback once its own is gone); releasing it finds the source
// again by name. The refresh reports nothing about it.
TEST_P(InstanceThroughRefresh, InstanceLivesUntilItsOwnerReleasesIt) {
    const RefreshCase& c = GetParam();
    MaterialManager& materials = MaterialManager::instance();
    ASSERT_TRUE(startWater());
    const PoolHandle sourceId = materials.find(FixedSymbol("movingTextureAlpha"))->id();

    const std::string log = refresh(c.shaders, c.materials);

    EXPECT_FALSE(materials.isValid(sourceId)) << "the source was not replaced or unloaded";
    EXPECT_TRUE(instanceLives());
    EXPECT_EQ(instance, renderer->materialInstance());
    EXPECT_TRUE(logNamesNoInstanceLoad(log));
    EXPECT_TRUE(instance->definition()->scope.empty());
    ASSERT_NE(nullptr, instance->shader());
    EXPECT_EQ(ShaderManager::instance().find(FixedSymbol(c.shaderAfter)), instance->shader());
    EXPECT_EQ(FixedSymbol(c.shaderAfter), instance->shaderName());
    EXPECT_EQ(V2f(0.5f, 0.0f), parameter(instance, "speed"));
    EXPECT_EQ(V2f(0.5f, 0.0f), renderer->speed());

    frame();
    const std::vector<QueuedDraw> queued = draws();
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(instanceId.index(), Renderer2D::keyField(queued[0].sortKey, Renderer2D::MaterialField));

    renderer->releaseMaterialInstance();
    EXPECT_TRUE(instanceGone());
    EXPECT_EQ(nullptr, renderer->materialInstance());
    EXPECT_EQ(materials.get(FixedSymbol("movingTextureAlpha")), renderer->baseMaterial());
    EXPECT_EQ(Symbol("movingTextureAlpha"), renderer->material());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, InstanceThroughRefresh,
    testing::Values(RefreshCase{"SourceDefinedAgain", {"miScrolling"}, {"movingTextureAlpha"}, "miScrolling"},
                    RefreshCase{"SourceNoLongerDefined", {"miScrolling"}, {}, "miScrolling"},
                    RefreshCase{"SourceAndShaderNoLongerDefined", {}, {}, "defaultShader"}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.what); });

// A resources file that names a live instance does not reach it: the
// instance keeps its render state and stays out of every scope (saving the
// level writes the source alone); the refresh says why. Removing the node
// releases the instance.
TEST_F(MaterialInstanceRefreshTest, DefinitionOfALiveInstancesNameIsNotApplied) {
    MaterialManager& materials = MaterialManager::instance();
    ASSERT_TRUE(startWater());

    auto definition = std::make_unique<Material::Def>();
    definition->srcBlendFactor = 1;
    definition->scope = FixedSymbol("level");
    materials.addDefinition(instanceName, std::move(definition));
    const std::string log = refresh({"miScrolling"}, {"movingTextureAlpha"});

    EXPECT_TRUE(instanceLives());
    EXPECT_EQ(770u, instance->state.srcBlendFactor);
    EXPECT_TRUE(instance->definition()->scope.empty());
    EXPECT_NE(std::string::npos, log.find(std::string(instanceName.c_str()) + " is a private copy in use")) << log;
    EXPECT_TRUE(logNamesNoInstanceLoad(log));
    TiXmlElement level("root");
    materials.saveDefinitions(level, FixedSymbol("level"));
    EXPECT_EQ("<root><material name=\"movingTextureAlpha\" shader=\"miScrolling\" /></root>", xmlText(level, false));

    Node::destroy(renderer->getNode(), false);
    EXPECT_TRUE(instanceGone());
}

// The scene manager reloading the level's materials while the level runs:
// the source is made anew from the file, the renderer's instance is left
// alone, draws and goes with its node.
TEST_F(MaterialInstanceRefreshTest, MaterialsReloadedWhileTheLevelRunsKeepTheInstances) {
    TempDir dir;
    writeAll(dir.file("level.resources.xml"),
             "<root>\n\t<material name=\"movingTextureAlpha\" shader=\"miScrolling\" />\n</root>\n");
    SceneManager::LevelFiles files;
    files.dataFolder = files.projectFolder = files.globalDataFolder = files.gameDataFolder = dir.path();
    files.resourcesFiles = {{dir.file("level.resources.xml"), Symbol("level")}};

    MaterialManager& materials = MaterialManager::instance();
    ASSERT_TRUE(startWater());
    const PoolHandle sourceId = materials.find(FixedSymbol("movingTextureAlpha"))->id();

    testing::internal::CaptureStdout();
    SceneManager::instance().loadResources(files, FixedSymbol("material"));
    const std::string log = testing::internal::GetCapturedStdout();

    Material* source = materials.find(FixedSymbol("movingTextureAlpha"));
    ASSERT_NE(nullptr, source);
    EXPECT_NE(sourceId, source->id());
    EXPECT_EQ(FixedSymbol("level"), source->definition()->scope);
    EXPECT_TRUE(instanceLives());
    EXPECT_TRUE(logNamesNoInstanceLoad(log));
    EXPECT_EQ(V2f(0.5f, 0.0f), parameter(instance, "speed"));
    frame();
    EXPECT_EQ(instanceId.index(), keyMaterial(*renderer));
    EXPECT_EQ(1u, draws().size());

    Node::destroy(renderer->getNode(), false);
    EXPECT_TRUE(instanceGone());
    EXPECT_EQ(source, materials.find(FixedSymbol("movingTextureAlpha")));
}

} // namespace
} // namespace KestraneTest
