/*
 * Joins the level's wind grid to two particle systems that differ in how they choose a material
 * and in the one factor they send. Both hold a ForceGridParticleWind and call it around the base
 * class: stage 0 empties it, stage 3 acquires the texture, and its initUniforms and preRender run
 * after the base's. The texture has to be acquired before the base runs stage 3, because that
 * stage looks the uniforms up and the grid's parameters are written only for a ready texture.
 */
#include "components/particlesystems/GpuParticleSystemFG.h"

#include "components/fluid/ForceGrid.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "resources/Material.h"
#include "resources/Shader.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuParticleSystemExt, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(GpuParticleSystemFG, UpdatePhase::FrameRender)

void ForceGridParticleWind::forget() {
    // Back to the state before stage 3. A location of -1 tells preRender to send nothing for it.
    gridTexture = ForceGridTexture();
    offsetLocation = cellsizeLocation = ownLocation = -1;
}

// The locations are looked up even without a grid; the material parameters need both a grid and a
// ready texture.
void ForceGridParticleWind::initUniforms(GpuParticleSystem& system, const char* ownUniform) {
    const Shader* shader = system.drawShader();
    offsetLocation = GpuParticleSystem::parameterLocation(shader, "u_forceGridOffset");
    cellsizeLocation = GpuParticleSystem::parameterLocation(shader, "u_forceGridCellsize");
    ownLocation = GpuParticleSystem::parameterLocation(shader, ownUniform);
    const ForceGrid* grid = ForceGridTexture::findGrid();
    if (!grid || !gridTexture.ready())
        return;
    system.setMaterialParameter("u_forceGridTextureDim", gridTexture.textureSize);
    system.setMaterialParameter("u_forceGridCellsize", grid->cellSize);
    // No node is given here, so this offset belongs to no particular effect; preRender sends the
    // one for the system's own node.
    system.setMaterialParameter("u_forceGridOffset", ForceGridTexture::offset(*grid, nullptr));
    // A sampler takes the number of a texture unit, and the cast picks the integer overload.
    system.setMaterialParameter("s_tex1", static_cast<i32>(ForceGridTexture::unit));
}

// The grid is searched for again at each draw, so no pointer to it outlives a frame. Without one,
// nothing is bound or sent.
void ForceGridParticleWind::preRender(GpuParticleSystem& system, f32 ownValue) const {
    const ForceGrid* grid = ForceGridTexture::findGrid();
    if (!grid || !gridTexture.ready())
        return;
    gridTexture.bind();
    if (offsetLocation >= 0)
        Shader::setUniformVec2(offsetLocation, ForceGridTexture::offset(*grid, system.getNode()));
    if (ownLocation >= 0)
        Shader::setUniformFloat(ownLocation, ownValue);
}

// ---- GpuParticleSystemExt ---------------------------------------------------

void GpuParticleSystemExt::registerProperties() {
    const PropertyRegistrar<Def> defs{"GpuParticleSystemExt::Def"};
    defs.field<f32>(ValueType::F32, "forceGridT", "", &Def::forceGridT, 0.0f);
    using G = GpuParticleSystemExt;
    const PropertyRegistrar<G> live{"GpuParticleSystemExt"};
    live.ro<V2f, &G::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceGridT", "", &G::forceGridT, 0.0f);
}

// Tests the shader, not the material's name, so a material of another name with this shader is
// kept. Without a shader the base's list of names decides.
bool GpuParticleSystemExt::keepsMaterial() const {
    const Shader* shader = drawShader();
    return (shader && shader->name() == FixedSymbol("psStatelessExtShader")) || GpuParticleSystem::keepsMaterial();
}

void GpuParticleSystemExt::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        wind.forget();
        forceGridT = 0.0f;
    } else if (stage == 2) {
        // Chosen before the base's stage 2 runs, since that replaces a material keepsMaterial
        // refuses.
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol("psStatelessExtShader"))
            setMaterial(FixedSymbol("psStatelessExt"));
    } else if (stage == 3) {
        wind.acquire("GpuParticleSystemExt");
    }
    GpuParticleSystem::onInitStage(def, stage);
}

void GpuParticleSystemExt::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // Copies the base's fields without running a stage, so that stage 1 below starts with
    // forceGridT in place too.
    applyParticleDef(d);
    forceGridT = d.forceGridT;
    // Starts at stage 1 because stage 0 would set the value just read back to 0.
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuParticleSystemExt::writeDef(Component::Def* def) const {
    if (!def)
        return;
    // The caller has to pass a Def of this class: the cast below is unchecked.
    GpuParticleSystem::writeDef(def);
    static_cast<Def*>(def)->forceGridT = forceGridT;
}

Component::Def* GpuParticleSystemExt::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuParticleSystemExt::defaultDef() const {
    // Built at the first call, shared by all instances and never deleted, so the pointer stays
    // valid.
    static const Def* defaults = new Def();
    return defaults;
}

void GpuParticleSystemExt::initUniforms() {
    GpuParticleSystem::initUniforms();
    wind.initUniforms(*this, "u_forceGridT");
}

void GpuParticleSystemExt::preRender() {
    GpuParticleSystem::preRender();
    wind.preRender(*this, forceGridT);
}

// ---- GpuParticleSystemFG ------------------------------------------------------

void GpuParticleSystemFG::registerProperties() {
    const PropertyRegistrar<Def> defs{"GpuParticleSystemFG::Def"};
    defs.field<f32>(ValueType::F32, "forceFactor", "", &Def::forceFactor, 1.0f);
    using G = GpuParticleSystemFG;
    const PropertyRegistrar<G> live{"GpuParticleSystemFG"};
    live.ro<V2f, &G::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceFactor", "", &G::forceFactor, 1.0f);
}

// Unlike GpuParticleSystemExt, this class looks at no shader: stage 2 replaces whatever material
// was set before the base sees it.
void GpuParticleSystemFG::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        wind.forget();
        forceFactor = 1.0f;
    } else if (stage == 2) {
        setMaterial(FixedSymbol("psStatelessFG"));
    } else if (stage == 3) {
        wind.acquire("GpuParticleSystemFG");
    }
    GpuParticleSystem::onInitStage(def, stage);
}

void GpuParticleSystemFG::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // As above, the base's fields and forceFactor are both in place before a stage runs.
    applyParticleDef(d);
    forceFactor = d.forceFactor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuParticleSystemFG::writeDef(Component::Def* def) const {
    if (!def)
        return;
    GpuParticleSystem::writeDef(def);
    static_cast<Def*>(def)->forceFactor = forceFactor;
}

Component::Def* GpuParticleSystemFG::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuParticleSystemFG::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void GpuParticleSystemFG::initUniforms() {
    GpuParticleSystem::initUniforms();
    wind.initUniforms(*this, "u_forceFactor");
}

void GpuParticleSystemFG::preRender() {
    GpuParticleSystem::preRender();
    // The value goes to the location that initUniforms looked up as "u_forceFactor"; the rest of
    // the wind is the same for both classes.
    wind.preRender(*this, forceFactor);
}

} // namespace TUL
