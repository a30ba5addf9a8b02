/*
 * Spreads particles over a node's path, either by handing the path to the shader at each draw or
 * by working the triangles out once for a triangle soup. bake chooses at stage 4: when its
 * conditions hold, it records the soup's node, calls placeParticle for each instance and switches
 * the component or the node off. That record is what queueDraw tests, so a stored effect isn't
 * drawn again. The order of stages matters, since placeParticle needs the path found at stage 2
 * and the shape built at stage 3.
 */
#include "components/particlesystems/GpuParticleSystemOnPath.h"

#include <cmath>
#include "components/motion/Path.h"
#include "components/rendering/TriangleSoupRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "platform/Logger.h"
#include "resources/Shader.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(GpuParticleSystemOnPath, UpdatePhase::FrameRender)

namespace {
// Layers above this one are drawn in screen space.
constexpr Layer::Value gpuParticleSystemOnPathLastWorldLayer = 38;
constexpr u32 bytesPerTexel = 4;
// In the order of the PathUniform enum, which indexes this list and m_pathLocations alike: a new
// uniform needs the same place in both.
const char* const pathUniformNames[] = {"u_pathPoints", "u_numPathPoints", "u_closed", "u_spawnInArea",
                                        "u_pathCenter"};
} // namespace

void GpuParticleSystemOnPath::registerProperties() {
    const PropertyRegistrar<Def> defs{"GpuParticleSystemOnPath::Def"};
    defs.field<bool>(ValueType::Bool, "spawnInArea", "", &Def::spawnInArea, false);
    defs.field<bool>(ValueType::Bool, "staticParticles", "", &Def::staticParticles, true);
    using G = GpuParticleSystemOnPath;
    const PropertyRegistrar<G> live{"GpuParticleSystemOnPath"};
    live.field<bool>(ValueType::Bool, "spawnInArea", "", &G::spawnInArea, false);
    live.field<bool>(ValueType::Bool, "staticParticles", "", &G::staticParticles, true);
}

void GpuParticleSystemOnPath::onInitStage(const Component::Def* def, u32 stage) {
    // The base goes first: its stage 2 may put a default material in place of the current one, and
    // the path material set below has to be the one that remains.
    GpuParticleSystem::onInitStage(def, stage);
    if (stage == 0) {
        spawnInArea = false;
        staticParticles = true;
        m_path = PoolHandle();
        m_bakedSoupNode = PoolHandle();
        for (i32& location : m_pathLocations)
            location = -1;
        m_pixelsReported = false;
    } else if (stage == 2) {
        setMaterial(FixedSymbol("psStatelessPath"));
        Path* found = m_node ? static_cast<Path*>(m_node->findComponent(static_cast<u16>(Path::s_componentType.id),
                                                                        true, name(), true, false))
                             : nullptr;
        m_path = found ? found->handle() : PoolHandle();
    } else if (stage == 4) {
        // Cleared first, so that baked() is true afterwards only if this run stores the particles.
        m_bakedSoupNode = PoolHandle();
        if (SceneState::loadState() <= SceneState::Starting)
            bake();
    }
}

Path* GpuParticleSystemOnPath::path() const { return Path::fromHandle(m_path); }

Node* GpuParticleSystemOnPath::bakedSoupNode() const { return Node::fromHandle(m_bakedSoupNode); }

void GpuParticleSystemOnPath::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // Runs no stage, so both flags are set before stage 1 starts; stage 0 would reset them.
    applyParticleDef(d);
    spawnInArea = d.spawnInArea;
    staticParticles = d.staticParticles;
    if (reinit)
        onInitStage(nullptr, 1);
}

void GpuParticleSystemOnPath::writeDef(Component::Def* def) const {
    if (!def)
        return;
    GpuParticleSystem::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->spawnInArea = spawnInArea;
    d->staticParticles = staticParticles;
}

