/*
 * Turns the live particles of a particle system into vertices written straight into room reserved
 * from the render manager, as textured quads, a ribbon strip or single triangles. Set-up runs in
 * stages: the sort key's primitive and the material come first, then the system is looked up by
 * name, then blending is switched on, and a ribbon finally asks the system to keep spawn order.
 * Each update() then follows one path: systemToDraw() gives the system or null, the vertex count
 * is worked out, the room is reserved in one call and that many vertices are written. The count
 * and the writing loop therefore have to change together. The sort key in drawEntry is shared
 * state: the texture and outline setters write it, and the reservation is made with it.
 */
#include "components/particlesystems/ParticleRenderers.h"
#include "graphics/Renderer2D.h"

#include <cfloat>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "resources/Texture.h"
#include "resources/TextureManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(ParticleRendererBase)
TUL_REGISTER_ABSTRACT_COMPONENT(TexturedParticleRenderer)
TUL_REGISTER_COMPONENT(TriangleParticleRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(RibbonParticleRenderer, UpdatePhase::FrameRender)
TUL_REGISTER_COMPONENT(ParticleRenderer, UpdatePhase::FrameRender)

namespace {
// GL drawing modes of the sort key's primitive field.

bool isDefaultMaterial(Symbol name) { return name.empty() || name == Symbol("defaultMaterial"); }

f32 particleRenderersLengthOf(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The live slots of the system's spawn-order chain from the head, at most
// `count` of them; the walk stops at a link that leaves the live slots.
u32 chainLength(const ParticleSystem& system) {
    const i32 count = system.particleCount();
    const Particle* particles = system.particles();
    u32 length = 0;
    // A negative head gives 0. The test on length ends the walk even if the links form a ring.
    // With 5 particles and the chain 3 -> 1 -> -1 the result is 2. Callers rely on this check:
    // they follow the links again for that many steps without testing each index.
    for (i32 at = system.head(); at >= 0 && at < count && length < static_cast<u32>(count);
         at = particles[at].next)
        ++length;
    return length;
}
} // namespace

// ---- ParticleRendererBase --------------------------------------------------------------

void ParticleRendererBase::registerProperties() {
    using S = ParticleRendererBase;
    const PropertyRegistrar<Def> defs{"ParticleRendererBase::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "system", "", &Def::system, Symbol());
    defs.field<bool>(ValueType::Bool, "sorted", "", &Def::sorted, false);
    const PropertyRegistrar<S> own{"ParticleRendererBase"};
    // The name goes through setSystem(), so a write on a running renderer looks the system up
    // again at once; sorted is stored as a plain field.
    own.rw<Symbol, &S::system, &S::setSystem>(ValueType::ObjectName, "system", "", Symbol());
    own.field<bool>(ValueType::Bool, "sorted", "", &S::sorted, false);
}

// The base class runs first at each stage, and derived classes call this before their own steps,
// so what they set at a stage comes on top of what is reset here.
void ParticleRendererBase::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        m_system = PoolHandle();
    } else if (stage == 2) {
        // Repeats the call for the name stored earlier: until now setSystem() kept only the name
        // and did no lookup.
        setSystem(m_systemName);
    } else if (stage == 3) {
        // Particles are see-through at their edges: the blended pass, also
        // over a "transparent" value a Def gave before.
        setTransparent(true);
    }
}

// Applies the fields without re-running any stage. Derived readDef() methods call this instead of
// the base readDef(), so that with reinit the stage runs once, after their own fields are in place
// too.
void ParticleRendererBase::applyParticleRendererDef(const Def& def) {
    applyRenderDef(def);
    setSystem(def.system);
    sorted = def.sorted;
}

// The cast is unchecked: def has to be this class's Def or one derived from it. A null def changes
// nothing and also skips the reinit. The onInitStage() call is virtual, so the most derived
// class's stage 1 runs.
void ParticleRendererBase::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyParticleRendererDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void ParticleRendererBase::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.system = m_systemName;
    d.sorted = sorted;
}

Component::Def* ParticleRendererBase::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ParticleRendererBase::defaultDef() const {
    // Built on the first call and kept for the rest of the program; callers share this one object.
    static const Def* defaults = new Def();
    return defaults;
}

