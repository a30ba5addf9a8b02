/*
 * Maps the distance between two node pivots to a single alpha and gives it to the renderers
 * gathered by the Show base. setTarget turns the stored path into a handle, and update works from
 * that handle alone, so no path is searched for per frame. A path that arrives before the scene is
 * ready is only stored, and stage 4 looks it up. The tuning fields are read afresh by each update,
 * so a change to them needs no further call.
 */
#include "components/rendering/DistanceAlpha.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(DistanceAlpha, UpdatePhase::FrameLogic)

void DistanceAlpha::registerProperties() {
    const PropertyRegistrar<Def> defs{"DistanceAlpha::Def"};
    defs.field<f32>(ValueType::F32, "radius", "", &Def::radius, 20.0f);
    defs.field<f32>(ValueType::F32, "deadZoneFactor", "min=0.0 max=1.0", &Def::deadZoneFactor, 0.3f);
    defs.field<f32>(ValueType::F32, "fallOffFactor", "", &Def::fallOffFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "from", "", &Def::from, 0.0f);
    defs.field<f32>(ValueType::F32, "to", "", &Def::to, 1.0f);
    defs.field<Symbol>(ValueType::ObjectName, "target", "", &Def::target, Symbol());

    const PropertyRegistrar<DistanceAlpha> own{"DistanceAlpha"};
    own.field<f32>(ValueType::F32, "radius", "", &DistanceAlpha::radius, 20.0f);
    own.field<f32>(ValueType::F32, "deadZoneFactor", "min=0.0 max=1.0", &DistanceAlpha::deadZoneFactor, 0.3f);
    own.field<f32>(ValueType::F32, "fallOffFactor", "", &DistanceAlpha::fallOffFactor, 1.0f);
    own.field<f32>(ValueType::F32, "from", "", &DistanceAlpha::from, 0.0f);
    own.field<f32>(ValueType::F32, "to", "", &DistanceAlpha::to, 1.0f);
    own.rw<Symbol, &DistanceAlpha::target, &DistanceAlpha::setTarget>(ValueType::ObjectName, "target", "", Symbol());
}

void DistanceAlpha::onInitStage(const Component::Def* def, u32 stage) {
    Show::onInitStage(def, stage);
    if (stage == 0)
        m_targetNode = PoolHandle();
    else if (stage == 4)
        setTarget(m_target);
}

void DistanceAlpha::setTarget(Symbol path) {
    m_target = path;
    if (initStage() <= 2)
        return;
    Node* node = Node::findNode(path);
    // A path that finds no node clears the handle, so the previous target does not stay in use.
    m_targetNode = node ? node->handle() : PoolHandle();
}

Node* DistanceAlpha::targetNode() const { return Node::get(m_targetNode); }

void DistanceAlpha::update(u32 /*phase*/) {
    Node* target = targetNode();
    if (!target || !m_node)
        return;
    const V2f a = target->pivotWorldPosition();
    const V2f b = m_node->pivotWorldPosition();
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    const f32 d = std::sqrt(dx * dx + dy * dy);
    const f32 r = radius;
    const f32 z = deadZoneFactor * radius;
    f32 k = 1.0f;
    // Equal bounds (a deadZoneFactor of 1, or a radius of 0) would divide by zero below; k then
    // stays 1 and the alpha is `to` at any distance.
    if (r != z) {
        // With radius 20 and dead zone 6, a distance of 13 gives (13 - 20) / (6 - 20) = 0.5.
        f32 t = (d - r) / (z - r);
        // Above 1 lies inside the dead zone, where k keeps its 1. The negated test also lets a NaN
        // in, for the check after the power.
        if (!(t > 1.0f)) {
            if (t < 0.0f)
                t = 0.0f;
            const f32 p = std::pow(t, fallOffFactor);
            // A negative fallOffFactor gets here: 0.5 to the power of -1 is 2.
            if (p > 1.0f || std::isnan(p))
                return;
            k = p;
        }
    }
    const f32 alpha = from + (to - from) * k;
    forEachRenderer([alpha](RenderBase2D& renderer) { renderer.setAlpha(alpha); });
}

void DistanceAlpha::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The component base's part only: this type has no exclude paths.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    radius = own->radius;
    deadZoneFactor = own->deadZoneFactor;
    fallOffFactor = own->fallOffFactor;
    from = own->from;
    to = own->to;
    // Goes through the setter so that a Def applied after stage 2 also replaces the node handle.
    setTarget(own->target);
    if (reinit)
        onInitStage(nullptr, 1);
}

void DistanceAlpha::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->radius = radius;
    own->deadZoneFactor = deadZoneFactor;
    own->fallOffFactor = fallOffFactor;
    own->from = from;
    own->to = to;
    own->target = m_target;
}

Component::Def* DistanceAlpha::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DistanceAlpha::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
