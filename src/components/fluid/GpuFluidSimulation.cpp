/*
 * Advances a small fluid by drawing a chain of quads into offscreen targets. readDef sets the
 * sizes and makes the targets; the init stages then choose the material, place the node and build
 * the quads and uniform locations. queueDraw submits the component's quad, preRender runs the
 * solver steps and postRender gives the earlier binding back. Steps reach their targets through
 * m_bufferIndex, so the two velocity fields trade places without a copy. The viewport and the
 * saved binding are shared by all instances, so one fluid's postRender has to run before another's
 * preRender.
 */
#include "components/fluid/GpuFluidSimulation.h"
#include "graphics/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include "components/fluid/ForceGrid.h"
#include "components/fluid/GpuSimulationSupport.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuFluidSimulation, UpdatePhase::FrameRender)

const char* const GpuFluidSimulation::uniformNames[UniformCount] = {
    "u_field_tex", "u_smokeDensity_tex", "u_obstacle_tex", "u_phi_n_hat_tex", "u_phi_n1_hat_tex",
    "u_vorticity_tex", "u_initialValue_tex", "u_base_tex", "u_callFunction", "u_velocityToQuantityTcScale",
    "u_vortConfinementScale", "u_dt", "u_posAndRadius", "u_oldValScale", "u_val", "u_forceMode", "u_texSize",
    "u_fieldTexStep", "u_smokeTexStep"};

namespace {

// The texture format codes of the six targets: half floats for the
// scalar fields, one byte for the obstacles, three floats for velocity.
constexpr u32 formatR16F = 117;
constexpr u32 formatR8 = 18;
constexpr u32 formatRGB32F = 337;
// Indexed by a role's starting number, so the order must follow Role. V and V2 trade targets and
// therefore need the same format here and the same size in setLinkedTextures.
constexpr u32 targetFormats[GpuFluidSimulation::RoleCount] = {formatR16F, formatR16F, formatR8,
                                                              formatRGB32F, formatRGB32F, formatR16F};
// The function codes the fluid shader dispatches on.
constexpr i32 codeInject = 0, codeForces = 10, codeAdvectVelocity = 20, codeAdvectQuantity = 30,
              codeVorticity = 50, codeConfine = 60;

// Shared by every fluid: the game camera's viewport, taken at stage 3 and
// at every setLinkedTextures, that the passes give back to the window.
RenderTarget::Rect viewport;
// The binding the camera's pass had before the solver's steps.
GpuSimulation::SavedBinding savedBinding;

// Time since the engine started, not scaled. The engine's real time
// already leaves the frozen intervals out; taking them off again would put
// the splat back by every freeze.
f32 runningTime() { return static_cast<f32>(MotionClock::realTime()); }

} // namespace

const RenderTarget::Rect& GpuFluidSimulation::mainViewport() { return viewport; }

void GpuFluidSimulation::registerProperties() {
    using D = Def;
    const PropertyRegistrar<D> defs{"GpuFluidSimulation::Def"};
    defs.field<bool>(ValueType::Bool, "debugRender", "", &D::debugRender, false);
    defs.field<V2i>(ValueType::Vec2i, "solverFboDim", "", &D::solverFboDim, V2i(64, 64));
    defs.field<i32>(ValueType::I32, "quantityFboDimScale", "", &D::quantityFboDimScale, 1);
    defs.field<Symbol>(ValueType::ObjectName, "linkedTextures", "", &D::linkedTextures, Symbol());
    using G = GpuFluidSimulation;
    const PropertyRegistrar<G> live{"GpuFluidSimulation"};
    live.ro<V2f, &G::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<bool>(ValueType::Bool, "debugRender", "", &G::debugRender, false);
    live.rw<V2i, &G::solverFboDim, &G::setSolverFboDim>(ValueType::Vec2i, "solverFboDim", "", V2i(64, 64));
    live.rw<i32, &G::quantityFboDimScale, &G::setQuantityFboDimScale>(ValueType::I32, "quantityFboDimScale", "", 1);
    live.rw<Symbol, &G::linkedTextures, &G::setLinkedTextures>(ValueType::ObjectName, "linkedTextures", "", Symbol());
}

