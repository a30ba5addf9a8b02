/*
 * Gives three bird brains their tags and adds transitions to those of the game brain. Each
 * onInitStage runs the base first and then tags the node in stage 1. Each addDefaultTransitions
 * also lets the base go first, then stops unless there is a machine and a node, because the states
 * are dereferenced unchecked after that. The buzzard alone adds a state of its own, and only if
 * the components it needs are present.
 */
#include "Kestrane/creatures/BirdBrains.h"

#include "Kestrane/GameTags.h"
#include "Kestrane/bird/BirdDashMovement.h"
#include "Kestrane/creatures/CreaturesObserver.h"
#include "Kestrane/creatures/AnimalBrainSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BuzzardBrain, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(DawBrain, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(RobinBrain, UpdatePhase::FrameAnimation)

namespace {

// Stage 1 of every bird brain: its animal tags on its own node.
void birdBrainTags(Node* node, u32 stage, u64 animal) {
    if (stage == 1 && node) node->addTags(animal | GameTag::creature | GameTag::bird, false);
}

// Uses brain.resting and the node unchecked, so callers test machine and node beforehand.
void birdBrainFlyAway(Brain& brain) {
    brain.resting->addTransition(new EventTransition(brain.routine, brain.getNode(), "flyAway"));
}

} // namespace

// ---- BuzzardBrain -------------------------------------------------------------

void BuzzardBrain::registerProperties() {}

void BuzzardBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    // Drops a pointer from an earlier use; it stays null until addDefaultTransitions makes the
    // state.
    if (stage == 0) attackFromAbove = nullptr;
    birdBrainTags(m_node, stage, GameTag::buzzard);
}

// Only the pointer is cleared here; the state itself was registered with the brain and is not
// deleted by this class.
void BuzzardBrain::release() {
    GameBrain::release();
    attackFromAbove = nullptr;
}

// The generated createDef relies on the inherited writeDef, which suffices while Def adds no
// fields. A new field would need its own readDef and writeDef.
KESTRANE_ANIMAL_BRAIN_DEFS(BuzzardBrain)

void BuzzardBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    AnimalWiring wiring(m_node, "BuzzardBrain");
    birdBrainFlyAway(*this);

    // Without a WorldView this transition never fires, and "readyToAttack" is then the only way
    // out of "accomplished" added here.
    auto* calm = new PropertyTransition(routine);
    wiring.test(calm, "WorldView", "suspicious", false);
    accomplished->addTransition(calm);

    alarm->addTransition(new EventTransition(accomplished, m_node, "dashHit"));
    accomplished->addTransition(new EventTransition(alarm, m_node, "readyToAttack"));

    // The observer must be of exactly this type, while the dash movement may be of a derived one.
    // If either is absent the attack is left out without a log entry, since wiring is not told.
    auto* eyes = static_cast<CreaturesObserver*>(
        AnimalWiring::exactComponent(m_node, CreaturesObserver::s_componentType.id));
    auto* dash = static_cast<BirdDashMovement*>(
        m_node->findComponent(static_cast<u16>(BirdDashMovement::s_componentType.id), true, Symbol(), false, false));
    if (!eyes || !dash) return;
    attackFromAbove = makeAnimalState(*this, "attackFromAbove");
    if (!attackFromAbove) return;

    // The dash range of this moment; later changes leave the thresholds.
    const f32 range = dash->maxDistance;
    using Tagged = Condition1<u64>;
    using Above = Condition1<f32>;
    // All three conditions must hold to start an attack. With a range of 10 the bird may be at
    // most 5 above the intruder.
    auto* attack = new PropertyTransition(attackFromAbove);
    attack->conditions.push_back(
        Tagged::ofMethod<TUL::Observer, &TUL::Observer::intruderHasAnyTag>(eyes, GameTag::mammal, true));
    attack->conditions.push_back(
        Above::ofMethod<CreaturesObserver, &CreaturesObserver::exceedsIntruderY>(eyes, range / 2.0f, false));
    attack->conditions.push_back(Condition0::ofMethod<BirdDashMovement, &BirdDashMovement::canDash>(dash, true));
    alarm->addTransition(attack);

    // Any one condition is enough to break off. With a range of 10 this happens above 10, so
    // between 5 and 10 a running attack goes on but no new one starts; the gap keeps the brain
    // from flipping between the two states.
    auto* breakOff = new PropertyTransition(alarm);
    breakOff->requireAll = false;
    breakOff->conditions.push_back(
        Tagged::ofMethod<TUL::Observer, &TUL::Observer::intruderHasAnyTag>(eyes, GameTag::mammal, false));
    breakOff->conditions.push_back(
        Above::ofMethod<CreaturesObserver, &CreaturesObserver::exceedsIntruderY>(eyes, range, true));
    breakOff->conditions.push_back(Condition0::ofMethod<BirdDashMovement, &BirdDashMovement::canDash>(dash, false));
    attackFromAbove->addTransition(breakOff);
}

// ---- DawBrain -----------------------------------------------------------------

void DawBrain::registerProperties() {}

void DawBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    birdBrainTags(m_node, stage, GameTag::daw);
}

KESTRANE_ANIMAL_BRAIN_DEFS(DawBrain)

void DawBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    AnimalWiring wiring(m_node, "DawBrain");
    birdBrainFlyAway(*this);

    // Both transitions test the same Grabber property with opposite values. Without a Grabber
    // neither fires, and the class is logged once although it is noted twice.
    auto* caught = new PropertyTransition(accomplished);
    wiring.test(caught, "Grabber", "hasTarget", true);
    alarm->addTransition(caught);

    auto* released = new PropertyTransition(routine);
    wiring.test(released, "Grabber", "hasTarget", false);
    accomplished->addTransition(released);
}

// ---- RobinBrain ---------------------------------------------------------------

void RobinBrain::registerProperties() {}

void RobinBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    birdBrainTags(m_node, stage, GameTag::robin);
}

KESTRANE_ANIMAL_BRAIN_DEFS(RobinBrain)

void RobinBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (machine && m_node) birdBrainFlyAway(*this);
}

} // namespace TulvarGames
