/*
 * Decides afresh on each update whether the pilot folds, from the visibility and offset of the
 * flight target. Init binds two siblings as handles, update resolves both, and foldsFor turns the
 * offset from node to target into a yes or no. Only the handles and the already-reported flag
 * carry over between steps.
 */
#include "Kestrane/creatures/Drop.h"

#include <cmath>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Drop, UpdatePhase::FixedPostPhysics)

void Drop::registerProperties() {
    const PropertyRegistrar<Def> defs{"Drop::Def"};
    defs.field<f32>(ValueType::F32, "maxDropAngle", "", &Def::maxDropAngle, 20.0f);
    const PropertyRegistrar<Drop> own{"Drop"};
    own.field<f32>(ValueType::F32, "maxDropAngle", "", &Drop::maxDropAngle, 20.0f);
}

void Drop::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_flyToPosition = m_pilot = PoolHandle();
        m_reportedMissing = false;
    } else if (stage == 2) {
        m_flyToPosition = siblingHandle<FlyToPosition>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
    }
}

void Drop::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    maxDropAngle = static_cast<const Def*>(def)->maxDropAngle;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does nothing of this class's own, so the bound handles outlast a re-read.
    if (reinit) onInitStage(nullptr, 1);
}

void Drop::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->maxDropAngle = maxDropAngle;
}

Component::Def* Drop::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Drop::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

bool Drop::foldsFor(const V2f& d) const {
    const f32 r = std::sqrt(d.x * d.x + d.y * d.y);
    // Written so that a distance that is not a number does not fold.
    if (!(r > 5.0f)) return false;
    // Down is negative y, so -d.y / r is the cosine of the angle off straight down; the factor
    // turns radians into degrees. With a limit of 20, offset (2, -8) has r about 8.25 and an angle
    // near 14, so it folds; (5, -8) gives about 32 and does not. The distance check above also
    // rules out a division by zero.
    const f32 angle = 57.295776f * std::acos(-d.y / r);
    return maxDropAngle >= angle;
}

void Drop::update(u32 /*phase*/) {
    const FlyToPosition* fly = Actions::liveComponent<FlyToPosition>(m_flyToPosition);
    Pilot* pilot = Actions::liveComponent<Pilot>(m_pilot);
    if (!fly || !pilot || !m_node) {
        if (!m_reportedMissing && m_node)
            TUL_LOG_ERROR("Drop on %s: no %s; the creature does not drop", m_node->fullName().c_str(),
                          missingSiblings({{fly != nullptr, "FlyToPosition"}, {pilot != nullptr, "Pilot"}}).c_str());
        m_reportedMissing = true;
        return;
    }
    // Written as false too, so the flag drops again once sight is lost or the angle grows too
    // wide.
    pilot->setIsFolding(fly->hasDirectSight() && foldsFor(fly->target() - m_node->position()));
}

} // namespace TulvarGames
