/*
 * Draws particles that the shader computes by itself: the CPU supplies one small shape, an
 * instance count and the ranges to draw from, and keeps no state per particle. Stage 3 of
 * onInitStage sets up the sort key, the clock, the uniforms and the shape; queueDraw then queues
 * the shape each frame and preRender sends the current property values for it. m_useSoup chooses
 * between two routes: the shape is stored in the static batch and submitted by index, or its
 * vertices are handed over again at each queueDraw. Changes of shape, path or depth lead to
 * rebuildGeometry.
 */
#include "components/particlesystems/GpuParticleSystem.h"
#include "graphics/Renderer2D.h"

#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "platform/OpenGL/GL.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "utils/ConvexDecomposition.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuParticleSystem, UpdatePhase::FrameRender)

const char* const GpuParticleSystem::uniformNames[UniformCount] = {
    "u_angularVelocityRangeRad", "u_duration", "u_emissionRate", "u_excentricityRange", "u_force",
    "u_lifetimeRange", "u_mass", "u_scaleRange", "u_targetScaleRange", "u_spawnPosRange", "u_spawnTime",
    "u_velocityRange", "u_particlesInSystem", "u_angularRangeRad", "u_centrifugal", "u_colorVariation",
    "u_fadeOut", "u_reverse"};

namespace {
// Upper limit handed to decomposeConvex for the pieces of one path.
constexpr u32 maxConvexPolygons = 64;
// x, y and z of one V3f. The sort key's vertex format has to agree with it before vertices are
// handed over.
constexpr u32 gpuParticleSystemFloatsPerVertex = 3;
} // namespace

