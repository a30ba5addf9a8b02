#include "components/motion/NurbsPath.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/Logger.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(NurbsPath, UpdatePhase::FrameAnimation)

void NurbsPath::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, u16>(ValueType::U16, "NurbsPath::Def", "lod", "", true, &Def::lod, u16(3)));
    pm.registerProperty(
        new Property<Def, u8>(ValueType::U8, "NurbsPath::Def", "degree", "", true, &Def::degree, u8(3)));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "NurbsPath::Def", "useLinkpoints", "", true,
                                                &Def::useLinkpoints, true));
    pm.registerProperty(
        new Property<NurbsPath, u16>(ValueType::U16, "NurbsPath", "lod", "", true, &NurbsPath::lod, u16(3)));
    pm.registerProperty(
        new Property<NurbsPath, u8>(ValueType::U8, "NurbsPath", "degree", "", true, &NurbsPath::degree, u8(3)));
    pm.registerProperty(new Property<NurbsPath, bool>(ValueType::Bool, "NurbsPath", "useLinkpoints", "", true,
                                                      &NurbsPath::useLinkpoints, true));
}

void NurbsPath::onInitStage(const Component::Def* def, u32 stage) {
    Path::onInitStage(def, stage);
    if (stage == 1) {
        m_dirty = true;
        m_reportedCut = false;
        m_hasControlPath = false;
        m_controlPath = PoolHandle();
        points.clear();
        m_links.clear();
        return;
    }
    if (stage != 3 || !m_node)
        return;
    m_order = static_cast<u8>(degree + 1);
    if (useLinkpoints) {
        const u32 linkType = ComponentManager::typeIdOrNone(FixedSymbol("LinkPointRenderer"));
        if (linkType != ComponentType::noId) {
            std::vector<Component*> found;
            m_node->getComponents(found, static_cast<u16>(linkType), false, true, true);
            for (Component* link : found)
                if (link->getNode())
                    m_links.push_back(link->getNode()->handle());
        }
    } else {
        if (Path* control = m_node->getComponent<Path>()) {
            m_hasControlPath = true;
            m_controlPath = control->handle();
        }
        EventManager& events = EventManager::instance();
        Event* event = events.getNodeEvent(m_node, "pathChanged");
        if (event && !event->isConnected(this)) {
            event->connect<NurbsPath, &NurbsPath::onPathChanged>(this);
            events.addListener(this, event);
        }
    }
    update(UpdatePhase::FrameAnimation);
}

void NurbsPath::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Path::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    lod = own->lod;
    degree = own->degree;
    useLinkpoints = own->useLinkpoints;
    if (reinit)
        onInitStage(nullptr, 1);
}

void NurbsPath::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Path::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->lod = lod;
    own->degree = degree;
    own->useLinkpoints = useLinkpoints;
}

Component::Def* NurbsPath::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* NurbsPath::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void NurbsPath::onPathChanged(void* /*payload*/) { m_dirty = true; }

// ---- Generation ------------------------------------------------------------------

void NurbsPath::update(u32 /*phase*/) {
    V2fArray control;
    if (m_hasControlPath) {
        if (!m_dirty)
            return;
        // The control path may have been removed meanwhile: no control
        // points then.
        if (const Path* source = Path::fromHandle(m_controlPath))
            control = source->points;
        // With one sample per control point (or none) the curve is its
        // control polygon.
        if (lod <= 1)
            points = control;
    } else {
        control.reserve(m_links.size());
        for (PoolHandle handle : m_links)
            if (Node* link = Node::get(handle))
                control.push_back(MathUtils::m23Translation(link->worldTransform()));
        if (lod == 1)
            points = control;
    }
    if (lod <= 1) {
        updateBounds();
        m_dirty = false;
        return;
    }
    generate(control);
    m_dirty = false;
}

void NurbsPath::generate(const V2fArray& control) {
    const i32 n = static_cast<i32>(control.size());
    const i32 p = degree;
    m_controlCount = n;
    m_work = 0;
    points.clear();
    u32 count = static_cast<u32>(lod) * static_cast<u32>(n);
    // What one sample costs at most: a table over the control points in
    // reach of t and the order's levels.
    const u64 order = m_order;
    const u64 perSample = (std::min(static_cast<u64>(n), order) + order) * order;
    const u64 affordable = perSample > 0 ? maxWork / perSample : maxSamples;
    const u32 bound = static_cast<u32>(std::max<u64>(2, std::min<u64>(maxSamples, affordable)));
    if (count > bound) {
        if (!m_reportedCut) {
            m_reportedCut = true;
            TUL_LOG_ERROR("NurbsPath on \"%s\": %u samples of degree %d over %d control points are too much work; "
                          "it makes %u",
                          m_node ? m_node->name().c_str() : "", count, p, n, bound);
        }
        count = bound;
    }
    points.assign(count, V2f(0.0f, 0.0f));
    if (count == 0)
        return;
    const i32 general = std::max(n + static_cast<i32>(m_order) - p, 0);
    const f32 tMax = static_cast<f32>(std::min(general, n - p));
    for (u32 i = 0; i < count; ++i) {
        f32 t = static_cast<f32>(i) * tMax / static_cast<f32>(count - 1);
        // At the very end of the range every basis function is 0.
        if (i == count - 1)
            t -= 0.001f;
        evaluate(control, points[i], t);
    }
}

