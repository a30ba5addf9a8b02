#include "components/rendering/NurbsRenderer.h"
#include "graphics/Renderer2D.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/rendering/LinkPointRenderer.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/RenderManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(NurbsRenderer, UpdatePhase::FrameRender)

namespace {
// Basis weights at or below this are left out of a curve point.
constexpr f32 weightCut = 0.001f;
} // namespace

void NurbsRenderer::registerProperties() {
    const PropertyRegistrar<Def> defs{"NurbsRenderer::Def"};
    defs.field<u16>(ValueType::U16, "lod", "", &Def::lod, 3);
    defs.field<u8>(ValueType::U8, "degree", "", &Def::degree, 3);
    defs.field<bool>(ValueType::Bool, "drawFilledRect", "", &Def::drawFilledRect, true);
    defs.field<bool>(ValueType::Bool, "fillCentered", "", &Def::fillCentered, true);
    defs.field<f32>(ValueType::F32, "fillDistance", "", &Def::fillDistance, 10.0f);
    const PropertyRegistrar<NurbsRenderer> live{"NurbsRenderer"};
    live.field<u16>(ValueType::U16, "lod", "", &NurbsRenderer::lod, 3);
    live.field<u8>(ValueType::U8, "degree", "", &NurbsRenderer::degree, 3);
    live.field<bool>(ValueType::Bool, "drawFilledRect", "", &NurbsRenderer::drawFilledRect, true);
    live.field<bool>(ValueType::Bool, "fillCentered", "", &NurbsRenderer::fillCentered, true);
    live.field<f32>(ValueType::F32, "fillDistance", "", &NurbsRenderer::fillDistance, 10.0f);
}

void NurbsRenderer::onInitStage(const Component::Def* def, u32 stage) {
    RenderBase2D::onInitStage(def, stage);
    if (stage == 0) {
        lod = 3;
        degree = 3;
        drawFilledRect = true;
        fillCentered = true;
        fillDistance = 10.0f;
        m_order = 4;
        m_controlNodes.clear();
        m_controlPoints.clear();
        m_samples.clear();
    } else if (stage == 1) {
        Renderer2D::setKeyField(drawEntry.sortKey, Renderer2D::PrimitiveField,
                                drawFilledRect ? PrimitiveMode::triangleStrip : PrimitiveMode::lineStrip);
    } else if (stage == 3) {
        m_order = static_cast<u32>(degree) + 1;
        m_controlNodes.clear();
        if (m_node && LinkPointRenderer::s_componentType.id != ComponentType::noId) {
            std::vector<Component*> markers;
            m_node->getComponents(markers, static_cast<u16>(LinkPointRenderer::s_componentType.id), false, true,
                                  true);
            for (const Component* marker : markers)
                if (marker->getNode())
                    m_controlNodes.push_back(marker->getNode()->handle());
        }
        m_controlPoints.assign(m_controlNodes.size(), V2f(0.0f, 0.0f));
    }
}

void NurbsRenderer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    const auto& d = *static_cast<const Def*>(def);
    applyRenderDef(d);
    lod = static_cast<u16>(DataChecks::count(this, "lod", d.lod, 0, maxLod, Def().lod));
    degree = d.degree;
    drawFilledRect = d.drawFilledRect;
    fillCentered = d.fillCentered;
    fillDistance = d.fillDistance;
    if (reinit)
        onInitStage(nullptr, 1);
}

void NurbsRenderer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    RenderBase2D::writeDef(def);
    auto* d = static_cast<Def*>(def);
    d->lod = lod;
    d->degree = degree;
    d->drawFilledRect = drawFilledRect;
    d->fillCentered = fillCentered;
    d->fillDistance = fillDistance;
}

Component::Def* NurbsRenderer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* NurbsRenderer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

f32 NurbsRenderer::knot(i32 j) const {
    const i64 n = static_cast<i64>(m_controlPoints.size());
    const i64 d = curveDegree();
    // With no more points than the degree the top is below 0: every knot
    // equals it and no interval has a length.
    return static_cast<f32>(std::min(std::max(i64(j) - d, i64(0)), n - d));
}

f32 NurbsRenderer::basis(i32 i, i32 k, f32 t) const {
    if (k <= 1)
        return knot(i) <= t && t < knot(i + 1) ? 1.0f : 0.0f;
    const f32 a = knot(i + k - 1) - knot(i);
    const f32 b = knot(i + k) - knot(i + 1);
    const f32 left = a > 0.0f ? (t - knot(i)) / a * basis(i, k - 1, t) : 0.0f;
    const f32 right = b > 0.0f ? (knot(i + k) - t) / b * basis(i + 1, k - 1, t) : 0.0f;
    return left + right;
}