GpuFluidSimulation::~GpuFluidSimulation() = default;

// Derives the quantity's size from the solver's: 64 by 64 at scale 2 gives 128 by 128. The
// solver's size must be set first, and existing targets keep their sizes until setLinkedTextures
// makes new ones.
void GpuFluidSimulation::setQuantityFboDimScale(i32 scale) {
    m_quantityFboDimScale = scale;
    m_quantitySize = V2i(m_solverFboDim.x * scale, m_solverFboDim.y * scale);
}

void GpuFluidSimulation::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    switch (stage) {
    case 2: {
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol(materialName))
            setMaterial(FixedSymbol(materialName));
        break;
    }
    case 3: {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
        RenderManager::instance().vertexBatch(drawEntry.sortKey, 0, 0);
        drawEntry.owner = this;
        viewport = GpuSimulation::gameViewport();
        TUL_LOG("GpuFluidSimulation::init, _main_viewport = (%d,%d,%d,%d)", viewport.x, viewport.y, viewport.width,
                viewport.height);
        // Undoes the swaps of earlier frames: V points at target 3 again even if it had ended at
        // 4.
        for (u32 i = 0; i < RoleCount; ++i)
            m_bufferIndex[i] = static_cast<i32>(i);
        if (!GpuSimulation::placeOverGrid(*this)) {
            static bool reported = false;
            if (!reported)
                TUL_LOG("GpuFluidSimulation: no node \"%s\": the fluid stays where it is", ForceGridTexture::gridNodeName);
            reported = true;
        }
        Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
        Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
        m_gridTexture.acquire("GpuFluidSimulation");
        break;
    }
    case 4:
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
        buildQuad();
        initUniforms();
        break;
    default:
        break;
    }
}

// Puts the four corners into the vertex batch and keeps the index that queueDraw submits from then
// on. The order lower left, upper left, lower right, upper right lets a strip form both triangles.
void GpuFluidSimulation::buildQuad() {
    if (initStage() <= 2)
        return;
    const f32 z = Layer::depthOf(this);
    m_vertices = {V3f(-1.0f, -1.0f, z), V3f(-1.0f, 1.0f, z), V3f(1.0f, -1.0f, z), V3f(1.0f, 1.0f, z)};
    if (keyHasVertexFormat(3))
        m_drawIndex = RenderManager::instance().addVertices(0, drawEntry, &m_vertices[0].x, 4);
}

// The solver steps draw this buffer, not the quad from buildQuad. An earlier buffer is released
// before its pointer is replaced, so initUniforms can run more than once.
void GpuFluidSimulation::createQuadBuffer() {
    if (m_quadBuffer)
        m_quadBuffer->release();
    m_quadBuffer = std::make_unique<GL::VertexBuffer>();
    m_quadBuffer->init(GL_STATIC_DRAW);
    const f32 quad[12] = {-1.0f, 1.0f, -0.0f, -1.0f, -1.0f, -0.0f, 1.0f, 1.0f, -0.0f, 1.0f, -1.0f, -0.0f};
    m_quadBuffer->upload(12, 3, quad);
}

// Looks the locations up once, which spares preRender the search by name. They belong to the
// program drawShader() gives now, so a different program needs this call again. Without a shader,
// or for a uniform it lacks, the location is -1.
void GpuFluidSimulation::initUniforms() {
    createQuadBuffer();
    m_shader = drawShader();
    m_positionAttribute = m_shader ? GL::getAttributeLocation(m_shader->program(), "a_position") : -1;
    for (u32 i = 0; i < UniformCount; ++i) {
        const Shader::ParameterBase* p = m_shader ? m_shader->parameter(FixedSymbol(uniformNames[i])) : nullptr;
        m_locations[i] = p ? p->location : -1;
    }
}

