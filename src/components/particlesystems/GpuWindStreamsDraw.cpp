#include "components/particlesystems/GpuWindStreamsDraw.h"

#include "components/fluid/ForceGrid.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "components/particlesystems/GpuWindStreamsConfigurator.h"
#include "components/particlesystems/GpuWindStreamsSimulation.h"
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuWindStreamsDraw, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(GpuWindStreamsParticleDraw, UpdatePhase::FrameRender)

const char* const WindStreamsDrawing::uniformNames[UniformCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT",   "u_dt",           "u_stateTextureDim",
    "u_controlPointCount", "u_velocityFactor",  "u_stretchFactor", "u_windRange",   "u_streamWidth",
    "u_fadeFactor",        "u_particleScale"};

namespace {

constexpr u32 primitiveTriangles = 4;
constexpr u32 primitiveTriangleStrip = 5;

// Which uniforms each drawing looks up: the ribbon has no particle scale,
// the particle neither control points, stretch nor width.
bool usesUniform(WindStreamsDrawing::Kind kind, u32 uniform) {
    using W = WindStreamsDrawing;
    if (kind == W::Kind::Ribbon)
        return uniform != W::ParticleScale;
    return uniform != W::ControlPointCount && uniform != W::StretchFactor && uniform != W::StreamWidth;
}

void setParameter(Material* m, const char* name, const V2f& value) {
    Shader::ParameterBase* parameter = m ? m->parameter(FixedSymbol(name)) : nullptr;
    if (parameter && parameter->typeCode == ValueType::Vec2f)
        static_cast<Shader::Parameter<V2f>*>(parameter)->value = value;
}
void setParameter(Material* m, const char* name, f32 value) {
    Shader::ParameterBase* parameter = m ? m->parameter(FixedSymbol(name)) : nullptr;
    if (parameter && parameter->typeCode == ValueType::F32)
        static_cast<Shader::Parameter<f32>*>(parameter)->value = value;
}
void setParameter(Material* m, const char* name, i32 value) {
    Shader::ParameterBase* parameter = m ? m->parameter(FixedSymbol(name)) : nullptr;
    if (!parameter)
        return;
    if (parameter->typeCode == ValueType::I32)
        static_cast<Shader::Parameter<i32>*>(parameter)->value = value;
    else if (parameter->typeCode == ValueType::U32)
        static_cast<Shader::Parameter<u32>*>(parameter)->value = static_cast<u32>(value);
    else if (parameter->typeCode == ValueType::F32)
        static_cast<Shader::Parameter<f32>*>(parameter)->value = static_cast<f32>(value);
}

template <class D> void registerDrawingProperties(const char* defOwner, const char* liveOwner) {
    const PropertyRegistrar<D> defs{defOwner};
    defs.template field<f32>(ValueType::F32, "forceGridT", "", &D::forceGridT, 0.0f);
    defs.template field<f32>(ValueType::F32, "safeFrame", "", &D::safeFrame, 1.2f);
    defs.template field<Symbol>(ValueType::ObjectName, "linkedTextures", "", &D::linkedTextures, Symbol());
    using W = WindStreamsDrawing;
    const PropertyRegistrar<W> live{liveOwner};
    live.ro<V2f, &W::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceGridT", "", &W::forceGridT, 0.0f);
    live.field<f32>(ValueType::F32, "safeFrame", "", &W::safeFrame, 1.2f);
    live.rw<Symbol, &W::linkedTextures, &W::setLinkedTextures>(ValueType::ObjectName, "linkedTextures", "", Symbol());
}

} // namespace

void GpuWindStreamsDraw::registerProperties() {
    registerDrawingProperties<Def>("GpuWindStreamsDraw::Def", "GpuWindStreamsDraw");
}

void GpuWindStreamsParticleDraw::registerProperties() {
    registerDrawingProperties<Def>("GpuWindStreamsParticleDraw::Def", "GpuWindStreamsParticleDraw");
}

std::vector<V3f> WindStreamsDrawing::shape(Kind kind, i32 controlPoints, f32 z) {
    std::vector<V3f> out;
    if (kind == Kind::Particle)
        return {V3f(1.0f, 0.0f, z), V3f(-0.5f, 0.8660254f, z), V3f(-0.5f, -0.8660254f, z)};
    f32 u = 0.0f;
    const f32 step = controlPoints > 0 ? 1.0f / static_cast<f32>(controlPoints) : 0.0f;
    for (i32 i = 0; i < controlPoints; ++i) {
        out.emplace_back(u, -0.5f, z);
        out.emplace_back(u, 0.5f, z);
        u += step;
    }
    out.emplace_back(u, 0.0f, z);
    return out;
}