void ParticleRendererBase::setSystem(Symbol name) {
    m_systemName = name;
    // At an early stage or without a node only the name changes and m_system keeps its old handle;
    // stage 2 does the lookup. After that a name that finds nothing clears the handle, and the
    // renderer stops drawing but keeps its last size.
    if (m_initStage <= 1 || !m_node)
        return;
    Component* found = m_node->findComponent(static_cast<u16>(ParticleSystem::s_componentType.id), true, name, false,
                                             false);
    m_system = found ? found->handle() : PoolHandle();
    if (found)
        fitToSystem();
}

void ParticleRendererBase::fitToSystem() {
    // Stored directly: the node is not told of a size it gave itself.
    if (const ParticleSystem* bound = boundSystem())
        m_size = bound->size();
}

// The system is held by handle and resolved anew at each use, so no pointer to it is kept between
// frames.
ParticleSystem* ParticleRendererBase::boundSystem() const { return Actions::liveComponent<ParticleSystem>(m_system); }

// The one gate before drawing. Callers pass their own stride and must return on null. A system
// without live particles stops here, so no update() reserves zero vertices for it.
ParticleSystem* ParticleRendererBase::systemToDraw(u32 floatsPerVertex) {
    if (!m_visible)
        return nullptr;
    ParticleSystem* bound = boundSystem();
    if (!bound || bound->liveCount() == 0)
        return nullptr;
    if (!keyHasVertexFormat(floatsPerVertex))
        return nullptr;
    return bound;
}

void ParticleRendererBase::followParticleSpace(const ParticleSystem& system) {
    // The two flags have to be opposites, so equal values mean a change is due. With world
    // positions on and the node transform on, the particles would be moved by the node a second
    // time; the transform is then turned off.
    if (system.useNodeWorldPosition != m_useNodeTransform)
        return;
    setUseNodeTransform(!system.useNodeWorldPosition);
    // This frame's draw already uses the new transform.
    refreshRenderTransform();
}

// Positive angles turn from the x axis towards the y axis: (1, 0) turned by 90 degrees becomes (0,
// 1). Callers scale the offset first and turn it afterwards, so the scale acts along the
// particle's own axes.
V2f ParticleRendererBase::turned(V2f offset, f32 degrees) {
    const f32 a = degrees * 0.017453292f;
    const f32 c = std::cos(a);
    const f32 s = std::sin(a);
    return V2f(offset.x * c - offset.y * s, offset.x * s + offset.y * c);
}

// ---- TexturedParticleRenderer ----------------------------------------------------------

void TexturedParticleRenderer::registerProperties() {
    using S = TexturedParticleRenderer;
    const PropertyRegistrar<Def> defs{"TexturedParticleRenderer::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "texture", "", &Def::texture, Symbol(FixedSymbol("defaultTexture")));
    const PropertyRegistrar<S> own{"TexturedParticleRenderer"};
    // setTexture() is virtual, so a write through the property on a ParticleRenderer also rebuilds
    // its frame table.
    own.rw<Symbol, &S::textureName, &S::setTexture>(ValueType::SymbolName, "texture", "",
                                                    Symbol(FixedSymbol("defaultTexture")));
}

void TexturedParticleRenderer::onInitStage(const Component::Def* def, u32 stage) {
    ParticleRendererBase::onInitStage(def, stage);
    if (stage == 0)
        m_texture = nullptr;
}

void TexturedParticleRenderer::applyTexturedDef(const Def& def) {
    applyParticleRendererDef(def);
    setTexture(def.texture);
}

void TexturedParticleRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    applyTexturedDef(*static_cast<const Def*>(def));
    if (reinit)
        onInitStage(nullptr, 1);
}

void TexturedParticleRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleRendererBase::writeDef(def);
    static_cast<Def*>(def)->texture = textureName();
}

Component::Def* TexturedParticleRenderer::createDef() const { return newDefOf<Def>(this); }