// The order matters: releaseTargets finds the old textures through m_targetNames, so it must run
// before the loop overwrites the names, and clearedTarget needs the fresh viewport. m_bufferIndex
// keeps its present order, which works because V and V2 are made alike.
void GpuFluidSimulation::setLinkedTextures(Symbol base) {
    m_firstFrame = true;
    m_linkedTextures = base;
    TUL_LOG("fluidSimulation: linkedTextures = %s", base.empty() ? "" : base.c_str());
    viewport = GpuSimulation::gameViewport();
    // A new set replaces the old: its frame buffers go, as at release.
    releaseTargets();
    for (u32 i = 0; i < RoleCount; ++i) {
        // The two quantities and the obstacle mask come before V in Role and take the quantity's
        // size; the velocities and the vorticity take the solver's. At 64 by 64 and scale 2 that
        // is 128 and 64 a side.
        const V2i size = i < V ? m_quantitySize : m_solverFboDim;
        const V2i clamped(std::max(0, size.x), std::max(0, size.y));
        const std::string name = LinkedTextures::textureName(base, i);
        m_targetNames[i] = FixedSymbol(name.c_str());
        TUL_LOG("fluidSimulation: linkedTexturesFBO = %s", name.c_str());
        m_targetSizes[i] = clamped;
        m_targets[i] = GpuSimulation::clearedTarget(clamped, name, targetFormats[i], viewport);
    }
}

// Empty slots are skipped, so a second call in a row finds nothing to do.
void GpuFluidSimulation::releaseTargets() {
    TextureManager& textures = TextureManager::instance();
    for (u32 i = 0; i < RoleCount; ++i) {
        if (!m_targets[i])
            continue;
        m_targets[i].reset();
        if (i < 2)
            if (Texture* texture = textures.find(m_targetNames[i]))
                texture->setPersistent(false);
    }
}

void GpuFluidSimulation::release() {
    releaseTargets();
    if (m_quadBuffer) {
        m_quadBuffer->release();
        m_quadBuffer.reset();
    }
    RenderBase2D::release();
}

// Each step needs the one before: the scale setter multiplies the solver's size, and
// setLinkedTextures makes targets from both results. A null def changes nothing and skips the
// reinit too.
void GpuFluidSimulation::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    debugRender = d.debugRender;
    m_solverFboDim = DataChecks::sides(this, "solverFboDim", d.solverFboDim, maxSolverSide, Def().solverFboDim);
    setQuantityFboDimScale(static_cast<i32>(DataChecks::count(this, "quantityFboDimScale", d.quantityFboDimScale, 0,
                                                              maxQuantityScale, Def().quantityFboDimScale)));
    setLinkedTextures(d.linkedTextures);
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuFluidSimulation::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->debugRender = debugRender;
    d->solverFboDim = m_solverFboDim;
    d->quantityFboDimScale = m_quantityFboDimScale;
    d->linkedTextures = m_linkedTextures;
}

Component::Def* GpuFluidSimulation::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuFluidSimulation::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void GpuFluidSimulation::queueDraw(u32 /*phase*/) {
    if (initStage() < 4 || m_vertices.empty())
        return;
    QueuedDraw draw(m_drawIndex, drawEntry);
    RenderManager::instance().submit(RenderManager::allCameras, draw);
}

// This setter and the four below skip a location of -1. They write to the program in use, so they
// belong after useProgram in preRender.
void GpuFluidSimulation::setFloat(Uniform u, f32 v) const {
    if (m_locations[u] >= 0)
        Shader::setUniformFloat(m_locations[u], v);
}
void GpuFluidSimulation::setInt(Uniform u, i32 v) const {
    if (m_locations[u] >= 0)
        Shader::setUniformInt(m_locations[u], v);
}
void GpuFluidSimulation::setVec2(Uniform u, V2f v) const {
    if (m_locations[u] >= 0)
        Shader::setUniformVec2(m_locations[u], v);
}
void GpuFluidSimulation::setVec3(Uniform u, V3f v) const {
    if (m_locations[u] >= 0)
        Shader::setUniformVec3(m_locations[u], v);
}
void GpuFluidSimulation::setVec4(Uniform u, V4f v) const {
    if (m_locations[u] >= 0)
        Shader::setUniformVec4(m_locations[u], v);
}

