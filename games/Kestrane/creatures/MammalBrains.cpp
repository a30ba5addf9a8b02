/*
 * Builds the state machines of four animal brains on top of the one GameBrain makes. The init
 * stages put the animal's tags on the node and, for the rabbit, create an extra state. Each
 * addDefaultTransitions here calls the base version first and then adds transitions whose tests
 * read properties of components on the same node, such as Grabber, Trigger or WorldView. The
 * states inherited from the base (routine, alarm, panic and so on) also carry the base's
 * transitions, so a new edge here stands beside those. StagBrain adds tags and no edges.
 */
#include "Kestrane/creatures/MammalBrains.h"

#include "Kestrane/GameTags.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/CreaturesObserver.h"
#include "Kestrane/creatures/AnimalBrainSupport.h"
#include "components/ai/Observer.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(LynxBrain, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(RabbitBrain, UpdatePhase::FrameAnimation)
TUL_REGISTER_COMPONENT(SquirrelBrain, UpdatePhase::FixedMotion)
TUL_REGISTER_COMPONENT(StagBrain, UpdatePhase::FrameAnimation)

namespace {

// Lost -> routine once the unreachable target's observer says to try again.
void mammalTryAgain(GameBrain& brain, AnimalWiring& wiring) {
    if (!brain.lost) return;
    auto* again = new PropertyTransition(brain.routine);
    wiring.test(again, "ObserveUnreachableTargetBehaviour", "tryAgain", true);
    brain.lost->addTransition(again);
}

} // namespace

// ---- LynxBrain ----------------------------------------------------------------

void LynxBrain::registerProperties() {
    // The height is registered twice: on the Def, for stored data, and on the component, for live
    // access. The default of 15 stands in both calls and in both member initialisers, so change
    // all four together.
    const PropertyRegistrar<Def> defs{"LynxBrain::Def"};
    defs.field<f32>(ValueType::F32, "attackArmedIntruderHeight", "", &Def::attackArmedIntruderHeight, 15.0f);
    const PropertyRegistrar<LynxBrain> own{"LynxBrain"};
    own.field<f32>(ValueType::F32, "attackArmedIntruderHeight", "", &LynxBrain::attackArmedIntruderHeight, 15.0f);
}

void LynxBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    if (stage == 0)
        cautious = nullptr;
    else if (stage == 1 && m_node)
        m_node->addTags(GameTag::creature | GameTag::mammal | GameTag::lynx, false);
}

// The base releases first; the plain state pointer is then nulled so that nothing follows it
// afterwards.
void LynxBrain::release() {
    GameBrain::release();
    cautious = nullptr;
}

void LynxBrain::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false, so re-initialisation starts once, at the end of this method, after the
    // lynx's own field has been read and checked.
    GameBrain::readDef(def, false);
    attackArmedIntruderHeight = static_cast<const Def*>(def)->attackArmedIntruderHeight;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void LynxBrain::writeDef(Component::Def* def) const {
    if (!def) return;
    GameBrain::writeDef(def);
    static_cast<Def*>(def)->attackArmedIntruderHeight = attackArmedIntruderHeight;
}

KESTRANE_ANIMAL_BRAIN_DEFS(LynxBrain)

void LynxBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    AnimalWiring wiring(m_node, "LynxBrain");

    // These edges pair up: a Grabber target takes alarm to accomplished, and losing it takes
    // accomplished back to routine.
    auto* noTarget = new PropertyTransition(routine);
    wiring.test(noTarget, "Grabber", "hasTarget", false);
    accomplished->addTransition(noTarget);

    mammalTryAgain(*this, wiring);

    auto* caught = new PropertyTransition(accomplished);
    wiring.test(caught, "Grabber", "hasTarget", true);
    alarm->addTransition(caught);

    auto* preyBack = new PropertyTransition(alarm);
    wiring.test(preyBack, "Trigger", "hasIntruders", true, "preyTrigger");
    panic->addTransition(preyBack);

    // Both tests must hold, so a badly hurt lynx stays in alarm while prey is inside the trigger,
    // and preyBack brings it out of panic when prey returns.
    auto* flight = new PropertyTransition(panic);
    wiring.test(flight, "Trigger", "hasIntruders", false, "preyTrigger");
    wiring.test(flight, "Health", "critical", true);
    alarm->addTransition(flight);

    auto* eyes = static_cast<CreaturesObserver*>(
        AnimalWiring::exactComponent(m_node, CreaturesObserver::s_componentType.id));
    // Without the observer the machine ends here: cautious stays null and alarm has no edge to it.
    if (!eyes) return;
    cautious = makeAnimalState(*this, "cautious");
    if (!cautious) return;
    // The same transition object already hangs on alarm, so a change to its test alters both
    // states.
    cautious->addTransition(caught);

    using Armed = Condition0;
    using Above = Condition1<f32>;
    // Taken only if the intruder carries a weapon and the lynx is not above it, the second
    // condition expecting false for a margin of 0.
    auto* wary = new PropertyTransition(cautious);
    wary->conditions.push_back(Armed::ofMethod<CreaturesObserver, &CreaturesObserver::intruderCarriesWeapon>(eyes, true));
    wary->conditions.push_back(Above::ofMethod<CreaturesObserver, &CreaturesObserver::exceedsIntruderY>(eyes, 0.0f, false));
    alarm->addTransition(wary);

    // The margin is the height of this moment; later writes leave it.
    auto* bold = new PropertyTransition(alarm);
    // Either condition is enough. With a margin of 15, a lynx 16 above an armed intruder returns
    // to alarm, while at 10 above it stays cautious. As wary needs the lynx not above the intruder
    // at all, the band from 0 to 15 keeps the two states from alternating.
    bold->requireAll = false;
    bold->conditions.push_back(Armed::ofMethod<CreaturesObserver, &CreaturesObserver::intruderCarriesWeapon>(eyes, false));
    bold->conditions.push_back(
        Above::ofMethod<CreaturesObserver, &CreaturesObserver::exceedsIntruderY>(eyes, attackArmedIntruderHeight, true));
    cautious->addTransition(bold);

    auto* calm = new PropertyTransition(routine);
    wiring.test(calm, "WorldView", "suspicious", false);
    cautious->addTransition(calm);
}

// ---- RabbitBrain --------------------------------------------------------------

void RabbitBrain::registerProperties() {}

void RabbitBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    if (stage == 0) {
        grabbed = nullptr;
    } else if (stage == 1 && m_node) {
        // A Def applied again runs this stage again: the state stays.
        if (!grabbed) grabbed = makeAnimalState(*this, "grabbed");
        m_node->addTags(GameTag::creature | GameTag::mammal | GameTag::rabbit, false);
    } else if (stage == 4 && machine && resting) {
        // Needs the machine and the resting state, so it waits for a later stage than the tags.
        machine->setDefaultState(resting);
    }
}

void RabbitBrain::release() {
    GameBrain::release();
    grabbed = nullptr;
}

KESTRANE_ANIMAL_BRAIN_DEFS(RabbitBrain)

void RabbitBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    AnimalWiring wiring(m_node, "RabbitBrain");

    // Both tests must hold: a rabbit let go in mid-air stays grabbed until its MammalMovement
    // reports nearGround.
    if (grabbed) {
        auto* landed = new PropertyTransition(routine);
        wiring.test(landed, "Grabable", "isGrabbed", false);
        wiring.test(landed, "MammalMovement", "nearGround", true);
        grabbed->addTransition(landed);
    }

    accomplished->addTransition(new EventTransition(routine, m_node, "mated"));

    auto* done = new PropertyTransition(resting);
    wiring.test(done, "Navigate", "done", true);
    routine->addTransition(done);

    // Being picked up is noticed from panic and, where that state exists, from lost; both share
    // one transition object.
    if (grabbed) {
        auto* pickedUp = new PropertyTransition(grabbed);
        wiring.test(pickedUp, "Grabable", "isGrabbed", true);
        panic->addTransition(pickedUp);
        if (lost) lost->addTransition(pickedUp);
    }

    auto* reunited = new EventTransition(accomplished, m_node, "reunited");
    alarm->addTransition(reunited);
    panic->addTransition(reunited);

    // The edges below all read fleeTrigger. Without a Trigger of that name they are not built, and
    // panic is reached only through what the base wired.
    if (!AnimalWiring::exactComponent(m_node, Trigger::s_componentType.id, "fleeTrigger")) return;
    auto* threatened = new PropertyTransition(panic);
    wiring.test(threatened, "Trigger", "hasIntruders", true, "fleeTrigger");
    alarm->addTransition(threatened);
    accomplished->addTransition(threatened);

    // Leaves panic for alarm, not routine, when the trigger has emptied but the rabbit is still
    // suspicious.
    auto* wary = new PropertyTransition(alarm);
    wiring.test(wary, "Trigger", "hasIntruders", false, "fleeTrigger");
    wiring.test(wary, "WorldView", "suspicious", true);
    panic->addTransition(wary);
}

