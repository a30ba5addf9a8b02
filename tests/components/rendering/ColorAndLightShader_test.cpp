/*
 * Checks when ColorAndLightShader binds its material, by calling the init stages by hand on a
 * component that has no node. Stage 3 takes "pp_colorandlight" from the MaterialManager, or else
 * "defaultMaterial", or else leaves null, and stage 0 resets the pointer. Effect records the
 * stages it passes through, which also shows what reading a definition again sets off. The
 * materials live in a singleton, so they have to be cleared between cases.
 */
#include <gtest/gtest.h>

#include <memory>

#include "components/rendering/ColorAndLightShader.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"

using TUL::ColorAndLightShader;
using TUL::FixedSymbol;
using TUL::Material;
using TUL::MaterialManager;

namespace {

// An effect as the post-processing components are: it records what its
// base had bound when its own stage 3 ran, and which stages ran.
class Effect : public ColorAndLightShader {
public:
    Effect() : ColorAndLightShader(&ColorAndLightShader::s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override {
        // The base goes first, so its stage 3 has bound the material by the time seenAtStage3 is
        // copied. The other way round the copy would be null.
        ColorAndLightShader::onInitStage(def, stage);
        stages.push_back(stage);
        if (stage == 3) seenAtStage3 = material;
    }
    std::vector<TUL::u32> stages;
    Material* seenAtStage3 = nullptr;
};

class ColorAndLightShaderTest : public ::testing::Test {
protected:
    // The managers outlive the fixture and would carry materials into the next test. The member gl
    // still exists here, since members are destroyed only after TearDown.
    void TearDown() override {
        MaterialManager::instance().clear();
        TUL::ShaderManager::instance().clear();
    }
    static Material* makeMaterial(const char* name) {
        return MaterialManager::instance().create(FixedSymbol(name), Material::Def());
    }
    TUL::GL::RecordingBackend gl;
};

TEST_F(ColorAndLightShaderTest, BindsTheSharedMaterialOrTheDefaultAtStage3) {
    struct Row {
        const char* what;
        bool shared, fallback;
        const char* expected;
    } rows[] = {
        {"both loaded", true, true, "pp_colorandlight"},
        {"shared missing", false, true, "defaultMaterial"},
        {"neither", false, false, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.shared) makeMaterial("pp_colorandlight");
        if (row.fallback) makeMaterial("defaultMaterial");
        Effect effect;
        effect.onInitStage(nullptr, 0);
        EXPECT_EQ(nullptr, effect.material);
        effect.onInitStage(nullptr, 3);
        Material* expected = row.expected ? MaterialManager::instance().find(FixedSymbol(row.expected)) : nullptr;
        EXPECT_EQ(expected, effect.material);
        EXPECT_EQ(expected, effect.seenAtStage3);
        effect.onInitStage(nullptr, 0);
        EXPECT_EQ(nullptr, effect.material);
        // Otherwise the second row would still find the shared material of the first. Stage 0 has
        // already reset the effect's pointer, so it does not refer to a cleared material.
        MaterialManager::instance().clear();
    }
}

// Reading a definition again with reinit runs stage 1 only; the material
// stays bound.
TEST_F(ColorAndLightShaderTest, RereadDefinitionRunsStageOneOnly) {
    Material* shared = makeMaterial("pp_colorandlight");
    Effect effect;
    effect.onInitStage(nullptr, 0);
    effect.onInitStage(nullptr, 3);
    // Drops the recorded 0 and 3, leaving only what readDef adds: a 1 with reinit, and nothing
    // more without it.
    effect.stages.clear();
    std::unique_ptr<TUL::Component::Def> def(effect.createDef());
    ASSERT_NE(nullptr, def);
    effect.readDef(def.get(), true);
    EXPECT_EQ(std::vector<TUL::u32>{1}, effect.stages);
    EXPECT_EQ(shared, effect.material);
    effect.readDef(def.get(), false);
    EXPECT_EQ(std::vector<TUL::u32>{1}, effect.stages);
}

} // namespace