void GpuFluidSimulation::bindUnit(u32 unit, u32 texture) const {
    GL::setActiveTextureUnit(GL_TEXTURE0 + unit);
    GL::bindTexture2D(texture);
}

// After the swap in preRender, V and V2 name each other's former targets here. A missing target
// gives 0, which binds no texture.
u32 GpuFluidSimulation::textureOf(Role role) const {
    const RenderTarget* t = m_targets[m_bufferIndex[role]].get();
    return t ? t->texture() : 0;
}

// The distance between neighbouring texels in texture coordinates: 1/64 = 0.015625 for a side of
// 64. An empty side gives 0 instead of a division by zero.
V2f GpuFluidSimulation::stepOf(Role role) const {
    const V2i s = m_targetSizes[m_bufferIndex[role]];
    return V2f(s.x > 0 ? 1.0f / static_cast<f32>(s.x) : 0.0f, s.y > 0 ? 1.0f / static_cast<f32>(s.y) : 0.0f);
}

// A step must not read the target it draws into, because OpenGL leaves the result of such a loop
// undefined. The caller therefore binds textures of other roles than the one passed here.
void GpuFluidSimulation::drawInto(Role role) {
    RenderTarget* t = m_targets[m_bufferIndex[role]].get();
    if (!t || !m_quadBuffer)
        return;
    const V2i s = m_targetSizes[m_bufferIndex[role]];
    t->bind({0, 0, s.x, s.y});
    m_quadBuffer->drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    t->unbind();
}