f32 NurbsPath::knot(i32 index) const {
    const i32 p = degree;
    return static_cast<f32>(std::min(std::max(index - p, 0), m_controlCount - p));
}

f32 NurbsPath::basis(i32 index, i32 order, f32 t) const {
    if (order < 1)
        return 0.0f;
    // The Cox-de Boor recursion, computed bottom-up: row[j] holds the basis
    // of control point index + j at the current order. Each value is formed
    // exactly as the recursion forms it, without its repeated subcalls.
    m_row.assign(static_cast<std::size_t>(order), 0.0f);
    for (i32 j = 0; j < order; ++j) {
        const i32 i = index + j;
        m_row[static_cast<std::size_t>(j)] = (knot(i) <= t && t < knot(i + 1)) ? 1.0f : 0.0f;
    }
    for (i32 k = 2; k <= order; ++k) {
        for (i32 j = 0; j + k <= order; ++j) {
            const i32 i = index + j;
            f32 value = 0.0f;
            const f32 left = knot(i + k - 1) - knot(i);
            if (left > 0.0f)
                value += (t - knot(i)) / left * m_row[static_cast<std::size_t>(j)];
            const f32 right = knot(i + k) - knot(i + 1);
            if (right > 0.0f)
                value += (knot(i + k) - t) / right * m_row[static_cast<std::size_t>(j + 1)];
            m_row[static_cast<std::size_t>(j)] = value;
        }
    }
    return m_row[0];
}

void NurbsPath::evaluate(const V2fArray& control, V2f& out, f32 t) {
    const i32 n = static_cast<i32>(control.size());
    const i32 order = m_order;
    m_controlCount = n;
    if (n == 0 || order < 1)
        return;
    // The first-order bases of control point j read the spans j to
    // j + order - 1; t lies in at most one span, as the knots never fall.
    // Binary search for the first knot above t: the span before it.
    const i32 lastSpan = n + order - 2;
    i32 low = 0, high = lastSpan + 1;
    while (low < high) {
        const i32 middle = low + (high - low) / 2;
        if (knot(middle) > t)
            high = middle;
        else
            low = middle + 1;
    }
    const i32 span = low - 1;
    if (span < 0 || span > lastSpan || !(knot(span) <= t && t < knot(span + 1)))
        return;
    // Only the control points from span - order + 1 to span reach t.
    const i32 first = std::max(0, span - order + 1);
    const i32 last = std::min(n - 1, span);
    if (first > last)
        return;
    // One table for all of them: entry x of level k is the basis of control
    // point first + x and order k, each formed as the recursion forms it.
    const i32 width = last - first + order;
    m_row.assign(static_cast<std::size_t>(width), 0.0f);
    for (i32 x = 0; x < width; ++x) {
        const i32 i = first + x;
        m_row[static_cast<std::size_t>(x)] = (knot(i) <= t && t < knot(i + 1)) ? 1.0f : 0.0f;
    }
    m_work += static_cast<u64>(width);
    for (i32 k = 2; k <= order; ++k) {
        for (i32 x = 0; x + k <= width; ++x) {
            const i32 i = first + x;
            f32 value = 0.0f;
            const f32 left = knot(i + k - 1) - knot(i);
            if (left > 0.0f)
                value += (t - knot(i)) / left * m_row[static_cast<std::size_t>(x)];
            const f32 right = knot(i + k) - knot(i + 1);
            if (right > 0.0f)
                value += (knot(i + k) - t) / right * m_row[static_cast<std::size_t>(x + 1)];
            m_row[static_cast<std::size_t>(x)] = value;
        }
        m_work += static_cast<u64>(width - k + 1);
    }
    for (i32 j = first; j <= last; ++j) {
        const f32 b = m_row[static_cast<std::size_t>(j - first)];
        if (b >= 0.0f && b > 0.001f)
            out += b * control[static_cast<std::size_t>(j)];
    }
}

} // namespace TUL
