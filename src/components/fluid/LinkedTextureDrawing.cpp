/*
 * Common base for drawings that show a simulation's state texture through their own shader. The
 * init stages choose the material, take the force grid and noise textures and write the constants
 * that stay the same between frames. A derived class such as GpuFluidDraw fills m_vertices and
 * then calls queueDraw; its preRender uses uploadFrameUniforms and bindTextures, and postRender
 * unbinds the state texture again.
 */
#include "components/fluid/LinkedTextureDrawing.h"
#include "graphics/Renderer2D.h"

#include "components/fluid/ForceGrid.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/GpuParticleSystem.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

const char* const LinkedTextureDrawing::uniformNames[UniformCount] = {
    "u_forceGridOffset", "u_forceGridCellsize", "u_forceGridT",   "u_dt",           "u_stateTextureDim",
    "u_controlPointCount", "u_velocityFactor",  "u_stretchFactor", "u_windRange",   "u_streamWidth",
    "u_fadeFactor",        "u_particleScale"};

namespace {


} // namespace

// The owner names come from the caller, so each derived component registers these shared
// properties under its own name.
void registerLinkedTextureDrawingProperties(const char* defOwner, const char* componentOwner) {
    using D = LinkedTextureDrawing::Def;
    const PropertyRegistrar<D> defs{defOwner};
    defs.field<f32>(ValueType::F32, "forceGridT", "", &D::forceGridT, 0.0f);
    defs.field<f32>(ValueType::F32, "safeFrame", "", &D::safeFrame, 1.2f);
    defs.field<Symbol>(ValueType::ObjectName, "linkedTextures", "", &D::linkedTextures, Symbol());
    using W = LinkedTextureDrawing;
    const PropertyRegistrar<W> live{componentOwner};
    live.ro<V2f, &W::forceGridTextureSize>(ValueType::Vec2f, "forceGridTextureSize");
    live.field<f32>(ValueType::F32, "forceGridT", "", &W::forceGridT, 0.0f);
    live.field<f32>(ValueType::F32, "safeFrame", "", &W::safeFrame, 1.2f);
    live.rw<Symbol, &W::linkedTextures, &W::setLinkedTextures>(ValueType::ObjectName, "linkedTextures", "", Symbol());
}

const char* LinkedTextureDrawing::typeName() const { return getType() ? getType()->className : "?"; }

// Stage 3 calls the base class itself, between taking the grid texture and filling the sort key,
// and returns so that the base doesn't run twice. The other stages reach the call at the end.
void LinkedTextureDrawing::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) {
        m_vertices.clear();
        m_gridTexture = ForceGridTexture();
        m_noiseTextureSize = V2f(0.0f, 0.0f);
        // With -1 the send functions do nothing until stage 3 has looked the locations up.
        for (i32& location : m_locations)
            location = -1;
    } else if (stage == 2) {
        // A material whose shader already has the expected name is kept; any other is replaced by
        // the component's default.
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol(m_shaderName))
            setMaterial(FixedSymbol(m_materialName));
    } else if (stage == 3) {
        TUL_LOG("need to load forceGrid texture the first time!");
        m_gridTexture.acquire(typeName());
        RenderBase2D::onInitStage(def, stage);
        Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
        Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        drawEntry.owner = this;
        // Must be set before initUniforms, which copies this size and the grid texture's into the
        // material.
        m_noiseTextureSize =
            noise ? V2f(static_cast<f32>(noise->width()), static_cast<f32>(noise->height())) : V2f(0.0f, 0.0f);
        initUniforms();
        return;
    }
    RenderBase2D::onInitStage(def, stage);
}

void LinkedTextureDrawing::initUniforms() {
    const Shader* shader = drawShader();
    // A uniform whose bit is missing from m_uniforms gets -1 without a lookup. GpuFluidDraw clears
    // the bit of ParticleScale this way, so that value is not sent for it.
    for (u32 i = 0; i < UniformCount; ++i)
        m_locations[i] = (m_uniforms & (1u << i)) ? GpuParticleSystem::parameterLocation(shader, uniformNames[i]) : -1;
    Material* m = drawMaterial();
    GpuParticleSystem::setMaterialParameter(m, "u_noiseTextureDim", m_noiseTextureSize);
    GpuParticleSystem::setMaterialParameter(m, "u_forceGridTextureDim", m_gridTexture.textureSize);
    // Without a grid the material keeps the cell size and offset it had. The offset is taken
    // without a node here; uploadFrameUniforms sends the one for this node if the shader has the
    // uniform.
    if (const ForceGrid* grid = ForceGridTexture::findGrid()) {
        GpuParticleSystem::setMaterialParameter(m, "u_forceGridCellsize", grid->cellSize);
        GpuParticleSystem::setMaterialParameter(m, "u_forceGridOffset", ForceGridTexture::offset(*grid, nullptr));
    }
    // A sampler uniform takes the plain number of its texture unit, not the GL_TEXTURE0 constant
    // plus that number.
    GpuParticleSystem::setMaterialParameter(m, "s_tex1", static_cast<i32>(ForceGridTexture::unit));
    GpuParticleSystem::setMaterialParameter(m, "s_tex2", static_cast<i32>(LinkedTextures::unit));
}

void LinkedTextureDrawing::queueDraw(u32 /*phase*/) {
    // Replaces the triangles type from stage 3, since the vertices are laid out as a strip: four
    // of them make two triangles.
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
    // Two vertices or fewer make no triangle, and this check also keeps the access to
    // m_vertices[0] below valid when the strip is still empty.
    if (!visible() || m_vertices.size() <= 2 || cameraMask(safeFrame) == 0 || !keyHasVertexFormat(3))
        return;
    RenderManager::instance().addVertices(RenderManager::allCameras, drawEntry, &m_vertices[0].x,
                                          static_cast<u32>(m_vertices.size()));
}

void LinkedTextureDrawing::send(Uniform uniform, f32 value) const {
    if (m_locations[uniform] >= 0)
        Shader::setUniformFloat(m_locations[uniform], value);
}

void LinkedTextureDrawing::send(Uniform uniform, const V2f& value) const {
    if (m_locations[uniform] >= 0)
        Shader::setUniformVec2(m_locations[uniform], value);
}

// Writes to the program in use, so it belongs in a derived class's preRender. The location is
// tested before the grid is searched for, and without a grid the offset keeps its last value.
void LinkedTextureDrawing::uploadFrameUniforms() const {
    if (m_locations[ForceGridOffset] >= 0)
        if (const ForceGrid* grid = ForceGridTexture::findGrid())
            send(ForceGridOffset, ForceGridTexture::offset(*grid, m_node));
    send(ForceGridT, forceGridT);
    send(Dt, static_cast<f32>(MotionClock::deltaTime()));
}

void LinkedTextureDrawing::bindTextures(u32 index) {
    m_gridTexture.bind();
    m_linked.bind(index, m_locations[StateTextureDim]);
    // The binds above may leave another unit active; later binds that name no unit would then
    // replace the grid or state texture.
    GL::setActiveTextureUnit(GL_TEXTURE0);
    GL::enableBlending();
}

void LinkedTextureDrawing::postRender(u64 /*sortKey*/) { LinkedTextures::unbind(); }

// A null def leaves the component unchanged, even with reinit set. The cast is unchecked, so def
// must be a LinkedTextureDrawing::Def or derived from it.
void LinkedTextureDrawing::readDef(const Component::Def* def, bool reinit) {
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

void LinkedTextureDrawing::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->forceGridT = forceGridT;
    d->safeFrame = safeFrame;
    d->linkedTextures = linkedTextures();
}

} // namespace TUL