// The steps depend on each other's output: splat into V2 and Q2, vorticity into W, confinement
// into V, the swap, then advection of velocity and quantity. The newest velocity ends in V and the
// newest quantity in Q, where the next frame's splat reads them.
void GpuFluidSimulation::preRender() {
    // Saved ahead of the early return below, since postRender restores the binding whether or not
    // the steps ran.
    savedBinding.save();
    // A step has to replace the target's values; blending would mix its output with the old
    // contents.
    GL::disableDepthTest();
    GL::disableBlending();
    m_shader = drawShader();
    if (!m_shader || !m_quadBuffer || !m_targets[0])
        return;
    m_quadBuffer->bind();
    GL::useProgram(m_shader->program());
    if (m_positionAttribute >= 0) {
        m_quadBuffer->setAttribute(3, 3, 0, static_cast<u32>(m_positionAttribute));
        GL::enableVertexAttribArray(static_cast<u32>(m_positionAttribute));
    }
    setVec2(FieldTexStep, stepOf(V));
    setVec2(SmokeTexStep, stepOf(Q));

    // Runs again after each setLinkedTextures, which sets the flag. Q is what the splat step reads
    // next; without a logo texture, 0 is bound in its place.
    if (m_firstFrame) {
        Texture* logo = TextureManager::instance().get(FixedSymbol(logoTextureName));
        for (Role role : {Q, Q2}) {
            setInt(CallFunction, codeInject);
            bindUnit(0, logo ? logo->glName() : 0);
            setInt(InitialValueTex, 0);
            drawInto(role);
        }
        m_firstFrame = false;
    }

    // The splat circles around the field's centre once every 8 pi seconds.
    const f32 t = runningTime();
    const f32 scale = static_cast<f32>(m_quantityFboDimScale);
    // At t = 0 the splat is at (1.0, 0.5) and at t = 2 pi, a quarter turn later, at (0.5, 1.0).
    // Its radius is 5 at scale 1 and 10 at scale 2.
    const V3f posAndRadius(0.5f + 0.5f * std::cos(t / 4.0f), 0.5f + 0.5f * std::sin(t / 4.0f), 5.0f * scale);
    setInt(CallFunction, codeForces);
    bindUnit(1, textureOf(V));
    setInt(BaseTex, 1);
    setInt(ObstacleTex, 4);
    setVec3(PosAndRadius, posAndRadius);
    // The velocity is tangent to the circle with a constant length of 2.9: at t = 0 it is (0,
    // 2.9), the direction in which the splat is moving.
    setVec4(Val, V4f(-2.9f * std::sin(t / 4.0f), 2.9f * std::cos(t / 4.0f), 0.0f, 0.0f));
    setVec2(TexSize, V2f(static_cast<f32>(m_solverFboDim.x + 2), static_cast<f32>(m_solverFboDim.y + 2)));
    setFloat(OldValScale, 1.0f);
    setInt(ForceMode, 1);
    drawInto(V2);

    // Uniforms keep their values in the program until set again, so the function code, the base
    // unit and the old value's scale from the velocity splat still hold for this one.
    bindUnit(1, textureOf(Q));
    setVec3(PosAndRadius, posAndRadius);
    setInt(ForceMode, 0);
    setVec2(TexSize, V2f(static_cast<f32>(m_quantitySize.x + 2), static_cast<f32>(m_quantitySize.y + 2)));
    setVec4(Val, V4f(1.45f, 0.0f, 0.0f, 0.0f));
    drawInto(Q2);

    setInt(CallFunction, codeVorticity);
    bindUnit(4, textureOf(O));
    bindUnit(0, textureOf(V2));
    setVec2(FieldTexStep, stepOf(V2));
    setVec2(SmokeTexStep, stepOf(W));
    setInt(ObstacleTex, 4);
    setInt(FieldTex, 0);
    drawInto(W);

    setInt(CallFunction, codeConfine);
    bindUnit(4, textureOf(O));
    bindUnit(1, textureOf(W));
    bindUnit(0, textureOf(V2));
    // The advection steps set no texel sizes of their own, so these two serve them as well: the
    // solver's for the field and, through O, the quantity's for the smoke.
    setVec2(FieldTexStep, stepOf(V));
    setVec2(SmokeTexStep, stepOf(O));
    setFloat(VortConfinementScale, 0.25f);
    setFloat(Dt, 0.15f);
    setInt(FieldTex, 0);
    setInt(VorticityTex, 1);
    setInt(ObstacleTex, 4);
    drawInto(V);

    // Confinement has just written the newest velocity into V. The swap makes it V2, the input of
    // velocity advection, and leaves the other target free to be written. Indices 3 and 4 become 4
    // and 3, and the next frame turns them back.
    std::swap(m_bufferIndex[V], m_bufferIndex[V2]);

    // Velocity goes first because the quantity is carried by the V this first round writes.
    for (const bool quantity : {false, true}) {
        setInt(CallFunction, quantity ? codeAdvectQuantity : codeAdvectVelocity);
        bindUnit(4, textureOf(O));
        bindUnit(1, textureOf(Q2));
        bindUnit(0, textureOf(quantity ? V : V2));
        setInt(FieldTex, 0);
        setInt(SmokeDensityTex, 1);
        setInt(ObstacleTex, 4);
        setFloat(VelocityToQuantityTcScale, scale);
        setFloat(Dt, quantity ? 0.45f : 0.15f);
        drawInto(quantity ? Q : V);
    }
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::enableDepthTest();
    GL::enableBlending();
}

void GpuFluidSimulation::postRender(u64 /*sortKey*/) {
    // The window and its viewport are bound first and the saved target, if there was one, after
    // them. The other way round, what the camera draws next would land in the window.
    if (RenderTarget* t = m_targets[m_bufferIndex[Q]].get())
        t->unbindToViewport(viewport);
    else
        RenderTarget::bindScreen(viewport);
    savedBinding.restore();
    GL::setActiveTextureUnit(GL_TEXTURE2);
    GL::bindTexture2D(0);
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::enableBlending();
}

} // namespace TUL
