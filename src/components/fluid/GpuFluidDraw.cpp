#include "components/fluid/GpuFluidDraw.h"

#include "components/fluid/ForceGrid.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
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

TUL_REGISTER_COMPONENT(GpuFluidDraw, UpdatePhase::FrameRender)

const char* const GpuFluidDraw::uniformNames[UniformCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT",   "u_stateTextureDim", "u_dt",
    "u_controlPointCount", "u_velocityFactor",  "u_stretchFactor", "u_windRange",      "u_streamWidth",
    "u_fadeFactor"};

namespace {

constexpr u32 primitiveTriangles = 4;
constexpr u32 primitiveTriangleStrip = 5;

template <class T> void setParameter(Material* m, const char* name, u32 kind, const T& value) {
    Shader::ParameterBase* parameter = m ? m->parameter(FixedSymbol(name)) : nullptr;
    if (parameter && parameter->typeCode == kind)
        static_cast<Shader::Parameter<T>*>(parameter)->value = value;
}

} // namespace

void GpuFluidDraw::registerProperties() {
    using D = Def;
    const PropertyRegistrar<D> defs{"GpuFluidDraw::Def"};
    defs.field<f32>(ValueType::F32, "forceGridT", "", &D::forceGridT, 0.0f);
    defs.field<f32>(ValueType::F32, "safeFrame", "", &D::safeFrame, 1.2f);
    defs.field<Symbol>(ValueType::ObjectName, "linkedTextures", "", &D::linkedTextures, Symbol());
    using G = GpuFluidDraw;
    const PropertyRegistrar<G> live{"GpuFluidDraw"};
    live.ro<V2f, &G::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceGridT", "", &G::forceGridT, 0.0f);
    live.field<f32>(ValueType::F32, "safeFrame", "", &G::safeFrame, 1.2f);
    live.rw<Symbol, &G::linkedTextures, &G::setLinkedTextures>(ValueType::ObjectName, "linkedTextures", "", Symbol());
}

Shader* GpuFluidDraw::drawShader() const {
    const Material* m = drawMaterial();
    return m ? m->shader() : nullptr;
}

void GpuFluidDraw::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 2) {
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol("psFluidDrawShader"))
            setMaterial(FixedSymbol("psFluidDrawMaterial"));
        RenderBase2D::onInitStage(def, stage);
        return;
    }
    if (stage != 3) {
        RenderBase2D::onInitStage(def, stage);
        return;
    }
    m_currentIndex = 1;
    m_previousIndex = 0;
    TUL_LOG("need to load forceGrid texture the first time!");
    m_gridTexture.acquire("GpuFluidDraw");
    RenderBase2D::onInitStage(def, stage);
    Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
    Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, primitiveTriangles);
    drawEntry.owner = this;
    m_noiseTextureDim =
        noise ? V2f(static_cast<f32>(noise->width()), static_cast<f32>(noise->height())) : V2f(0.0f, 0.0f);
    initUniforms();
}

void GpuFluidDraw::initUniforms() {
    const Shader* shader = drawShader();
    for (u32 i = 0; i < UniformCount; ++i) {
        const Shader::ParameterBase* p = shader ? shader->parameter(FixedSymbol(uniformNames[i])) : nullptr;
        m_locations[i] = p ? p->location : -1;
    }
    Material* m = drawMaterial();
    setParameter(m, "u_noiseTextureDim", ValueType::Vec2f, m_noiseTextureDim);
    setParameter(m, "u_forceGridTextureDim", ValueType::Vec2f, m_gridTexture.textureSize);
    if (const ForceGrid* grid = ForceGridTexture::findGrid()) {
        setParameter(m, "u_forceGridCellsize", ValueType::F32, grid->cellSize);
        setParameter(m, "u_forceGridOffset", ValueType::Vec2f, ForceGridTexture::offset(*grid, nullptr));
    }
    setParameter(m, "s_tex1", ValueType::I32, i32(1));
    setParameter(m, "s_tex2", ValueType::I32, i32(2));
}

void GpuFluidDraw::queueDraw(u32 /*phase*/) {
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, primitiveTriangleStrip);
    if (!visible() || cameraMask(safeFrame) == 0)
        return;
    const u32 n = static_cast<u32>(m_vertices.size() / 3);
    if (n > 2 && keyHasVertexFormat(3))
        RenderManager::instance().addVertices(RenderManager::allCameras, drawEntry, m_vertices.data(), n);
}

void GpuFluidDraw::preRender() {
    m_previousIndex = m_currentIndex;
    m_currentIndex = static_cast<u8>((m_currentIndex + 1) & 1);
    if (const ForceGrid* grid = ForceGridTexture::findGrid(); grid && m_locations[ForceGridOffset] >= 0)
        Shader::setUniformVec2(m_locations[ForceGridOffset], ForceGridTexture::offset(*grid, m_node));
    if (m_locations[ForceGridT] >= 0)
        Shader::setUniformFloat(m_locations[ForceGridT], forceGridT);
    if (m_locations[Dt] >= 0)
        Shader::setUniformFloat(m_locations[Dt], static_cast<f32>(MotionClock::deltaTime()));
    m_linked.bind(m_currentIndex, m_locations[StateTextureDim]);
    GL::enableBlending();
}

void GpuFluidDraw::postRender(u64 /*sortKey*/) { LinkedTextures::unbind(); }

void GpuFluidDraw::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    forceGridT = d.forceGridT;
    safeFrame = d.safeFrame;
    setLinkedTextures(d.linkedTextures);
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuFluidDraw::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->forceGridT = forceGridT;
    d->safeFrame = safeFrame;
    d->linkedTextures = linkedTextures();
}

Component::Def* GpuFluidDraw::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuFluidDraw::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