const Component::Def* TexturedParticleRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TexturedParticleRenderer::setTexture(Symbol name) {
    // Textures are filed under fixed names; the lookup must not make a
    // level name permanent.
    m_texture = TextureManager::instance().get(FixedSymbol::find(name.c_str()));
    // The texture's GL name is copied into the sort key, with 0 when there is no texture, so a new
    // texture has to be set through this method to reach the draw.
    Renderer2D::setKeyTexture(drawEntry.sortKey, m_texture ? m_texture->glName() : 0);
}

// The name is that of the texture in use, not the one asked for. If the manager answered an
// unknown name with its default texture, writeDef() saves the default's name.
Symbol TexturedParticleRenderer::textureName() const {
    return m_texture ? Symbol(m_texture->name()) : Symbol();
}

void TexturedParticleRenderer::chooseMaterial() {
    // A material set by hand is kept only if its vertices have 9 floats. One with 7 is replaced
    // below, since writeVertex() would not fit its layout.
    if (m_material && !isDefaultMaterial(material()) && Renderer2D::vertexStride(drawEntry.sortKey) == stride)
        return;
    setMaterial(FixedSymbol("particles"));
}

// Writes one vertex and returns the place for the next, so callers chain the calls by assigning
// the result back to their pointer. The nine floats must match stride and the order the material's
// format expects.
f32* TexturedParticleRenderer::writeVertex(f32* out, V2f position, f32 z, f32 u, f32 v, const color4f& colour) {
    out[0] = position.x;
    out[1] = position.y;
    out[2] = z;
    out[3] = u;
    out[4] = v;
    out[5] = colour.r;
    out[6] = colour.g;
    out[7] = colour.b;
    out[8] = colour.a;
    return out + stride;
}

// ---- TriangleParticleRenderer ----------------------------------------------------------

void TriangleParticleRenderer::registerProperties() {
    using S = TriangleParticleRenderer;
    const PropertyRegistrar<Def> defs{"TriangleParticleRenderer::Def"};
    defs.field<bool>(ValueType::Bool, "rotate", "", &Def::rotate, false);
    defs.field<Symbol>(ValueType::ObjectName, "shapeNode", "", &Def::shapeNode, Symbol());
    defs.field<bool>(ValueType::Bool, "outline", "", &Def::outline, false);
    defs.field<bool>(ValueType::Bool, "transparent", "", &Def::transparent, false);
    const PropertyRegistrar<S> own{"TriangleParticleRenderer"};
    own.field<bool>(ValueType::Bool, "rotate", "", &S::rotate, false);
    own.rw<Symbol, &S::shapeNode, &S::setShapeNode>(ValueType::ObjectName, "shapeNode", "", Symbol());
    own.rw<bool, &S::outline, &S::setOutline>(ValueType::Bool, "outline", "", false);
    own.rw<bool, &S::transparent, &S::setTransparent>(ValueType::Bool, "transparent", "", false);
}

void TriangleParticleRenderer::onInitStage(const Component::Def* def, u32 stage) {
    ParticleRendererBase::onInitStage(def, stage);
    if (stage == 0) {
        // With all corners at zero the triangles have no area, so nothing shows until loadShape()
        // finds a path with at least three points.
        for (V2f& corner : corners)
            corner = V2f(0.0f, 0.0f);
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
    } else if (stage == 1) {
        // Stage 0 has just put plain triangles into the key, and an outline flag set before that
        // was only stored. This call brings the key in line with the flag.
        setOutline(m_outline);
        fitToSystem();
        // Only a missing or default material is replaced. Another one stays even if its format
        // differs, and systemToDraw() then refuses to draw.
        if (!m_material || isDefaultMaterial(material()))
            setMaterial(FixedSymbol("flatVColored"));
    } else if (stage == 2) {
        loadShape();
    }
}

void TriangleParticleRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyParticleRendererDef(d);
    rotate = d.rotate;
    setShapeNode(d.shapeNode);
    setOutline(d.outline);
    setTransparent(d.transparent);
    if (reinit)
        onInitStage(nullptr, 1);
}

void TriangleParticleRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleRendererBase::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.rotate = rotate;
    d.shapeNode = m_shapeNode;
    d.outline = m_outline;
    d.transparent = transparent();
}

Component::Def* TriangleParticleRenderer::createDef() const { return newDefOf<Def>(this); }

