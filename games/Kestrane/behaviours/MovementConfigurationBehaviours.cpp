/*
 * Overrides movement values of a sibling component on entering a brain state and puts its saved
 * values back on leaving. Both behaviours work alike: stage 2 finds the sibling on the node and
 * keeps its handle, enter() writes the values that pass configureApplies(), and leave() restores
 * without regard to which were written. Neither has an update step, so nothing is enforced between
 * the two calls. The handle is looked up again each time, and a missing sibling is reported on
 * entering but not on leaving.
 */
#include "Kestrane/behaviours/MovementConfigurationBehaviours.h"

#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// Not below zero; NaN fails the comparison and counts as below.
bool configureApplies(f32 value) { return value >= 0.0f; }

} // namespace

// ---- ConfigureFlyToPositionBehaviour ----------------------------------------

TUL_REGISTER_COMPONENT(ConfigureFlyToPositionBehaviour, UpdatePhase::None)

void ConfigureFlyToPositionBehaviour::registerProperties() {
    using M = ConfigureFlyToPositionBehaviour;
    // The default of -1 lies in the "keep the current value" range, so an attribute left out
    // changes nothing. The editor's minimum of -1 keeps that choice reachable.
    const PropertyRegistrar<Def> defs{"ConfigureFlyToPositionBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "speed", "step=0.5 min=-1 max=10000", &Def::speed, -1.0f);
    defs.field<f32>(ValueType::F32, "targetReachedDistance", "step=0.5 min=-1 max=100000",
                    &Def::targetReachedDistance, -1.0f);
    const PropertyRegistrar<M> own{"ConfigureFlyToPositionBehaviour"};
    own.field<f32>(ValueType::F32, "speed", "step=0.5 min=-1 max=10000", &M::speed, -1.0f);
    own.field<f32>(ValueType::F32, "targetReachedDistance", "step=0.5 min=-1 max=100000", &M::targetReachedDistance,
                   -1.0f);
}

void ConfigureFlyToPositionBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        // With the handle emptied, a leave() that comes before stage 2 finds no component and
        // resets nothing.
        m_flyToPosition = PoolHandle();
        // Lets a behaviour that is set up anew report a missing component once more.
        m_reportedMissing = false;
    } else if (stage == 2) {
        m_flyToPosition = siblingHandle<FlyToPosition>(m_node);
    }
}

void ConfigureFlyToPositionBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    // The cast is unchecked: def must be this class's own Def.
    const Def& d = *static_cast<const Def*>(def);
    speed = d.speed;
    targetReachedDistance = d.targetReachedDistance;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 touches neither the handle nor the report flag. New values reach the movement
    // component at the next enter(), not here.
    if (reinit) onInitStage(nullptr, 1);
}

void ConfigureFlyToPositionBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.speed = speed;
    d.targetReachedDistance = targetReachedDistance;
}

Component::Def* ConfigureFlyToPositionBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigureFlyToPositionBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

FlyToPosition* ConfigureFlyToPositionBehaviour::flyToPosition() {
    // The flag is handed over with the handle, so that the missing component is logged once and
    // not at every enter().
    return liveSiblingOrReport<FlyToPosition>(m_flyToPosition, m_reportedMissing, m_node,
                                              "ConfigureFlyToPositionBehaviour", "FlyToPosition",
                                              "nothing is configured");
}

// Switches itself active directly, without calling the base's enter(), and does so even when there
// is no component to configure.
void ConfigureFlyToPositionBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    FlyToPosition* fly = flyToPosition();
    if (!fly) return;
    // Each value is judged alone: speed 2 with targetReachedDistance -1 changes only the speed.
    // Zero is a real value and is written.
    if (configureApplies(speed)) fly->setSpeedFactor(speed);
    if (configureApplies(targetReachedDistance)) fly->setTargetReachedDistance(targetReachedDistance);
}

void ConfigureFlyToPositionBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    // Silent: a state bound again before set-up is left here too.
    FlyToPosition* fly = Actions::liveComponent<FlyToPosition>(m_flyToPosition);
    if (!fly) return;
    // Both are reset even if enter() wrote only one of them, so the behaviour needn't remember
    // what it changed.
    fly->resetSpeedFactor();
    fly->resetTargetReachedDistance();
}

// ---- ConfigureMammalMovementBehaviour ---------------------------------------

TUL_REGISTER_COMPONENT(ConfigureMammalMovementBehaviour, UpdatePhase::None)

void ConfigureMammalMovementBehaviour::registerProperties() {
    using M = ConfigureMammalMovementBehaviour;
    const PropertyRegistrar<Def> defs{"ConfigureMammalMovementBehaviour::Def"};
    // Default and minimum of -1 again mean that the walk speed is left alone.
    defs.field<f32>(ValueType::F32, "walkSpeed", "step=0.1 min=-1.f max=100", &Def::walkSpeed, -1.0f);
    const PropertyRegistrar<M> own{"ConfigureMammalMovementBehaviour"};
    own.field<f32>(ValueType::F32, "walkSpeed", "step=0.1 min=-1.f max=100", &M::walkSpeed, -1.0f);
}

void ConfigureMammalMovementBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        // Emptied for the same reason as in the class above: leaving before stage 2 must find
        // nothing.
        m_mammalMovement = PoolHandle();
        m_reportedMissing = false;
    } else if (stage == 2) {
        m_mammalMovement = siblingHandle<MammalMovement>(m_node);
    }
}

void ConfigureMammalMovementBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    walkSpeed = static_cast<const Def*>(def)->walkSpeed;
    // Runs after the value is copied, since it checks the component's fields and not the Def's.
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void ConfigureMammalMovementBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->walkSpeed = walkSpeed;
}

Component::Def* ConfigureMammalMovementBehaviour::createDef() const {
    // Filled from the live values, so the new Def describes the component as it is now; this class
    // keeps no pointer to it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ConfigureMammalMovementBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

MammalMovement* ConfigureMammalMovementBehaviour::mammalMovement() {
    // Used by enter() alone; leave() looks the handle up itself, so that leaving doesn't log.
    return liveSiblingOrReport<MammalMovement>(m_mammalMovement, m_reportedMissing, m_node,
                                               "ConfigureMammalMovementBehaviour", "MammalMovement",
                                               "nothing is configured");
}

void ConfigureMammalMovementBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    MammalMovement* movement = mammalMovement();
    // A walkSpeed of 0 passes and is written; -1 leaves the current speed.
    if (movement && configureApplies(walkSpeed)) movement->setWalkSpeed(walkSpeed);
}

void ConfigureMammalMovementBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    MammalMovement* movement = Actions::liveComponent<MammalMovement>(m_mammalMovement);
    // The saved speed goes back through the same setter enter() uses, also when enter() wrote
    // nothing.
    if (movement) movement->setWalkSpeed(movement->savedWalkSpeed());
}

} // namespace TulvarGames