void GpuParticleSystem::registerProperties() {
    using D = Def;
    // Two tables with the same names: this one describes the saved Def, the one below the live
    // component. A new property needs an entry in both, and a line in applyParticleDef and in
    // writeDef.
    const PropertyRegistrar<D> defs{"GpuParticleSystem::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "shapeNode", "", &D::shapeNode, Symbol());
    defs.field<u32>(ValueType::U32, "instanceCount", "", &D::instanceCount, 100u);
    defs.field<f32>(ValueType::F32, "safeFrame", "", &D::safeFrame, 1.2f);
    defs.field<V2f>(ValueType::Vec2f, "angularRangeRad", "", &D::angularRangeRad, V2f(0.0f, 0.0f));
    defs.field<V2f>(ValueType::Vec2f, "angularVelocityRangeRad", "", &D::angularVelocityRangeRad, V2f(0.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "duration", "", &D::duration, -1.0f);
    defs.field<f32>(ValueType::F32, "emissionRate", "min=0 step=0.01", &D::emissionRate, 100.0f);
    defs.field<V2f>(ValueType::Vec2f, "excentricityRange", "", &D::excentricityRange, V2f(0.0f, 0.0f));
    defs.field<V2f>(ValueType::Vec2f, "force", "", &D::force, V2f(0.0f, -0.981f));
    defs.field<V2f>(ValueType::Vec2f, "lifetimeRange", "", &D::lifetimeRange, V2f(1.0f, 1.0f));
    defs.field<f32>(ValueType::F32, "mass", "", &D::mass, 1.0f);
    defs.field<V2f>(ValueType::Vec2f, "scaleRange", "", &D::scaleRange, V2f(1.0f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "targetScaleRange", "", &D::targetScaleRange, V2f(0.0f, 0.0f));
    defs.field<V4f>(ValueType::Vec4f, "velocityRange", "", &D::velocityRange, V4f(0.0f, 0.0f, 0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "centrifugal", "", &D::centrifugal, false);
    defs.field<f32>(ValueType::F32, "colorVariation", "", &D::colorVariation, 0.0f);
    defs.field<bool>(ValueType::Bool, "fadeOut", "", &D::fadeOut, false);
    defs.field<bool>(ValueType::Bool, "reverse", "", &D::reverse, false);

    using G = GpuParticleSystem;
    const PropertyRegistrar<G> live{"GpuParticleSystem"};
    // shapeNode needs its setter because a new shape means new vertices, and instanceCount because
    // its range is checked. The plain fields can be written directly: preRender and queueDraw read
    // them afresh each time.
    live.rw<Symbol, &G::shapeNode, &G::setShapeNode>(ValueType::ObjectName, "shapeNode", "", Symbol());
    live.rw<u32, &G::instanceCount, &G::setInstanceCount>(ValueType::U32, "instanceCount", "", 100u);
    live.field<f32>(ValueType::F32, "safeFrame", "", &G::safeFrame, 1.2f);
    live.field<V2f>(ValueType::Vec2f, "angularRangeRad", "", &G::angularRangeRad, V2f(0.0f, 0.0f));
    live.field<V2f>(ValueType::Vec2f, "angularVelocityRangeRad", "", &G::angularVelocityRangeRad, V2f(0.0f, 0.0f));
    live.field<f32>(ValueType::F32, "duration", "", &G::duration, -1.0f);
    live.rw<f32, &G::emissionRate, &G::setSavedEmissionRate>(ValueType::F32, "emissionRate", "min=0 step=0.01 ",
                                                               100.0f);
    live.field<V2f>(ValueType::Vec2f, "excentricityRange", "", &G::excentricityRange, V2f(0.0f, 0.0f));
    live.field<V2f>(ValueType::Vec2f, "force", "", &G::force, V2f(0.0f, -0.981f));
    live.field<V2f>(ValueType::Vec2f, "lifetimeRange", "", &G::lifetimeRange, V2f(1.0f, 1.0f));
    live.field<f32>(ValueType::F32, "mass", "", &G::mass, 1.0f);
    live.field<V2f>(ValueType::Vec2f, "scaleRange", "", &G::scaleRange, V2f(1.0f, 1.0f));
    live.field<V2f>(ValueType::Vec2f, "targetScaleRange", "", &G::targetScaleRange, V2f(0.0f, 0.0f));
    live.field<V4f>(ValueType::Vec4f, "velocityRange", "", &G::velocityRange, V4f(0.0f, 0.0f, 0.0f, 0.0f));
    live.field<bool>(ValueType::Bool, "centrifugal", "", &G::centrifugal, false);
    live.field<f32>(ValueType::F32, "colorVariation", "", &G::colorVariation, 0.0f);
    live.field<bool>(ValueType::Bool, "fadeOut", "", &G::fadeOut, false);
    live.field<bool>(ValueType::Bool, "reverse", "", &G::reverse, false);
    PropertyManager::instance().registerProperty(new CallbackProperty<G, &G::reset>("GpuParticleSystem", "reset", ""));
}

// Compares whole names, so a variant of one of these materials counts as stateless only once it is
// added to the list.
bool GpuParticleSystem::isStatelessMaterial(Symbol name) {
    static const char* const names[] = {"psStateless",      "psStatelessOverlay", "psStatelessPath",
                                        "psStatelessPathOverlay", "psStatelessFG", "psStatelessExt",
                                        "psStatelessExtOverlay",  "psWindStreamsSimulationMaterial"};
    for (const char* n : names)
        if (name == Symbol(n))
            return true;
    return false;
}

void GpuParticleSystem::onInitStage(const Component::Def* def, u32 stage) {
    // The base class runs its part of the stage first; the steps below build on it.
    RenderBase2D::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_vertices.clear();
        m_useSoup = false;
        m_soupDrawIndex = 0;
        // With -1 everywhere preRender sends no uniform until initUniforms has looked the
        // locations up.
        for (i32& location : m_locations)
            location = -1;
        m_uniformMaterial = nullptr;
        m_noiseTextureSize = V2f(0.0f, 0.0f);
        m_noiseReported = false;
        spawnTime = 0.0f;
        break;
    case 1:
        // Created in a running level, the shape can't join the static batch:
        // it was uploaded when the level started.
        m_useSoup = SceneState::loadState() != SceneState::Running && RenderManager::instance().renderToSoup();
        break;
    case 2:
        // A material that keepsMaterial accepts stays; any other is replaced by the default one.
        // This comes before stage 3, which looks the uniforms up in the material's shader.
        if (!keepsMaterial())
            setMaterial(FixedSymbol("psStateless"));
        break;
    case 3: {
        Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
        if (!noise) {
            noise = TextureManager::instance().get(FixedSymbol("noise"));
            // The flag limits the message to one per component, even if stage 3 runs again; stage
            // 0 clears it.
            if (!m_noiseReported)
                TUL_LOG_ERROR("%s: no texture \"noise\": drawn with the default texture",
                              m_node ? m_node->fullName().c_str() : "GpuParticleSystem");
            m_noiseReported = true;
        }
        Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        // The static mark must be in the key before the key goes to vertexBatch and, in
        // rebuildGeometry, to addVertices.
        if (m_useSoup)
            Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::StaticField, 1);
        RenderManager::instance().vertexBatch(drawEntry.sortKey, 0, 0);
        drawEntry.owner = this;
        // The particles' time starts when the system is ready, not when it was created.
        restart();
        // Has to be set before initUniforms, which passes it on to the material. Without a texture
        // the size is (0, 0).
        m_noiseTextureSize = noise ? V2f(static_cast<f32>(noise->width()), static_cast<f32>(noise->height()))
                                   : V2f(0.0f, 0.0f);
        initUniforms();
        // Earlier calls, such as the one from applyParticleDef, return at once because of the
        // stage test, so this is the call that first builds the shape.
        rebuildGeometry();
        if (m_node) {
            EventManager& events = EventManager::instance();
            for (const char* name : {"depthChanged", "pathChanged"}) {
                Event* event = events.getNodeEvent(m_node, name);
                // Stage 3 can run more than once; without this test a second run would connect the
                // handler again and each event would rebuild the shape twice.
                if (event && !event->isConnected(this)) {
                    event->connect<GpuParticleSystem, &GpuParticleSystem::onGeometryEvent>(this);
                    events.addListener(this, event);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

// Depth and outline are both fixed into the vertices, so either event needs the full rebuild; the
// payload isn't needed for it.
void GpuParticleSystem::onGeometryEvent(void* /*payload*/) { rebuildGeometry(); }

u32 GpuParticleSystem::applyActive(bool active) {
    const u32 result = RenderBase2D::applyActive(active);
    // Switching on starts the effect from its beginning. Switching off leaves spawnTime alone.
    if (active)
        restart();
    return result;
}

// An absolute engine time, not an age: preRender sends it unchanged as "u_spawnTime".
void GpuParticleSystem::restart() { spawnTime = Tulvar::instance().currentTime(); }

void GpuParticleSystem::setShapeNode(Symbol name) {
    m_shapeNode = name;
    // Before stage 3 this does nothing but keep the name; the shape is then looked up at stage 3.
    rebuildGeometry();
}

void GpuParticleSystem::setInstanceCount(u32 count) {
    // A count outside 0 to maxInstances is replaced by the Def's default, not cut to the nearest
    // limit.
    drawEntry.instanceCount =
        static_cast<u32>(DataChecks::count(this, "instanceCount", count, 0, maxInstances, Def().instanceCount));
}

void GpuParticleSystem::applyParticleDef(const Def& d) {
    applyRenderDef(d);
    // Set directly and followed by a single rebuild; the rebuild reads m_shapeNode, so the order
    // matters.
    m_shapeNode = d.shapeNode;
    rebuildGeometry();
    setInstanceCount(d.instanceCount);
    safeFrame = d.safeFrame;
    angularRangeRad = d.angularRangeRad;
    angularVelocityRangeRad = d.angularVelocityRangeRad;
    duration = d.duration;
    // Goes through the same setter as the live property, so a loaded rate and an edited one are
    // treated alike.
    setSavedEmissionRate(d.emissionRate);
    excentricityRange = d.excentricityRange;
    force = d.force;
    lifetimeRange = d.lifetimeRange;
    mass = d.mass;
    scaleRange = d.scaleRange;
    targetScaleRange = d.targetScaleRange;
    velocityRange = d.velocityRange;
    centrifugal = d.centrifugal;
    colorVariation = d.colorVariation;
    fadeOut = d.fadeOut;
    reverse = d.reverse;
}

void GpuParticleSystem::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The cast isn't checked: the def must be this class's own Def. A null def leaves the
    // component as it is.
    applyParticleDef(*static_cast<const Def*>(def));
    // Stage 1 decides again whether the shape belongs to the static batch.
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuParticleSystem::writeDef(Component::Def* def) const {
    if (!def)
        return;
    // The base class fills its own part of the same Def first. spawnTime isn't written: it is a
    // moment of this run and gets set anew by restart.
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->shapeNode = m_shapeNode;
    d->instanceCount = drawEntry.instanceCount;
    d->safeFrame = safeFrame;
    d->angularRangeRad = angularRangeRad;
    d->angularVelocityRangeRad = angularVelocityRangeRad;
    d->duration = duration;
    d->emissionRate = emissionRateValue;
    d->excentricityRange = excentricityRange;
    d->force = force;
    d->lifetimeRange = lifetimeRange;
    d->mass = mass;
    d->scaleRange = scaleRange;
    d->targetScaleRange = targetScaleRange;
    d->velocityRange = velocityRange;
    d->centrifugal = centrifugal;
    d->colorVariation = colorVariation;
    d->fadeOut = fadeOut;
    d->reverse = reverse;
}

Component::Def* GpuParticleSystem::createDef() const {
    // A new Def with the current values at each call; no pointer to it is kept here.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuParticleSystem::defaultDef() const {
    // One shared object, made at the first call and not freed here; callers must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

// Both a null shader and a name the shader doesn't declare give -1, so callers need no test of
// their own before storing the result.
i32 GpuParticleSystem::parameterLocation(const Shader* shader, const char* name) {
    if (!shader)
        return -1;
    const Shader::ParameterBase* parameter = shader->parameter(FixedSymbol(name));
    return parameter ? parameter->location : -1;
}

// Writes the value into the material's parameter rather than to a GL location. A null material, an
// unknown name or a parameter of another type is skipped without a message, so one call suits
// materials that lack the parameter.
void GpuParticleSystem::setMaterialParameter(Material* material, const char* name, const V2f& value) {
    Shader::ParameterBase* parameter = material ? material->parameter(FixedSymbol(name)) : nullptr;
    if (parameter && parameter->typeCode == ValueType::Vec2f)
        static_cast<Shader::Parameter<V2f>*>(parameter)->value = value;
}

// Takes float parameters alone; a parameter declared as an integer keeps its value.
void GpuParticleSystem::setMaterialParameter(Material* material, const char* name, f32 value) {
    Shader::ParameterBase* parameter = material ? material->parameter(FixedSymbol(name)) : nullptr;
    if (parameter && parameter->typeCode == ValueType::F32)
        static_cast<Shader::Parameter<f32>*>(parameter)->value = value;
}

void GpuParticleSystem::setMaterialParameter(Material* material, const char* name, i32 value) {
    Shader::ParameterBase* parameter = material ? material->parameter(FixedSymbol(name)) : nullptr;
    if (!parameter)
        return;
    // Samplers and counts may be declared as either integer kind, or as a
    // float.
    if (parameter->typeCode == ValueType::I32)
        static_cast<Shader::Parameter<i32>*>(parameter)->value = value;
    else if (parameter->typeCode == ValueType::U32)
        static_cast<Shader::Parameter<u32>*>(parameter)->value = static_cast<u32>(value);
    else if (parameter->typeCode == ValueType::F32)
        static_cast<Shader::Parameter<f32>*>(parameter)->value = static_cast<f32>(value);
}

void GpuParticleSystem::initUniforms() {
    setMaterialParameter("u_noiseTextureDim", m_noiseTextureSize);
    const Shader* shader = drawShader();
    // The index ties three things together: uniformNames, m_locations and the enum values
    // preRender uses. A name added in the wrong place would send one property's value to another's
    // uniform.
    for (u32 i = 0; i < UniformCount; ++i)
        m_locations[i] = parameterLocation(shader, uniformNames[i]);
    // Kept for refreshUniformsIfMaterialChanged, which compares it with the material in use.
    m_uniformMaterial = drawMaterial();
}

void GpuParticleSystem::refreshUniformsIfMaterialChanged() {
    // Locations belong to one program: a material set after stage 3 would
    // have the values sent to the old program's places.
    if (initStage() >= 3 && drawMaterial() != m_uniformMaterial)
        initUniforms();
}

void GpuParticleSystem::rebuildGeometry() {
    if (initStage() < 3)
        return;
    // In a running level the batch is already uploaded, so a shape stored there keeps the outline
    // and depth it had; the old vertices stay too, as queueDraw tests their number.
    if (m_useSoup && SceneState::loadState() == SceneState::Running)
        return;
    m_vertices.clear();
    const f32 z = Layer::depthOf(this);
    // The name is resolved again at each rebuild, starting from the own node, and no pointer to
    // the shape is kept between rebuilds.
    Node* shape = m_shapeNode.empty() ? nullptr : Node::findRelative(m_node, m_shapeNode);
    // The search goes by Path's type id, which is what makes the cast to Path valid.
    Path* path = shape ? static_cast<Path*>(shape->findComponent(static_cast<u16>(Path::s_componentType.id), true,
                                                                 Symbol(), false, false))
                       : nullptr;
    // A path that yields no pieces leaves the list empty and the system undrawn; the triangle
    // below stands in for a missing path, not for an empty one.
    if (path) {
        std::vector<ConvexDecomposition::Polygon> pieces;
        path->decomposeConvex(pieces, maxConvexPolygons);
        for (const ConvexDecomposition::Polygon& piece : pieces) {
            const std::vector<V2f> corners = piece.vertices();
            // Each convex piece becomes a fan around its first corner: 5 corners give the
            // triangles 0 1 2, 0 2 3 and 0 3 4, so 9 vertices. The test adds 2 to i instead of
            // taking 2 from the unsigned size, which would wrap around for a piece with fewer than
            // 2 corners.
            for (std::size_t i = 0; i + 2 < corners.size(); ++i) {
                m_vertices.emplace_back(corners[0].x, corners[0].y, z);
                m_vertices.emplace_back(corners[i + 1].x, corners[i + 1].y, z);
                m_vertices.emplace_back(corners[i + 2].x, corners[i + 2].y, z);
            }
        }
    } else {
        // Without a path each particle is one triangle, 1 wide and 1 high around the origin, the
        // fewest vertices that cover an area.
        m_vertices = {V3f(-0.5f, -0.5f, z), V3f(0.5f, -0.5f, z), V3f(0.0f, 0.5f, z)};
    }
    // The empty test comes first because m_vertices[0] is undefined for an empty list. Camera mask
    // 0 stores the shape without showing it to a camera; queueDraw later submits it through
    // m_soupDrawIndex.
    if (m_useSoup && !m_vertices.empty() && keyHasVertexFormat(gpuParticleSystemFloatsPerVertex))
        m_soupDrawIndex = RenderManager::instance().addVertices(0, drawEntry, &m_vertices[0].x,
                                                                static_cast<u32>(m_vertices.size()));
}

void GpuParticleSystem::queueDraw(u32 /*phase*/) {
    // Fewer than three vertices make no triangle. The test also guards the access to m_vertices[0]
    // at the end.
    if (!visible() || m_vertices.size() <= 2)
        return;
    if (cameraMask(safeFrame) == 0)
        return;
    // Must come before the draw is queued, on both routes: preRender uses the cached locations
    // without checking which material they came from.
    refreshUniformsIfMaterialChanged();
    RenderManager& render = RenderManager::instance();
    if (m_useSoup) {
        // The shape's vertices are in the batch already, so just the index and the entry are
        // passed on, not the vertex data.
        QueuedDraw draw(m_soupDrawIndex, drawEntry);
        render.submit(RenderManager::allCameras, draw);
        return;
    }
    if (!keyHasVertexFormat(gpuParticleSystemFloatsPerVertex))
        return;
    // The last argument counts vertices, not floats: the default triangle gives 3, though 9 floats
    // are read from the pointer.
    render.addVertices(RenderManager::allCameras, drawEntry, &m_vertices[0].x, static_cast<u32>(m_vertices.size()));
}

// Values are read at draw time, so a changed property shows at the next draw without a rebuild or
// a new lookup.
void GpuParticleSystem::preRender() {
    // A uniform the shader doesn't declare has no location and isn't sent.
    const i32* at = m_locations;
    const V2f s = size();
    if (at[AngularVelocityRangeRad] >= 0)
        Shader::setUniformVec2(at[AngularVelocityRangeRad], angularVelocityRangeRad);
    if (at[Duration] >= 0)
        Shader::setUniformFloat(at[Duration], duration);
    if (at[EmissionRate] >= 0)
        Shader::setUniformFloat(at[EmissionRate], emissionRateValue);
    if (at[ExcentricityRange] >= 0)
        Shader::setUniformVec2(at[ExcentricityRange], excentricityRange);
    if (at[Force] >= 0)
        Shader::setUniformVec2(at[Force], force);
    if (at[LifetimeRange] >= 0)
        Shader::setUniformVec2(at[LifetimeRange], lifetimeRange);
    if (at[Mass] >= 0)
        Shader::setUniformFloat(at[Mass], mass);
    if (at[ScaleRange] >= 0)
        Shader::setUniformVec2(at[ScaleRange], scaleRange);
    if (at[TargetScaleRange] >= 0)
        Shader::setUniformVec2(at[TargetScaleRange], targetScaleRange);
    // Sent as minimum x, maximum x, minimum y, maximum y around the component's centre: a size of
    // (4, 2) gives (-2, 2, -1, 1).
    if (at[SpawnPosRange] >= 0)
        Shader::setUniformVec4(at[SpawnPosRange], V4f(-s.x / 2.0f, s.x / 2.0f, -s.y / 2.0f, s.y / 2.0f));
    if (at[SpawnTime] >= 0)
        Shader::setUniformFloat(at[SpawnTime], spawnTime);
    if (at[VelocityRange] >= 0)
        Shader::setUniformVec4(at[VelocityRange], velocityRange);
    // The same count that sets the number of instances drawn. The uniform is a float, which holds
    // whole numbers exactly up to 16777216.
    if (at[ParticlesInSystem] >= 0)
        Shader::setUniformFloat(at[ParticlesInSystem], static_cast<f32>(drawEntry.instanceCount));
    if (at[AngularRangeRad] >= 0)
        Shader::setUniformVec2(at[AngularRangeRad], angularRangeRad);
    if (at[Centrifugal] >= 0)
        Shader::setUniformBool(at[Centrifugal], centrifugal);
    if (at[ColorVariation] >= 0)
        Shader::setUniformFloat(at[ColorVariation], colorVariation);
    if (at[FadeOut] >= 0)
        Shader::setUniformBool(at[FadeOut], fadeOut);
    if (at[Reverse] >= 0)
        Shader::setUniformBool(at[Reverse], reverse);
    // The noise is read texel by texel: filtering would blend neighbours'
    // random values.
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // OpenGL keeps the filters with the bound texture, not with the draw, so this relies on the
    // noise texture of the sort key being bound by now, and the setting outlasts this draw.
    GL::setTextureParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

} // namespace TUL