const Component::Def* TriangleParticleRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool TriangleParticleRenderer::transparent() const { return ParticleRendererBase::transparent(); }

void TriangleParticleRenderer::setTransparent(bool on) { ParticleRendererBase::setTransparent(on); }

// May be called before the renderer has a node: loadShape() then finds no path and leaves the
// corners alone, and stage 2 loads the shape again.
void TriangleParticleRenderer::setShapeNode(Symbol path) {
    m_shapeNode = path;
    loadShape();
}

// The flag and the key's primitive must agree, because update() takes its vertex count from the
// flag while the key says how the vertices are joined.
void TriangleParticleRenderer::setOutline(bool on) {
    m_outline = on;
    if (m_initStage > 0)
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField,
                                on ? PrimitiveMode::lines : PrimitiveMode::triangles);
}

// The points are copied, so a later change of the path shows only after another call. Points
// beyond the third are ignored.
void TriangleParticleRenderer::loadShape() {
    Node* shape = m_shapeNode.empty() ? nullptr : Node::find(m_shapeNode);
    if (!shape)
        shape = m_node;
    const Path* path = shape ? Path::findOn(shape) : nullptr;
    if (!path || path->points.size() <= 2)
        return;
    for (std::size_t j = 0; j < 3; ++j)
        corners[j] = path->points[j];
}

void TriangleParticleRenderer::update(u32 /*phase*/) {
    ParticleSystem* source = systemToDraw(stride);
    if (!source)
        return;
    followParticleSpace(*source);
    const u32 n = source->liveCount();
    // An outline is drawn as separate lines, two vertices for each of the three edges. Ten
    // particles take 60 vertices as lines and 30 filled.
    const u32 perParticle = m_outline ? 6 : 3;
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(RenderManager::allCameras, drawEntry, room, perParticle * n));
    // The reservation can fail and leave room null; this frame is then skipped.
    if (!room)
        return;
    const f32 z = Layer::depthOf(this);
    const Particle* particles = source->particles();
    static constexpr u32 filled[3] = {0, 1, 2};
    // Pairs of corner numbers, one pair for each edge: 0-1, 1-2 and 2-0.
    static constexpr u32 lines[6] = {0, 1, 1, 2, 2, 0};
    const u32* order = m_outline ? lines : filled;
    for (u32 i = 0; i < n; ++i) {
        const Particle& p = particles[i];
        // The three corners are scaled and turned once per particle and then picked by number, so
        // an outline, which uses each corner twice, doesn't repeat that work.
        V2f offsets[3];
        for (u32 j = 0; j < 3; ++j) {
            offsets[j] = V2f(corners[j].x * p.scale.x, corners[j].y * p.scale.y);
            if (rotate)
                offsets[j] = turned(offsets[j], p.rotation);
        }
        for (u32 k = 0; k < perParticle; ++k) {
            const V2f at = p.position + offsets[order[k]];
            room[0] = at.x;
            room[1] = at.y;
            room[2] = z;
            room[3] = p.color.r;
            room[4] = p.color.g;
            room[5] = p.color.b;
            room[6] = p.color.a;
            room += stride;
        }
    }
}

// ---- RibbonParticleRenderer ------------------------------------------------------------

void RibbonParticleRenderer::registerProperties() {}

void RibbonParticleRenderer::onInitStage(const Component::Def* def, u32 stage) {
    TexturedParticleRenderer::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangleStrip);
        fitToSystem();
    } else if (stage == 1) {
        chooseMaterial();
    } else if (stage == 4) {
        // Has to come after stage 2, which binds the system. The flag belongs to the system, so a
        // ParticleRenderer drawing the same system is affected too: it may then draw in spawn
        // order instead of slot order.
        if (ParticleSystem* bound = boundSystem())
            bound->keepOrder = true;
    }
}

void RibbonParticleRenderer::readDef(const Component::Def* def, bool reinit) {
    // The ribbon's Def adds no fields, so the textured base does the whole job, including the
    // virtual stage 1 call.
    TexturedParticleRenderer::readDef(def, reinit);
}

Component::Def* RibbonParticleRenderer::createDef() const { return newDefOf<Def>(this); }

