/*
 * Generates the outline of a pie sector into the inherited point list: the centre first, then arc
 * points starting on the positive x axis and turning by equal angles. The count setters store
 * their value and rebuild the outline once initialisation has passed stage 2; before that, the
 * rebuild at stage 3 picks up whatever was stored. Size and centre describe the whole disc, not
 * the box around the sector.
 */
#include "components/motion/PiePath.h"

#include <algorithm>
#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "utils/MathConstants.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PiePath, UpdatePhase::FrameAnimation)

void PiePath::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(
        new Property<Def, u16>(ValueType::U16, "PiePath::Def", "vertices", "", true, &Def::vertices, u16(50)));
    pm.registerProperty(
        new Property<Def, u16>(ValueType::U16, "PiePath::Def", "wedges", "", true, &Def::wedges, u16(20)));
    pm.registerProperty(new Property<Def, u16>(ValueType::U16, "PiePath::Def", "activeWedges", "", true,
                                               &Def::activeWedges, u16(0)));
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, "PiePath::Def", "radius", "", true, &Def::radius, 20.0f));
    // The three counts are tied to their setters, so changing one through its property on a
    // started component also rebuilds the outline.
    pm.registerProperty(new RwProperty<PiePath, u16, &PiePath::vertices, &PiePath::setVertices>(
        ValueType::U16, "PiePath", "vertices", "", true, u16(50)));
    pm.registerProperty(new RwProperty<PiePath, u16, &PiePath::wedges, &PiePath::setWedges>(
        ValueType::U16, "PiePath", "wedges", "", true, u16(20)));
    pm.registerProperty(new RwProperty<PiePath, u16, &PiePath::activeWedges, &PiePath::setActiveWedges>(
        ValueType::U16, "PiePath", "activeWedges", "", true, u16(0)));
    pm.registerProperty(
        new Property<PiePath, f32>(ValueType::F32, "PiePath", "radius", "", true, &PiePath::radius, 20.0f));
}

void PiePath::onInitStage(const Component::Def* def, u32 stage) {
    Path::onInitStage(def, stage);
    // Stage 1 of Path may have filled in its default triangle; the first rebuild replaces it.
    if (stage == 3)
        rebuild();
}

void PiePath::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // reinit is held back here because onInitStage is virtual: Path would otherwise restart this
    // component before the fields below are read.
    Path::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setVertices(own->vertices);
    setWedges(own->wedges);
    setActiveWedges(own->activeWedges);
    radius = own->radius;
    if (reinit)
        onInitStage(nullptr, 1);
}

void PiePath::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Path::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->vertices = m_vertices;
    own->wedges = m_wedges;
    own->activeWedges = m_activeWedges;
    own->radius = radius;
}

Component::Def* PiePath::createDef() const {
    // writeDef casts to this class's Def, so the one allocated by Path would be too small.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PiePath::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void PiePath::rebuildOnceStarted() {
    // Stage 3 rebuilds anyway, so values set earlier need no outline of their own.
    if (initStage() > 2)
        rebuild();
}

void PiePath::setVertices(u16 vertices) {
    m_vertices = vertices;
    rebuildOnceStarted();
}

void PiePath::setWedges(u16 wedges) {
    m_wedges = wedges;
    rebuildOnceStarted();
}

void PiePath::setActiveWedges(u16 activeWedges) {
    m_activeWedges = activeWedges;
    rebuildOnceStarted();
}

void PiePath::rebuild() {
    // Without vertices the division is skipped and the step is 0; the arc then has at most its
    // starting point.
    const f32 step = m_vertices ? (Math::pi + Math::pi) / static_cast<f32>(m_vertices) : 0.0f;
    // No wedges: no arc at all, only the centre (the sector covers nothing
    // of an undivided circle).
    u32 arcCount = 0;
    if (m_wedges > 0) {
        // More active wedges than wedges would only lay further turns over
        // the full disc, up to billions of points from one bad value.
        const f32 share = static_cast<f32>(std::min(m_activeWedges, m_wedges)) / static_cast<f32>(m_wedges);
        // The extra 1 is there because an arc of k steps has k + 1 points. With 50 vertices and 5
        // of 20 wedges, 0.25 * 50 + 1 = 13.5 is cut to 13 points; the last lies 12 steps of 7.2
        // degrees along, at 86.4. With no active wedge one arc point remains, and a full disc gets
        // 51, its last meeting the first up to rounding.
        arcCount = static_cast<u32>(share * static_cast<f32>(m_vertices) + 1.0f);
    }
    points.clear();
    points.reserve(arcCount + 1);
    points.push_back(V2f(0.0f, 0.0f));
    f32 angle = 0.0f;
    for (u32 i = 0; i < arcCount; ++i) {
        points.push_back(i == 0 ? V2f(radius, 0.0f) : V2f(std::cos(angle) * radius, std::sin(angle) * radius));
        angle += step;
    }
    // updateBounds would measure just the sector, and with autoCenter it would shift the tip away
    // from the origin. The fixed values keep the size steady while activeWedges changes.
    setSize(V2f(2.0f * radius, 2.0f * radius));
    m_center = V2f(0.0f, 0.0f);
}

} // namespace TUL