const char* WindStreamsDrawing::shaderName() const {
    return m_kind == Kind::Ribbon ? "psWindStreamsDrawShader" : "psWindStreamsParticleDrawShader";
}
const char* WindStreamsDrawing::materialName() const {
    return m_kind == Kind::Ribbon ? "psWindStreamsDrawMaterial" : "psWindStreamsParticleDrawMaterial";
}
const char* WindStreamsDrawing::typeName() const {
    return m_kind == Kind::Ribbon ? "GpuWindStreamsDraw" : "GpuWindStreamsParticleDraw";
}

Shader* WindStreamsDrawing::drawShader() const {
    const Material* m = drawMaterial();
    return m ? m->shader() : nullptr;
}

GpuWindStreamsSimulation* WindStreamsDrawing::simulation() const {
    return static_cast<GpuWindStreamsSimulation*>(
        ComponentManager::getComponentIfValid(GpuWindStreamsSimulation::s_componentType.id, m_simulation));
}

GpuWindStreamsConfigurator* WindStreamsDrawing::configurator() const {
    return static_cast<GpuWindStreamsConfigurator*>(
        ComponentManager::getComponentIfValid(GpuWindStreamsConfigurator::s_componentType.id, m_configurator));
}

void WindStreamsDrawing::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        m_vertices.clear();
        m_simulation = m_configurator = PoolHandle();
        m_gridTexture = ForceGridTexture();
        m_noiseTextureSize = V2f(0.0f, 0.0f);
        for (i32& location : m_locations)
            location = -1;
        m_missingReported = false;
    } else if (stage == 2) {
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol(shaderName()))
            setMaterial(FixedSymbol(materialName()));
        auto* sim = m_node ? m_node->getComponent<GpuWindStreamsSimulation>() : nullptr;
        m_simulation = sim ? sim->handle() : PoolHandle();
        if (sim) {
            const V2i dim = sim->fboDimension();
            drawEntry.instanceCount = static_cast<u32>(std::max(0, dim.x) * std::max(0, dim.y));
        }
        auto* config = m_node ? m_node->getComponent<GpuWindStreamsConfigurator>() : nullptr;
        m_configurator = config ? config->handle() : PoolHandle();
    } else if (stage == 3) {
        TUL_LOG("need to load forceGrid texture the first time!");
        m_gridTexture.acquire(typeName());
        RenderBase2D::onInitStage(def, stage);
        Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
        Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, primitiveTriangles);
        drawEntry.owner = this;
        m_noiseTextureSize =
            noise ? V2f(static_cast<f32>(noise->width()), static_cast<f32>(noise->height())) : V2f(0.0f, 0.0f);
        initUniforms();
        return;
    }
    RenderBase2D::onInitStage(def, stage);
}

void WindStreamsDrawing::release() { RenderBase2D::release(); }

void WindStreamsDrawing::initUniforms() {
    const Shader* shader = drawShader();
    for (u32 i = 0; i < UniformCount; ++i)
        m_locations[i] = usesUniform(m_kind, i) ? GpuParticleSystem::parameterLocation(shader, uniformNames[i]) : -1;
    Material* m = drawMaterial();
    setParameter(m, "u_noiseTextureDim", m_noiseTextureSize);
    setParameter(m, "u_forceGridTextureDim", m_gridTexture.textureSize);
    if (const ForceGrid* grid = ForceGridTexture::findGrid()) {
        setParameter(m, "u_forceGridCellsize", grid->cellSize);
        setParameter(m, "u_forceGridOffset", ForceGridTexture::offset(*grid, nullptr));
    }
    setParameter(m, "s_tex1", 1);
    setParameter(m, "s_tex2", 2);
}

void WindStreamsDrawing::queueDraw(u32 /*phase*/) {
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, primitiveTriangleStrip);
    if (initStage() > 2 && m_vertices.empty()) {
        static const GpuWindStreamsConfigurator::Def defaults;
        const GpuWindStreamsConfigurator* config = configurator();
        const u32 points = config ? config->controlPointCount : defaults.controlPointCount;
        // A count past i32 is no ribbon anyone could draw.
        m_vertices = shape(m_kind, points > 0x7FFFu ? 0x7FFF : static_cast<i32>(points), Layer::depthOf(this));
    }
    if (!simulation()) {
        if (!m_missingReported && initStage() > 2)
            TUL_LOG("%s: no GpuWindStreamsSimulation on its node: nothing is drawn", typeName());
        m_missingReported = true;
        return;
    }
    if (!visible() || m_vertices.size() <= 2 || cameraMask(safeFrame) == 0)
        return;
    if (!keyHasVertexFormat(3))
        return;
    RenderManager::instance().addVertices(RenderManager::allCameras, drawEntry, &m_vertices[0].x,
                                          static_cast<u32>(m_vertices.size()));
}

