#include "components/rendering/TexturedPathRenderer.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/motion/Path.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"
#include "resources/Material.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TexturedPathRenderer, UpdatePhase::FrameRender)

namespace {
// Floats per fan vertex: position with depth, then texture coordinates.
constexpr u32 fanStride = 5;
// The GL drawing mode of the sort key's primitive field.
constexpr u32 primitiveTriangleFan = 6;

// One texture coordinate from a position and the repeat size. A repeat
// size of 0 (a scale of 0, or a relative scale on a path without extent)
// has no repeat to count: the whole axis takes the texture's centre line
// rather than an infinite or undefined coordinate.
f32 repeats(f32 position, f32 repeatSize) {
    const f32 q = position / repeatSize;
    return std::isfinite(q) ? q : 0.0f;
}
} // namespace

void TexturedPathRenderer::registerProperties() {
    using T = TexturedPathRenderer;
    const PropertyRegistrar<Def> defs{"TexturedPathRenderer::Def"};
    const PropertyRegistrar<T> props{"TexturedPathRenderer"};
    const V2f one(1.0f, 1.0f), zero(0.0f, 0.0f);
    defs.field<V2f>(ValueType::Vec2f, "scale", "", &Def::scale, one);
    defs.field<V2f>(ValueType::Vec2f, "offset", "", &Def::offset, zero);
    defs.field<bool>(ValueType::Bool, "relativeScale", "", &Def::relativeScale, false);
    props.rw<V2f, &T::scale, &T::setScale>(ValueType::Vec2f, "scale", "", one);
    props.rw<V2f, &T::offset, &T::setOffset>(ValueType::Vec2f, "offset", "", zero);
    props.rw<bool, &T::relativeScale, &T::setRelativeScale>(ValueType::Bool, "relativeScale", "", false);
}

void TexturedPathRenderer::onInitStage(const Component::Def* def, u32 stage) {
    SpriteRendererBase::onInitStage(def, stage);
    if (stage == 0) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField, primitiveTriangleFan);
        m_dirty = true;
        m_path = PoolHandle();
        m_pieces.clear();
        m_fans.clear();
        m_relativeScale = false;
        m_scale = V2f(1.0f, 1.0f);
        m_offset = V2f(0.0f, 0.0f);
    } else if (stage == 1) {
        const bool ownMaterialFits = m_material && m_material->name() != FixedSymbol("defaultMaterial") &&
                                     Renderer2D::vertexStride(drawEntry.sortKey) == fanStride;
        if (!ownMaterialFits)
            setMaterial(FixedSymbol("textured"));
    } else if (stage == 2) {
        // Exactly a Path: its subclasses generate outlines of their own
        // that are not meant to be filled this way.
        Component* found = m_node ? m_node->getComponent<Path>() : nullptr;
        m_path = found ? found->handle() : PoolHandle();
        refreshPath();
        connectTo("depthChanged");
        connectTo("pathChanged");
    }
}

void TexturedPathRenderer::connectTo(const char* name) {
    joinNodeEvent<TexturedPathRenderer, &TexturedPathRenderer::onNodeEvent>(this, m_node, name);
}

void TexturedPathRenderer::onNodeEvent(void* /*payload*/) { refreshPath(); }

Path* TexturedPathRenderer::path() const {
    const u32 pathType = Path::s_componentType.id;
    if (m_path.isNull() || pathType == ComponentType::noId)
        return nullptr;
    Component* component = ComponentManager::getComponentIfValid(pathType, m_path);
    if (!component || component->state() == 0 || component->getNode() != m_node)
        return nullptr;
    return static_cast<Path*>(component);
}

void TexturedPathRenderer::refreshPath() {
    Path* bound = path();
    if (!bound)
        return;
    // A path of fewer than three points leaves the list as it was: it has
    // no pieces now.
    m_pieces.clear();
    bound->decomposeConvex(m_pieces, maxPieces);
    m_dirty = true;
    if (m_pieces.empty())
        setVisible(false);
}

void TexturedPathRenderer::setScale(const V2f& scale) {
    m_scale = scale;
    m_dirty = true;
}

void TexturedPathRenderer::setOffset(const V2f& offset) {
    m_offset = offset;
    m_dirty = true;
}

void TexturedPathRenderer::setRelativeScale(bool relative) {
    m_relativeScale = relative;
    m_dirty = true;
}

void TexturedPathRenderer::buildFans(const Path& bound) {
    // v runs against y: the texture's first rows are at the top.
    V2f repeat(m_scale.x, -m_scale.y);
    if (m_relativeScale) {
        const V2f extent = bound.size();
        repeat = V2f(repeat.x * extent.x, repeat.y * extent.y);
    }
    const f32 z = Layer::depthOf(this);
    m_fans.clear();
    m_fans.reserve(m_pieces.size());
    for (const ConvexDecomposition::Polygon& piece : m_pieces) {
        std::vector<f32> fan;
        const std::size_t count = std::min({static_cast<std::size_t>(piece.count > 0 ? piece.count : 0),
                                            piece.x.size(), piece.y.size()});
        fan.reserve(count * fanStride);
        for (std::size_t i = 0; i < count; ++i) {
            const f32 x = piece.x[i], y = piece.y[i];
            fan.insert(fan.end(), {x, y, z, repeats(x, repeat.x) + 0.5f + m_offset.x,
                                   repeats(y, repeat.y) + 0.5f + m_offset.y});
        }
        m_fans.push_back(std::move(fan));
    }
    m_dirty = false;
}

void TexturedPathRenderer::update(u32 /*phase*/) {
    const Path* bound = path();
    if (!bound)
        return;
    if (!keyHasVertexFormat(fanStride))
        return;
    const u32 mask = cameraMask();
    if (mask == 0)
        return;
    if (m_dirty)
        buildFans(*bound);
    RenderManager& renderer = RenderManager::instance();
    for (const std::vector<f32>& fan : m_fans)
        if (!fan.empty())
            renderer.addVertices(mask, drawEntry, fan.data(), static_cast<u32>(fan.size() / fanStride));
}

void TexturedPathRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applySpriteDef(d);
    m_dirty = true;
    m_scale = d.scale;
    m_offset = d.offset;
    m_relativeScale = d.relativeScale;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TexturedPathRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    SpriteRendererBase::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->scale = m_scale;
    d->offset = m_offset;
    d->relativeScale = m_relativeScale;
}

Component::Def* TexturedPathRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TexturedPathRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