void NurbsRenderer::evaluate(V2f& point, f32 t) {
    const i32 n = static_cast<i32>(m_controlPoints.size());
    const i32 order = static_cast<i32>(m_order);
    if (n == 0 || order < 1)
        return;
    // Row k of the recursion holds N(i, k, t) for i = 0 .. n - 1 + order - k;
    // it is built in place from row k - 1, reading N(i) and N(i + 1) before
    // N(i) is overwritten, with the same arithmetic as basis().
    const i32 width = n + order - 1;
    m_basisTable.resize(static_cast<std::size_t>(width));
    f32* row = m_basisTable.data();
    for (i32 i = 0; i < width; ++i)
        row[i] = knot(i) <= t && t < knot(i + 1) ? 1.0f : 0.0f;
    for (i32 k = 2; k <= order; ++k) {
        const i32 count = n + order - k;
        for (i32 i = 0; i < count; ++i) {
            const f32 a = knot(i + k - 1) - knot(i);
            const f32 b = knot(i + k) - knot(i + 1);
            const f32 left = a > 0.0f ? (t - knot(i)) / a * row[i] : 0.0f;
            const f32 right = b > 0.0f ? (knot(i + k) - t) / b * row[i + 1] : 0.0f;
            row[i] = left + right;
        }
    }
    for (i32 j = 0; j < n; ++j) {
        const f32 w = row[j];
        if (w > weightCut)
            point += w * m_controlPoints[static_cast<std::size_t>(j)];
    }
}

void NurbsRenderer::update(u32 /*phase*/) {
    const u32 mask = cameraMask();
    if (mask == 0 || !m_node)
        return;

    // The control points are world positions; the draw record carries the
    // node's world transform when useNodeTransform is on, so they are taken
    // into the node's space first, else the curve would be moved twice.
    // Control nodes destroyed since the scene started are left out.
    m_controlPoints.clear();
    for (const PoolHandle& handle : m_controlNodes) {
        Node* control = Node::get(handle);
        if (!control)
            continue;
        const V2f world = control->worldPosition();
        m_controlPoints.push_back(m_useNodeTransform ? m_node->worldToLocal(world) : world);
    }

    const u64 n = m_controlPoints.size();
    const u64 count = u64(lod) * n;
    if (count == 0)
        return;
    const i64 span = static_cast<i64>(n) - curveDegree();
    m_samples.assign(static_cast<std::size_t>(count), V2f(0.0f, 0.0f));
    for (u64 i = 0; i < count; ++i) {
        // A single sample sits at the start (there is no step to divide).
        f32 t = count > 1 ? static_cast<f32>(i) * static_cast<f32>(span) / static_cast<f32>(count - 1) : 0.0f;
        if (i + 1 == count)
            t -= 0.001f;
        evaluate(m_samples[static_cast<std::size_t>(i)], t);
    }

    const u32 stride = Renderer2D::vertexStride(drawEntry.sortKey);
    const bool hasTexcoords = Renderer2D::keyField(drawEntry.sortKey, Renderer2D::TexcoordField) != 0;
    const bool hasColour = Renderer2D::keyField(drawEntry.sortKey, Renderer2D::ColourField) != 0;
    const f32 z = Layer::depthOf(this);
    // Every float of the batch's format is written: positions, then u, v of
    // 0 and a white vertex colour where the material's format has them.
    auto write = [&](f32*& out, const V2f& p) {
        f32* v = out;
        *v++ = p.x;
        *v++ = p.y;
        *v++ = z;
        if (hasTexcoords) {
            *v++ = 0.0f;
            *v++ = 0.0f;
        }
        if (hasColour)
            for (int c = 0; c < 4; ++c)
                *v++ = 1.0f;
        out += stride;
    };

    RenderManager& manager = RenderManager::instance();
    f32* room = nullptr;
    if (drawFilledRect) {
        const V2f chord = m_samples.back() - m_samples.front();
        const f32 length = std::sqrt(chord.x * chord.x + chord.y * chord.y);
        // A closed curve has no chord: its band stands upright.
        V2f normal(0.0f, 1.0f);
        if (length > 0.0f && std::isfinite(length))
            normal = V2f(-chord.y / length, chord.x / length);
        noteDraw(manager.reserveVertices(mask, drawEntry, room, static_cast<u32>(2 * count)));
        for (const V2f& p : m_samples) {
            if (fillCentered) {
                write(room, p - 0.5f * fillDistance * normal);
                write(room, p + 0.5f * fillDistance * normal);
            } else {
                write(room, p);
                write(room, p + fillDistance * normal);
            }
        }
    } else {
        noteDraw(manager.reserveVertices(mask, drawEntry, room, static_cast<u32>(count)));
        for (const V2f& p : m_samples)
            write(room, p);
    }
}

} // namespace TUL