const Component::Def* RibbonParticleRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void RibbonParticleRenderer::update(u32 /*phase*/) {
    ParticleSystem* source = systemToDraw(stride);
    if (!source)
        return;
    followParticleSpace(*source);
    // Only the particles of the spawn-order chain make the trail: those
    // spawned before the system kept it (a burst at its start) are in no
    // order, and the room is reserved for exactly what is written.
    const u32 m = chainLength(*source);
    // Tests the chain and not the live count: a system with many live particles but only two in
    // the chain draws no ribbon.
    if (m <= 2)
        return;
    f32* room = nullptr;
    // Two vertices for each chain particle but the last, which only gives the direction of the
    // segment leading to it. A chain of 4 reserves 6 vertices, and the loop below runs three
    // times.
    noteDraw(RenderManager::instance().reserveVertices(RenderManager::allCameras, drawEntry, room, 2 * m - 2));
    if (!room)
        return;
    const f32 z = Layer::depthOf(this);
    const Particle* particles = source->particles();
    const f32 du = 1.0f / static_cast<f32>(m);
    f32 u = 0.0f;
    // The last segment's direction, for particles that have no distinct one ahead. It starts as
    // straight up so that the first particle has a usable value.
    V2f carried(0.0f, 1.0f);
    i32 current = source->head();
    for (u32 written = 0; written + 1 < m; ++written) {
        const Particle& p = particles[current];
        const i32 following = p.next;
        // Reading the following slot is within bounds because the loop stops one short of m, and
        // chainLength() has checked the first m links.
        V2f d = particles[following].position - p.position;
        // Particles on the same spot: the direction to the next one farther
        // away, or the last segment's at the end of the chain.
        if (particleRenderersLengthOf(d) < FLT_EPSILON) {
            bool found = false;
            // Counts chain positions: the current particle is at `written`, the following one at
            // written + 1, so the search starts at written + 2. Stopping at m keeps it within the
            // links already checked.
            u32 steps = written + 2;
            for (i32 at = particles[following].next; at >= 0 && steps < m; at = particles[at].next, ++steps) {
                const V2f further = particles[at].position - p.position;
                if (particleRenderersLengthOf(further) >= FLT_EPSILON) {
                    d = further;
                    found = true;
                    break;
                }
            }
            if (!found)
                d = particleRenderersLengthOf(carried) >= FLT_EPSILON ? carried : V2f(0.0f, 1.0f);
        }
        const f32 length = particleRenderersLengthOf(d);
        // Holds the direction with x and y swapped and scaled. The vertices use it as (w.x, -w.y),
        // which lies across the trail when both scales are equal. For d = (3, 4) and scale 1, w is
        // (0.8, 0.6) and the first vertex is offset by (0.4, -0.3), at right angles to d.
        const V2f w(p.scale.y * d.y / length, p.scale.x * d.x / length);
        // The pair's order, v = 0 on one side and then v = 1 on the other, must be the same for
        // each particle, or the strip would cross over itself.
        room = writeVertex(room, V2f(p.position.x + 0.5f * w.x, p.position.y - 0.5f * w.y), z, u, 0.0f, p.color);
        room = writeVertex(room, V2f(p.position.x - 0.5f * w.x, p.position.y + 0.5f * w.y), z, u, 1.0f, p.color);
        // Swapping the parts back gives the direction again, still scaled; the division by length
        // evens that out when it is used.
        carried = V2f(w.y, w.x);
        u += du;
        current = following;
    }
}

// ---- ParticleRenderer ------------------------------------------------------------------

void ParticleRenderer::registerProperties() {
    using S = ParticleRenderer;
    const PropertyRegistrar<Def> defs{"ParticleRenderer::Def"};
    defs.field<bool>(ValueType::Bool, "rotate", "", &Def::rotate, false);
    const PropertyRegistrar<S> own{"ParticleRenderer"};
    own.field<bool>(ValueType::Bool, "rotate", "", &S::rotate, false);
}