Component::Def* GpuParticleSystemOnPath::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GpuParticleSystemOnPath::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void GpuParticleSystemOnPath::initUniforms() {
    GpuParticleSystem::initUniforms();
    const Shader* shader = drawShader();
    for (u32 i = 0; i < PathUniformCount; ++i)
        m_pathLocations[i] = parameterLocation(shader, pathUniformNames[i]);
    // Zero points until preRender sends the real number, which it doesn't do without a path.
    setMaterialParameter("u_numPathPoints", 0);
}

void GpuParticleSystemOnPath::preRender() {
    GpuParticleSystem::preRender();
    const Path* p = path();
    if (!p)
        return;
    const i32* at = m_pathLocations;
    // Read from the path at each draw, so changed points show without another initUniforms.
    // Uniforms at -1 are skipped.
    if (at[PathPoints] >= 0)
        Shader::setUniformVec2Array(at[PathPoints], p->points);
    if (at[NumPathPoints] >= 0)
        Shader::setUniformUnsigned(at[NumPathPoints], static_cast<u32>(p->points.size()));
    if (at[Closed] >= 0)
        Shader::setUniformBool(at[Closed], p->closed);
    if (at[SpawnInArea] >= 0)
        Shader::setUniformBool(at[SpawnInArea], spawnInArea);
    if (at[PathCenter] >= 0)
        Shader::setUniformVec2(at[PathCenter], p->center());
}

void GpuParticleSystemOnPath::queueDraw(u32 phase) {
    // A draw on top of the soup would show the particles twice. The test resolves a handle, so it
    // fails again once the soup's node no longer resolves.
    if (baked())
        return;
    GpuParticleSystem::queueDraw(phase);
}

bool GpuParticleSystemOnPath::noiseTexel(u32 index, Texel& out) const {
    const Texture* noise = TextureManager::instance().getUnchecked(FixedSymbol("noise"));
    if (!noise)
        return false;
    const u32 width = noise->width(), height = noise->height();
    const std::vector<u8>& pixels = noise->pixels();
    // The buffer must hold the whole image, which keeps the offset below within it. The cast comes
    // first so that the product isn't worked out in 32 bits where size_t is wider.
    if (width == 0 || height == 0 || noise->channelCode() < bytesPerTexel ||
        pixels.size() < std::size_t(width) * height * bytesPerTexel)
        return false;
    const f32 w = m_noiseTextureSize.x > 0.0f ? m_noiseTextureSize.x : static_cast<f32>(width);
    const f32 i = static_cast<f32>(index);
    // The last indices of a count close to the texel count would round to
    // the row past the end: rows wrap.
    const f32 rowValue = std::floor(i / w + 0.5f);
    // The row is rounded to the nearest, so it steps up halfway along: at width 256, index 100
    // reads row 0, column 100, but index 200 gives 0.78 + 0.5 and reads row 1, column 200.
    const f32 columnValue = std::floor(i - w * std::floor(i / w) + 0.5f);
    const u64 row = static_cast<u64>(rowValue) % height;
    const u64 column = static_cast<u64>(columnValue) % width;
    const std::size_t offset = static_cast<std::size_t>((row * width + column) * bytesPerTexel);
    // Dividing by 256 keeps the values below 1: a byte of 255 gives about 0.996.
    out.r = static_cast<f32>(pixels[offset]) / 256.0f;
    out.g = static_cast<f32>(pixels[offset + 1]) / 256.0f;
    out.b = static_cast<f32>(pixels[offset + 2]) / 256.0f;
    out.a = static_cast<f32>(pixels[offset + 3]) / 256.0f;
    return true;
}

