/*
 * Builds the lightning strip once at init, then queues it each frame and feeds the shader the
 * values that change. Stage 3 of onInitStage caches the uniform locations and fills m_vertices;
 * queueDraw, reached through update, decides whether there is anything to draw and looks the
 * locations up again if the material was swapped; preRender sends the uniforms for the queued
 * entry. Both ends can move without a rebuild, because the strip holds no positions of theirs and
 * mainDirection is worked out at draw time.
 */
#include "components/particlesystems/GpuLightningPath.h"
#include "graphics/Renderer2D.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuLightningPath, UpdatePhase::FrameRender)

namespace {
constexpr u32 gpuLightningPathFloatsPerVertex = 3;

// A missing material, shader or parameter gives -1, which preRender takes as a uniform not to
// send.
i32 locationIn(const Material* material, const char* name) {
    const Shader* shader = material ? material->shader() : nullptr;
    const Shader::ParameterBase* parameter = shader ? shader->parameter(FixedSymbol(name)) : nullptr;
    return parameter ? parameter->location : -1;
}
} // namespace

void GpuLightningPath::registerProperties() {
    using D = Def;
    const PropertyRegistrar<D> defs{"GpuLightningPath::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &D::target, Symbol());
    defs.field<u32>(ValueType::U32, "instanceCount", "", &D::instanceCount, 50000u);
    defs.field<i32>(ValueType::I32, "subdivisions", "", &D::subdivisions, 120);
    defs.field<f32>(ValueType::F32, "safeFrame", "", &D::safeFrame, 1.2f);
    defs.field<V2f>(ValueType::Vec2f, "noiseTextureDim", "", &D::noiseTextureDim, V2f(0.0f, 0.0f));
    using G = GpuLightningPath;
    // The counts and the target go through their setters, so a live edit gets the same range check
    // and node lookup as a def. A new noiseTextureDim is written straight to the field and reaches
    // the material at the next initUniforms.
    const PropertyRegistrar<G> live{"GpuLightningPath"};
    live.rw<Symbol, &G::target, &G::setTarget>(ValueType::ObjectName, "target", "", Symbol());
    live.rw<u32, &G::instanceCount, &G::setInstanceCount>(ValueType::U32, "instanceCount", "", 50000u);
    live.rw<i32, &G::subdivisions, &G::setSubdivisions>(ValueType::I32, "subdivisions", "", 120);
    live.field<f32>(ValueType::F32, "safeFrame", "", &G::safeFrame, 1.2f);
    live.field<V2f>(ValueType::Vec2f, "noiseTextureDim", "", &G::noiseTextureDim, V2f(0.0f, 0.0f));
    PropertyManager::instance().registerProperty(new CallbackProperty<G, &G::reset>("GpuLightningPath", "reset", ""));
}

void GpuLightningPath::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        // Stage 0 puts the fields back to their defaults, so a value set before it is lost. The
        // numbers repeat those of Def and registerProperties and have to change together with
        // them.
        drawEntry.instanceCount = 50000;
        m_subdivisions = 120;
        safeFrame = 1.2f;
        noiseTextureDim = V2f(0.0f, 0.0f);
        m_mainDirLocation = m_subdivisionsLocation = m_instanceCountLocation = -1;
        m_target = Symbol();
        m_targetNode = PoolHandle();
        m_vertices.clear();
        m_uniformMaterial = nullptr;
    } else if (stage == 2) {
        const Shader* shader = drawShader();
        if (!shader || shader->name() != FixedSymbol("lightningLinesShader"))
            setMaterial(FixedSymbol("lightningLinesMaterial"));
    } else if (stage == 3) {
        Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
        if (!noise)
            noise = TextureManager::instance().get(FixedSymbol("noise"));
        Renderer2D::setKeyTexture(drawEntry.sortKey, noise ? noise->glName() : 0);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        drawEntry.owner = this;
        // A texture that was found overrides the size from the def. initUniforms copies the size
        // into the material, so it has to come after this.
        if (noise)
            noiseTextureDim = V2f(static_cast<f32>(noise->width()), static_cast<f32>(noise->height()));
        initUniforms();
        buildGeometry();
    }
}

void GpuLightningPath::release() {
    m_vertices.clear();
    m_targetNode = PoolHandle();
    RenderBase2D::release();
}

void GpuLightningPath::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The cast isn't checked: the caller must pass this type's own Def. The setters below check
    // the counts of a level like those of a live edit.
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    setTarget(d.target);
    setInstanceCount(d.instanceCount);
    setSubdivisions(d.subdivisions);
    safeFrame = d.safeFrame;
    noiseTextureDim = d.noiseTextureDim;
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuLightningPath::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    // The path is saved as it was given, even if no node was found for it.
    d->target = m_target;
    d->instanceCount = drawEntry.instanceCount;
    d->subdivisions = m_subdivisions;
    d->safeFrame = safeFrame;
    d->noiseTextureDim = noiseTextureDim;
}

Component::Def* GpuLightningPath::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuLightningPath::defaultDef() const {
    // Built at the first call and shared by later ones, so a caller must not delete it.
    static const Def* defaults = new Def();
    return defaults;
}