void ParticleRenderer::onInitStage(const Component::Def* def, u32 stage) {
    TexturedParticleRenderer::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, PrimitiveMode::triangles);
        // The base has just cleared the texture, so this builds a single row covering the whole
        // rectangle. The table is therefore filled even before a texture is set.
        buildFrameTable();
        fitToSystem();
    } else if (stage == 1) {
        chooseMaterial();
    } else if (stage == 3) {
        // The particle space is settled here, once stage 2 has bound the system; this class's
        // update() does not check it again.
        if (const ParticleSystem* bound = boundSystem())
            followParticleSpace(*bound);
    }
}

void ParticleRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    // Sets the texture through the virtual setTexture(), so the frame table is rebuilt as part of
    // this call.
    applyTexturedDef(d);
    rotate = d.rotate;
    if (reinit)
        onInitStage(nullptr, 1);
}

void ParticleRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    TexturedParticleRenderer::writeDef(def);
    static_cast<Def*>(def)->rotate = rotate;
}

Component::Def* ParticleRenderer::createDef() const { return newDefOf<Def>(this); }

const Component::Def* ParticleRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ParticleRenderer::setTexture(Symbol name) {
    // The base call must come first, because buildFrameTable() reads the new m_texture.
    TexturedParticleRenderer::setTexture(name);
    buildFrameTable();
}

void ParticleRenderer::buildFrameTable() {
    frameCount = m_texture ? m_texture->frameCount() : 0;
    const u32 rows = frameCount > 0 ? frameCount : 1;
    // Twelve floats a row: u and v for each of the quad's six vertices. There is at least one row,
    // so frameRow() always has a row to name after a build.
    frameUVs.assign(static_cast<std::size_t>(rows) * 12, 0.0f);
    // The quad's corners in the frame rectangle's corner numbers.
    static constexpr int corner[6] = {0, 1, 3, 3, 2, 0};
    for (u32 i = 0; i < rows; ++i) {
        const TextureImage::FrameRect rect =
            frameCount > 0 ? m_texture->frameRect(i) : TextureImage::makeFrameRect(0.0f, 0.0f, 1.0f, 1.0f);
        f32* row = frameUVs.data() + static_cast<std::size_t>(i) * 12;
        for (int k = 0; k < 6; ++k) {
            row[2 * k] = rect.u(corner[k]);
            row[2 * k + 1] = rect.v(corner[k]);
        }
    }
}

u32 ParticleRenderer::frameRow(f32 frame) const {
    const u32 rows = static_cast<u32>(frameUVs.size() / 12);
    // Also 0 for a frame that is not a number.
    if (rows == 0 || !(frame >= 1.0f))
        return 0;
    if (frame >= static_cast<f32>(rows))
        return rows - 1;
    return static_cast<u32>(frame);
}

void ParticleRenderer::update(u32 /*phase*/) {
    ParticleSystem* source = systemToDraw(stride);
    if (!source || frameUVs.empty())
        return;
    const u32 n = source->liveCount();
    f32* room = nullptr;
    noteDraw(RenderManager::instance().reserveVertices(RenderManager::allCameras, drawEntry, room, 6 * n));
    if (!room)
        return;
    const f32 z = Layer::depthOf(this);
    const Particle* particles = source->particles();
    static constexpr f32 cx[6] = {-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f};
    static constexpr f32 cy[6] = {-0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f};
    // Writes one particle's two triangles and moves the shared `room` pointer on by six vertices,
    // so the order of the calls is the order in the batch.
    auto quad = [&](const Particle& p) {
        const f32* uv = frameUVs.data() + static_cast<std::size_t>(frameRow(p.frame)) * 12;
        for (int k = 0; k < 6; ++k) {
            V2f offset(cx[k] * p.scale.x, cy[k] * p.scale.y);
            if (rotate)
                offset = turned(offset, p.rotation);
            room = writeVertex(room, p.position + offset, z, uv[2 * k], uv[2 * k + 1], p.color);
        }
    };
    // Oldest first when the system keeps its spawn order and every live
    // particle is in it; otherwise (some spawned before it kept the order)
    // in slot order, so that every reserved vertex is written.
    if (source->keepOrder && chainLength(*source) == n) {
        i32 at = source->head();
        for (u32 k = 0; k < n; ++k, at = particles[at].next)
            quad(particles[at]);
    } else {
        for (u32 i = 0; i < n; ++i)
            quad(particles[i]);
    }
}

} // namespace TUL