void WindStreamsDrawing::preRender() {
    const GpuWindStreamsSimulation* sim = simulation();
    const u8 source = sim ? sim->sourceIndex() : 0;
    const i32* at = m_locations;
    if (const ForceGrid* grid = ForceGridTexture::findGrid(); grid && at[ForceGridOffset] >= 0)
        Shader::setUniformVec2(at[ForceGridOffset], ForceGridTexture::offset(*grid, m_node));
    if (at[ForceGridT] >= 0)
        Shader::setUniformFloat(at[ForceGridT], forceGridT);
    if (at[Dt] >= 0)
        Shader::setUniformFloat(at[Dt], static_cast<f32>(MotionClock::deltaTime()));
    static const GpuWindStreamsConfigurator::Def defaults;
    const GpuWindStreamsConfigurator* c = configurator();
    if (at[ControlPointCount] >= 0)
        Shader::setUniformFloat(at[ControlPointCount],
                                static_cast<f32>(c ? c->controlPointCount : defaults.controlPointCount));
    if (at[VelocityFactor] >= 0)
        Shader::setUniformFloat(at[VelocityFactor], c ? c->velocityFactor : defaults.velocityFactor);
    if (at[StretchFactor] >= 0)
        Shader::setUniformFloat(at[StretchFactor], c ? c->stretchFactor : defaults.stretchFactor);
    if (at[WindRange] >= 0)
        Shader::setUniformVec2(at[WindRange], c ? c->windRange : defaults.windRange);
    if (at[StreamWidth] >= 0)
        Shader::setUniformFloat(at[StreamWidth], c ? c->streamWidth : defaults.streamWidth);
    if (at[FadeFactor] >= 0)
        Shader::setUniformFloat(at[FadeFactor], c ? c->fadeFactor : defaults.fadeFactor);
    if (at[ParticleScale] >= 0)
        Shader::setUniformFloat(at[ParticleScale], c ? c->particleScale : defaults.particleScale);
    // Unit 1 again: the simulation's pass and other effects may have bound
    // something else there since stage 3.
    m_gridTexture.bind();
    m_linked.bind(source, at[StateTextureDim]);
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::enableBlending();
}

void WindStreamsDrawing::postRender(u64 /*sortKey*/) { LinkedTextures::unbind(); }

void WindStreamsDrawing::applyDrawingDef(const Def& d) {
    applyRenderDef(d);
    forceGridT = d.forceGridT;
    safeFrame = d.safeFrame;
    setLinkedTextures(d.linkedTextures);
}

void WindStreamsDrawing::writeDrawingDef(Def& d) const {
    RenderBase2D::writeDef(&d);
    d.forceGridT = forceGridT;
    d.safeFrame = safeFrame;
    d.linkedTextures = linkedTextures();
}

#define TUL_WIND_STREAMS_DRAWING_DEFS(ClassName)                                                                \
    void ClassName::readDef(const Component::Def* def, bool reinit) {                                          \
        if (!def)                                                                                              \
            return;                                                                                            \
        applyDrawingDef(*static_cast<const Def*>(def));                                                        \
        if (reinit)                                                                                            \
            onInitStage(nullptr, 1);                                                                           \
    }                                                                                                          \
    void ClassName::writeDef(Component::Def* def) const {                                                      \
        if (def)                                                                                               \
            writeDrawingDef(*static_cast<Def*>(def));                                                          \
    }                                                                                                          \
    Component::Def* ClassName::createDef() const {                                                             \
        auto* def = new Def();                                                                                 \
        writeDef(def);                                                                                         \
        return def;                                                                                            \
    }                                                                                                          \
    const Component::Def* ClassName::defaultDef() const {                                                      \
        static const Def* defaults = new Def();                                                                \
        return defaults;                                                                                       \
    }

TUL_WIND_STREAMS_DRAWING_DEFS(GpuWindStreamsDraw)
TUL_WIND_STREAMS_DRAWING_DEFS(GpuWindStreamsParticleDraw)

} // namespace TUL
