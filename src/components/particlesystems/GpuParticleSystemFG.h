#pragma once
// GPU particle effects that the level's wind moves: besides everything of
// GpuParticleSystem, their shaders sample the static wind of the grid in
// the texture "forceGridTexture" on unit 1 and get the uniforms that place
// the grid in the effect's own space, and one factor of their own:
// GpuParticleSystemExt a "forceGridT" ("psStatelessExt", or any material
// whose shader is "psStatelessExtShader"), GpuParticleSystemFG a
// "forceFactor" (always "psStatelessFG").
//
// Without a node "forceGrid" holding a grid the effect is told once in the
// log and draws without the wind.
#include "components/fluid/ForceGridTexture.h"
#include "components/particlesystems/GpuParticleSystem.h"

namespace TUL {

// The wind part both classes share.
struct ForceGridParticleWind {
    ForceGridTexture gridTexture;
    i32 offsetLocation = -1;
    i32 cellsizeLocation = -1;
    i32 ownLocation = -1;

    void forget();
    // Stage 3, before the base's stage: the texture on unit 1.
    void acquire(const char* user) { gridTexture.acquire(user); }
    // After the base's initUniforms: the locations and the material
    // parameters that place the grid.
    void initUniforms(GpuParticleSystem& system, const char* ownUniform);
    // After the base's preRender: unit 1 bound again (other effects, the
    // fluid's passes among them, use unit 1 between two draws), the offset
    // and the class's own value.
    void preRender(GpuParticleSystem& system, f32 ownValue) const;
};

class GpuParticleSystemExt : public GpuParticleSystem {
    TUL_COMPONENT(GpuParticleSystemExt, GpuParticleSystem)
public:
    struct Def : GpuParticleSystem::Def {
        f32 forceGridT = 0.0f;
    };

    GpuParticleSystemExt() : GpuParticleSystem(&s_componentType) {}

    // Stage 2 keeps a material whose shader is "psStatelessExtShader" and
    // takes "psStatelessExt" otherwise; stage 3 acquires the grid texture.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void initUniforms() override;
    // Any material whose shader is "psStatelessExtShader" too.
    bool keepsMaterial() const override;

    V2f forceGridTextureSize() const { return wind.gridTexture.textureSize; }
    const ForceGridParticleWind& windState() const { return wind; }

    f32 forceGridT = 0.0f;

private:
    ForceGridParticleWind wind;
};

class GpuParticleSystemFG : public GpuParticleSystem {
    TUL_COMPONENT(GpuParticleSystemFG, GpuParticleSystem)
public:
    struct Def : GpuParticleSystem::Def {
        f32 forceFactor = 1.0f;
    };

    GpuParticleSystemFG() : GpuParticleSystem(&s_componentType) {}

    // Stage 2 always takes "psStatelessFG"; stage 3 acquires the grid
    // texture.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void preRender() override;
    void initUniforms() override;

    V2f forceGridTextureSize() const { return wind.gridTexture.textureSize; }
    const ForceGridParticleWind& windState() const { return wind; }

    f32 forceFactor = 1.0f;

private:
    ForceGridParticleWind wind;
};

} // namespace TUL