void GpuLightningPath::setTarget(Symbol path) {
    m_target = path;
    // An empty path, or one that finds no node, clears the handle; queueDraw then queues nothing
    // until a later setTarget finds one.
    Node* node = path.empty() ? nullptr : Node::findNode(path);
    m_targetNode = node ? node->handle() : PoolHandle();
}

void GpuLightningPath::setInstanceCount(u32 count) {
    // 2000000 is past maxInstances and gives the default of 50000; 0 is within the range.
    drawEntry.instanceCount =
        static_cast<u32>(DataChecks::count(this, "instanceCount", count, 0, maxInstances, Def().instanceCount));
}

void GpuLightningPath::setSubdivisions(i32 count) {
    m_subdivisions = static_cast<i32>(DataChecks::count(this, "subdivisions", count, 0, maxSubdivisions, Def().subdivisions));
}

Node* GpuLightningPath::targetNode() const { return Node::fromHandle(m_targetNode); }

void GpuLightningPath::initUniforms() {
    Material* m = drawMaterial();
    Shader::ParameterBase* dim = m ? m->parameter(FixedSymbol("u_noiseTextureDim")) : nullptr;
    // The type test guards the cast: a parameter declared with another type keeps its value.
    if (dim && dim->typeCode == ValueType::Vec2f)
        static_cast<Shader::Parameter<V2f>*>(dim)->value = noiseTextureDim;
    m_mainDirLocation = locationIn(m, "u_mainDir");
    m_subdivisionsLocation = locationIn(m, "u_subdivisions");
    m_instanceCountLocation = locationIn(m, "u_instanceCount");
    // Remembered so that queueDraw notices a swapped material, whose shader may place the uniforms
    // elsewhere.
    m_uniformMaterial = m;
}

void GpuLightningPath::buildGeometry() {
    if (initStage() <= 2 || m_subdivisions < 0)
        return;
    m_vertices.clear();
    // There is one pair more than there are subdivisions: 120 of them give 121 pairs, 242 vertices
    // or 726 floats.
    m_vertices.reserve((2 * static_cast<std::size_t>(m_subdivisions) + 2) * gpuLightningPathFloatsPerVertex);
    // 0 subdivisions make a single pair, which queueDraw leaves out.
    const f32 step = m_subdivisions > 0 ? 1.0f / static_cast<f32>(m_subdivisions) : 0.0f;
    // The depth is fixed into the vertices, so a later change of it shows after the next build.
    const f32 z = Layer::depthOf(this);
    f32 x = 0.0f;
    for (i32 i = 0; i <= m_subdivisions; ++i) {
        // Lower vertex first, then upper, as a triangle strip needs them. With 4 subdivisions x
        // takes the values 0, 0.25, 0.5, 0.75 and 1.
        m_vertices.insert(m_vertices.end(), {x, -0.5f, z, x, 0.5f, z});
        x += step;
    }
}

V4f GpuLightningPath::mainDirection() const {
    Node* own = m_node;
    Node* target = targetNode();
    if (!own || !target)
        return V4f(0.0f, 0.0f, 0.0f, 0.0f);
    const V2f from = MathUtils::m23Translation(own->worldTransform());
    const V2f to = MathUtils::m23Translation(target->worldTransform());
    const V2f d(to.x - from.x, to.y - from.y);
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
    // Dividing by a zero length would put NaN into the normal; written this way round, the test
    // also catches a length that is NaN itself.
    if (!(length > 0.0f))
        return V4f(d.x, d.y, 0.0f, 0.0f);
    // From (1, 1) to (4, 5): d is (3, 4) and its length 5, so the result is (3, 4, -0.8, 0.6).
    return V4f(d.x, d.y, -d.y / length, d.x / length);
}

void GpuLightningPath::queueDraw(u32 /*phase*/) {
    if (!visible() || cameraMask(safeFrame) == 0)
        return;
    // Without a target the shader would draw towards the origin.
    if (!targetNode())
        return;
    const u32 n = static_cast<u32>(m_vertices.size() / gpuLightningPathFloatsPerVertex);
    if (n <= 2 || !keyHasVertexFormat(gpuLightningPathFloatsPerVertex))
        return;
    if (drawMaterial() != m_uniformMaterial)
        initUniforms();
    // Stage 3 put plain triangles into the key; read that way, the pairs wouldn't join into one
    // band.
    Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
    RenderManager::instance().addVertices(RenderManager::allCameras, drawEntry, m_vertices.data(), n);
}

void GpuLightningPath::preRender() {
    if (m_mainDirLocation >= 0)
        Shader::setUniformVec4(m_mainDirLocation, mainDirection());
    if (m_subdivisionsLocation >= 0)
        Shader::setUniformInt(m_subdivisionsLocation, m_subdivisions);
    if (m_instanceCountLocation >= 0)
        Shader::setUniformFloat(m_instanceCountLocation, static_cast<f32>(drawEntry.instanceCount));
}

} // namespace TUL