bool GpuParticleSystemOnPath::bake() {
    if (!staticParticles || !useSoup() || !RenderManager::instance().renderToSoup())
        return false;
    // Tested before anything changes, so a refusal leaves the effect drawing dynamically.
    if (!m_node || m_node->layer() > gpuParticleSystemOnPathLastWorldLayer || m_node->blendable() || !visible())
        return false;
    Texel probe;
    // One texel answers for all: the tests in noiseTexel don't depend on the index.
    if (!noiseTexel(0, probe)) {
        if (!m_pixelsReported)
            TUL_LOG_ERROR("%s: the texture \"noise\" keeps no four-byte pixels in memory: its particles are "
                          "drawn, not stored",
                          m_node->fullName().c_str());
        m_pixelsReported = true;
        return false;
    }
    TriangleSoupRenderer* soup = TriangleSoupRenderer::soupFor(m_node);
    if (!soup || !soup->getNode())
        return false;
    m_bakedSoupNode = soup->getNode()->handle();
    if (path()) {
        for (u32 i = 0; i < instanceCount(); ++i)
            placeParticle(i, *soup);
    }
    // Switching the node off would also stop a soup on the same node, and its children. There, or
    // with more than three components, only this component is switched off.
    if (m_node == soup->getNode() || m_node->components().size() > 3 || !m_node->children().empty())
        applyActive(false);
    else
        m_node->setActive(false);
    return true;
}

void GpuParticleSystemOnPath::placeParticle(u32 index, TriangleSoupRenderer& soup) {
    Path* p = path();
    Node* soupNode = soup.getNode();
    if (!p || !soupNode || !m_node)
        return;
    const u32 n = static_cast<u32>(p->points.size());
    if (n <= 1)
        return;
    Texel texel;
    if (!noiseTexel(index, texel))
        return;
    const u32 segments = p->closed ? n : n - 1;
    // The index picks the segment in turn while t grows over the whole count. With 4 points on an
    // open path (3 segments) and 7 particles, index 4 lies on segment 1 at t = 4 / 6.
    const u32 s = index % segments;
    // The modulo closes the loop: segment 3 of a closed path of 4 points runs from point 3 to
    // point 0.
    const V2f p0 = p->points[s % n], p1 = p->points[(s + 1) % n];
    const u32 count = instanceCount();
    // A single particle gets t = 0 instead of a division by zero.
    const f32 last = count >= 2 ? static_cast<f32>(count - 1) : 1.0f;
    const f32 t = static_cast<f32>(index) / last;
    V2f at = p0 + (p1 - p0) * t;
    if (spawnInArea) {
        const V2f c = p->center();
        // Pulls the point towards the centre: an alpha of 0 puts it there, 0.5 halfway.
        at = c + (at - c) * texel.a;
    }
    f32 theta = angularRangeRad.x + (angularRangeRad.y - angularRangeRad.x) * texel.b;
    // With x first, the angle runs from +y towards +x, like the rotation below: at (1, 0) it adds
    // pi / 2, which turns a vertex (0, 1) to (1, 0), away from the node's origin.
    if (centrifugal)
        theta += std::atan2(at.x, at.y);
    // Scale and turn share the blue channel, so they vary together from particle to particle.
    const f32 k = scaleRange.x + (scaleRange.y - scaleRange.x) * texel.b;
    const f32 e = excentricityRange.x + (excentricityRange.y - excentricityRange.x) * texel.g;
    color4f colour = blendColor();
    if (colorVariation > 0.0f) {
        // With a colorVariation of 1 and a channel mean of 0.5 the colour is halved; alpha is
        // kept.
        const f32 factor = colorVariation * (texel.r + texel.g + texel.b) / 3.0f;
        colour.r *= factor;
        colour.g *= factor;
        colour.b *= factor;
    }
    const f32 cosT = std::cos(theta), sinT = std::sin(theta);
    for (const V3f& v : m_vertices) {
        // Shifted before the turn and the scale, so the offset rotates with the particle and grows
        // with k.
        const V2f q(v.x + e, v.y);
        const V2f local(k * (cosT * q.x + sinT * q.y) + at.x, k * (-sinT * q.x + cosT * q.y) + at.y);
        // The soup's vertices are in its own node's space, reached through world space; the depth
        // passes unchanged.
        const V2f inSoup = soupNode->worldToLocal(m_node->localToWorld(local));
        soup.addVertex(inSoup, colour, v.z);
    }
}

} // namespace TUL
