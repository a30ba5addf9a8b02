/*
 * Turns the distance between the bird and its navigation target into one scale for the flight's
 * two velocity limits and its impulse. readDef supplies the three tuning values, stage 3 takes the
 * flight's handle, and update and leave resolve that handle again each time they run. Both of them
 * start from the movement's saved values and not from the current ones, so the result does not
 * depend on how many updates went before. leave must run for the bird to get its full speed back.
 */
#include "Kestrane/behaviours/SlowDownBirdAtTargetBehaviour.h"

#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/Navigate.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SlowDownBirdAtTargetBehaviour, UpdatePhase::FixedEarly)

void SlowDownBirdAtTargetBehaviour::registerProperties() {
    using M = SlowDownBirdAtTargetBehaviour;
    // Each value is registered for the Def and again for the live component, with defaults that
    // repeat the member initialisers in the header. A changed default has to be changed in all of
    // these places.
    const PropertyRegistrar<Def> defs{"SlowDownBirdAtTargetBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "factor", "step=0.1 min=0 max=1", &Def::factor, 0.2f);
    defs.field<f32>(ValueType::F32, "targetDistance", "step=0.1 min=0 max=100", &Def::targetDistance, 3.0f);
    defs.field<f32>(ValueType::F32, "startDistance", "step=0.5 min=0 max=500", &Def::startDistance, 10.0f);
    const PropertyRegistrar<M> own{"SlowDownBirdAtTargetBehaviour"};
    own.field<f32>(ValueType::F32, "factor", "step=0.1 min=0 max=1", &M::factor, 0.2f);
    own.field<f32>(ValueType::F32, "targetDistance", "step=0.1 min=0 max=100", &M::targetDistance, 3.0f);
    own.field<f32>(ValueType::F32, "startDistance", "step=0.5 min=0 max=500", &M::startDistance, 10.0f);
}

void SlowDownBirdAtTargetBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_flight = PoolHandle();
        m_reportedNoFlight = false;
    } else if (stage == 3) {
        m_flight = siblingHandle<BirdFlyingMovement>(m_node);
    }
}

void SlowDownBirdAtTargetBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false, so that re-initialisation waits until this class's own fields are
    // copied.
    NavigateBehaviour::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    factor = d.factor;
    targetDistance = d.targetDistance;
    startDistance = d.startDistance;
    CreatureValues::refuseNonFinite(this);
    // onInitStage does nothing of its own at stage 1, so the flight's handle stays bound.
    if (reinit) onInitStage(nullptr, 1);
}

void SlowDownBirdAtTargetBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.factor = factor;
    d.targetDistance = targetDistance;
    d.startDistance = startDistance;
}

Component::Def* SlowDownBirdAtTargetBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SlowDownBirdAtTargetBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

BirdFlyingMovement* SlowDownBirdAtTargetBehaviour::flight() {
    BirdFlyingMovement* found = Actions::liveComponent<BirdFlyingMovement>(m_flight);
    // The flag keeps a bird without a flight from logging on every update; stage 0 clears it
    // again.
    if (!found && !m_reportedNoFlight && m_node)
        TUL_LOG_ERROR("SlowDownBirdAtTargetBehaviour on %s: no BirdFlyingMovement; the bird is not slowed",
                      m_node->fullName().c_str());
    if (!found) m_reportedNoFlight = true;
    return found;
}

f32 SlowDownBirdAtTargetBehaviour::scaleAt(f32 d) const {
    f32 w = 1.0f;
    // Equal distances would divide by zero below; w then stays 1 and the full factor applies at
    // every distance.
    if (startDistance != targetDistance) {
        // With the defaults and d = 6.5, t = -3.5 / -7 = 0.5 and the scale is (0.2 - 1) * 0.5 + 1
        // = 0.6.
        const f32 t = (d - startDistance) / (targetDistance - startDistance);
        // Beyond startDistance t is negative and the scale stays 1; nearer than targetDistance it
        // is held at factor.
        w = t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);
    }
    return (factor - 1.0f) * w + 1.0f;
}

void SlowDownBirdAtTargetBehaviour::update(u32 /*phase*/) {
    Navigate* navigation = navigate();
    BirdFlyingMovement* f = flight();
    if (!navigation || !f || !m_node) return;
    const f32 s = scaleAt(glm::length(navigation->target() - m_node->position()));
    // Each value from its saved one: repeated steps never compound.
    if (!(s < 1.0f)) return;
    f->setMaxVelocity(f->savedMaxVelocity() * s);
    f->setMaxGlideVelocity(f->savedMaxGlideVelocity() * s);
    f->setImpulse(f->savedImpulse() * s);
}

void SlowDownBirdAtTargetBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    // Silent: a state bound again before set-up is left here too.
    BirdFlyingMovement* f = Actions::liveComponent<BirdFlyingMovement>(m_flight);
    if (!f) return;
    // Through the setter of the maximum velocity, which derives the thrust
    // again: a bird braked to 0 could not speed up otherwise.
    f->setMaxVelocity(f->savedMaxVelocity());
    f->setMaxGlideVelocity(f->savedMaxGlideVelocity());
    f->setImpulse(f->savedImpulse());
}

} // namespace TulvarGames