// ---- SquirrelBrain ------------------------------------------------------------

void SquirrelBrain::registerProperties() {}

void SquirrelBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    if (stage == 2 && m_node) m_node->addTags(GameTag::creature | GameTag::mammal | GameTag::squirrel, false);
}

KESTRANE_ANIMAL_BRAIN_DEFS(SquirrelBrain)

void SquirrelBrain::addDefaultTransitions() {
    GameBrain::addDefaultTransitions();
    if (!machine || !m_node) return;
    AnimalWiring wiring(m_node, "SquirrelBrain");

    auto* finished = new PropertyTransition(routine);
    // One failed condition is enough to finish: the Grabber has no target, or Navigate has reached
    // its own.
    finished->requireAll = false;
    wiring.test(finished, "Grabber", "hasTarget", false);
    wiring.test(finished, "Navigate", "targetReached", true);
    accomplished->addTransition(finished);

    // Used by resting and, further down, by defend: away from the target and no longer suspicious,
    // the squirrel goes back to routine from either.
    auto* wander = new PropertyTransition(routine);
    wiring.test(wander, "Navigate", "isNearTarget", false);
    wiring.test(wander, "WorldView", "suspicious", false);
    resting->addTransition(wander);

    mammalTryAgain(*this, wiring);

    auto* caught = new PropertyTransition(accomplished);
    wiring.test(caught, "Grabber", "hasTarget", true);
    for (State* from : {alarm, alert, routine}) from->addTransition(caught);

    State* defend = makeAnimalState(*this, "defend");
    if (!defend) return;
    defend->addTransition(wander);

    // May be null. The lambda then yields a null condition, which is still handed to the wiring
    // with the class name, so the transition is built but its test cannot hold.
    auto* eyes = static_cast<Observer*>(AnimalWiring::exactComponent(m_node, Observer::s_componentType.id));
    auto playerIsIntruder = [eyes](bool expected) -> Condition* {
        return eyes ? Condition1<u64>::ofMethod<Observer, &Observer::intruderHasAnyTag>(eyes, GameTag::player, expected)
                    : nullptr;
    };
    // Needs the player as intruder and an empty shardObserverTrigger at once; with something
    // inside that trigger the squirrel does not start to defend.
    auto* defending = new PropertyTransition(defend);
    wiring.condition(defending, playerIsIntruder(true), "Observer");
    wiring.test(defending, "Trigger", "hasIntruders", false, "shardObserverTrigger");
    for (State* from : {accomplished, alert, alarm}) from->addTransition(defending);

    // Leads to accomplished, from where the finished transition goes on to routine if the Grabber
    // holds no target.
    auto* relieved = new PropertyTransition(accomplished);
    wiring.condition(relieved, playerIsIntruder(false), "Observer");
    defend->addTransition(relieved);
}

// ---- StagBrain ----------------------------------------------------------------

void StagBrain::registerProperties() {}

// There is no addDefaultTransitions override, so the tags are all that sets this brain apart from
// the game brain.
void StagBrain::onInitStage(const Component::Def* def, u32 stage) {
    GameBrain::onInitStage(def, stage);
    if (stage == 1 && m_node) m_node->addTags(GameTag::creature | GameTag::mammal | GameTag::stag, false);
}

KESTRANE_ANIMAL_BRAIN_DEFS(StagBrain)

} // namespace TulvarGames
