/*
 * Builds a bird's animation states and the transitions between them, from one table and a long
 * list of tests on sibling components. Set-up stage 2 records which siblings are there, makes the
 * states that suit them into an array indexed by StateId, and hangs the transitions on those
 * states; stage 4 makes "fly" the default. After that the base class runs the machine, and the
 * transitions read the siblings' properties and the node's events. Siblings have to be on the node
 * before stage 2, as later ones are not taken into account. A state that was not made is null in
 * the array and is passed over as an origin.
 */
#include "Kestrane/bird/BirdStateMachine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "Kestrane/GameTags.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdStateMachine, UpdatePhase::FixedLogic)

namespace {

// The states, in the order they are made and registered.
enum StateId : std::size_t {
    // These values index both stateRows and the array of made states, so a row must stand at the
    // place of its enumerator. A parent must come before its children, because buildStates reads
    // made[parent] while making the child. StateCount stays last and also means "no parent".
    Alive, ActiveFlight, Fly, BuildupFlap, DoTheFlap, FinishFlap, Flutter, Nosedive, Skydive, Dash, BuildupDash,
    Stunned, Hurt, IdleAir, IdleGround, SpringLocked, Burn, UnderWater, Swim, Bath, SwimDragging, Waterflap,
    BuildupWaterflap, WaterDamage, Grab, Skygrab, Watergrab, Grabbed, GrabbedGrab, Biting, Dead, StateCount
};

// Names the siblings a state needs. When the need is not met, the state is not made and its place
// in the array stays null.
enum class BuiltWhen { Always, Grabber, Grabable, GrabableAndGrabber, RiderGrabber };

struct StateRow {
    const char* name;
    StateId parent;  // StateCount: top level
    BuiltWhen when;
    // The grab sub-states send the grab state's events, not their own.
    bool grabEvents;
};

// A child's condition must include its parent's: grabbedGrab asks for Grabable and Grabber, and
// its parent grabbed for Grabable, so the parent is there whenever the child is. The size is
// fixed, so a forgotten row would still compile and leave a last row with a null name.
constexpr StateRow stateRows[StateCount] = {
    {"alive", StateCount, BuiltWhen::Always, false},
    {"activeFlight", Alive, BuiltWhen::Always, false},
    {"fly", ActiveFlight, BuiltWhen::Always, false},
    {"buildupFlap", ActiveFlight, BuiltWhen::Always, false},
    {"doTheFlap", ActiveFlight, BuiltWhen::Always, false},
    {"finishFlap", ActiveFlight, BuiltWhen::Always, false},
    {"flutter", ActiveFlight, BuiltWhen::Always, false},
    {"nosedive", Alive, BuiltWhen::Always, false},
    {"skydive", Alive, BuiltWhen::Always, false},
    {"dash", Alive, BuiltWhen::Always, false},
    {"buildupDash", Dash, BuiltWhen::Always, false},
    {"stunned", Alive, BuiltWhen::Always, false},
    {"hurt", Stunned, BuiltWhen::Always, false},
    {"idleAir", Alive, BuiltWhen::Always, false},
    {"idleGround", Alive, BuiltWhen::Always, false},
    {"springLocked", Alive, BuiltWhen::Always, false},
    {"burn", Alive, BuiltWhen::Always, false},
    {"underWater", Alive, BuiltWhen::Always, false},
    {"swim", UnderWater, BuiltWhen::Always, false},
    {"bath", UnderWater, BuiltWhen::Always, false},
    {"swimDragging", UnderWater, BuiltWhen::Always, false},
    {"waterflap", UnderWater, BuiltWhen::Always, false},
    {"buildupWaterflap", UnderWater, BuiltWhen::Always, false},
    {"waterDamage", UnderWater, BuiltWhen::Always, false},
    {"grab", Alive, BuiltWhen::Grabber, false},
    {"skygrab", Alive, BuiltWhen::Grabber, true},
    {"watergrab", UnderWater, BuiltWhen::Grabber, true},
    {"grabbed", Alive, BuiltWhen::Grabable, false},
    {"grabbedGrab", Grabbed, BuiltWhen::GrabableAndGrabber, true},
    {"biting", StateCount, BuiltWhen::RiderGrabber, false},
    {"dead", StateCount, BuiltWhen::Always, false},
};

// The first descendant of that name, depth first (a child's own subtree is
// searched before its next sibling).
Node* findDescendantDepthFirst(const Node* node, Symbol name) {
    // The node itself is not tested. An empty name is turned away, since it could match a child
    // that has no name.
    if (!node || name.empty()) return nullptr;
    for (Node* child : node->children()) {
        if (child->name() == name) return child;
        if (Node* found = findDescendantDepthFirst(child, name)) return found;
    }
    return nullptr;
}

Node* findDescendantNamed(const Node* node, const char* name) {
    // A name nobody interned names no node.
    return findDescendantDepthFirst(node, Symbol::find(name));
}

// The node's component of exactly the named type; null when the type is
// not registered in this program or the node has none.
Component* birdStateMachineComponentOfExactType(const Node* node, const char* typeName) {
    // noId has to be ruled out before the id is cut to 16 bits, where it could pass for a real
    // type.
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(typeName));
    if (!node || typeId == ComponentType::noId) return nullptr;
    return node->findComponent(static_cast<u16>(typeId), false, Symbol(), false, false);
}

// Differs from the exact lookup in one flag: a class derived from the named one is accepted too,
// so "Brain" finds any kind of brain.
Component* componentOfTypeOrDerived(const Node* node, const char* typeName) {
    const u32 typeId = ComponentManager::typeIdOrNone(Symbol::find(typeName));
    if (!node || typeId == ComponentType::noId) return nullptr;
    return node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false);
}

// Builds the transitions of one machine: binds their tests to the
// siblings once and adds each transition to its origins. Tests on what the
// node lacks are built as tests that never hold, and the lack is noted
// for one log line per class.
class TransitionBuilder {
public:
    TransitionBuilder(BirdStateMachine& owner, Node* node, AnimationState* const* states)
        : m_owner(owner), m_node(node), m_states(states) {}

    // Gives null for a state that was not made. That is harmless for an origin but not for a
    // target, so transitions into Grab, Skygrab, Watergrab, Grabbed, GrabbedGrab and Biting are
    // made inside a check of the sibling they need.
    AnimationState* state(StateId id) const { return m_states[id]; }

    // The new transition belongs to nobody until addTo hands it to its origins, so each one made
    // here has to end up there.
    PropertyTransition* property(StateId target) { return new PropertyTransition(state(target)); }
    EventTransition* event(StateId target, const char* eventName) {
        return new EventTransition(state(target), m_node, eventName);
    }

    // The bool property "<className>.<propertyName>" of the first component
    // of that class (or a derived one) on the node.
    void test(PropertyTransition* transition, const char* className, const char* propertyName, bool expected,
              Node* on, const char* missingName) {
        // Property and component are looked up once, during the build, and the test is tied to
        // that one component. Both must be found: a registered class without an instance on the
        // node is not enough.
        const PropertyBase* property = PropertyManager::instance().findProperty(className, propertyName);
        Component* component = componentOfTypeOrDerived(on, className);
        if (property && component) {
            transition->addCondition(property, expected, component);
            return;
        }
        // Left out, the test would let the transition fire on the other
        // tests alone; it never holds instead.
        transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
        // A missing node is reported on its own.
        if (on) note(missingName ? missingName : className);
    }
    void test(PropertyTransition* transition, const char* className, const char* propertyName, bool expected) {
        test(transition, className, propertyName, expected, m_node, nullptr);
    }
    // "NodeAnimator.animationFinished" on the wing or the head node.
    void animatorTest(PropertyTransition* transition, Node* on, bool expected) {
        // A missing node leaves the name empty and adds no note here, because buildTransitions has
        // already noted the node. The test then never holds.
        std::string missing;
        if (on) missing = std::string("NodeAnimator on ") + on->name().c_str();
        test(transition, "NodeAnimator", "animationFinished", expected, on, missing.c_str());
    }
    // Water is read from the node's tags whenever the test runs, so no event has to announce it;
    // expected = false means out of the water.
    void tagTest(PropertyTransition* transition, bool expected) {
        transition->conditions.push_back(
            Condition1<u64>::ofMethod<BirdStateMachine, &BirdStateMachine::nodeHasTags>(&m_owner, GameTag::underwater,
                                                                                        expected));
    }

    // Adds the transition to the origins in order; a null origin (a state
    // or an origin of an absent sibling) is passed over. A transition that
    // no state holds is deleted.
    void addTo(Transition* transition, std::initializer_list<AnimationState*> origins) {
        for (AnimationState* origin : origins)
            if (origin) origin->addTransition(transition);
        if (transition->refCount == 0) delete transition;
    }

    // Many transitions ask for the same sibling, and a missing Pilot is still listed once.
    void note(const std::string& what) {
        if (std::find(missing.begin(), missing.end(), what) == missing.end()) missing.push_back(what);
    }

    std::vector<std::string> missing;

private:
    BirdStateMachine& m_owner;
    Node* m_node;
    AnimationState* const* m_states;
};

} // namespace

void BirdStateMachine::registerProperties() {
    const PropertyRegistrar<Def> defs{"BirdStateMachine::Def"};
    defs.field<bool>(ValueType::Bool, "isInGame", "", &Def::isInGame, true);

    const PropertyRegistrar<BirdStateMachine> own{"BirdStateMachine"};
    own.field<bool>(ValueType::Bool, "isInGame", "", &BirdStateMachine::isInGame, true);
    own.ro<bool, &BirdStateMachine::canFly>(ValueType::Bool, "canFly", " readonly=true ");
}

BirdStateMachine::~BirdStateMachine() = default;

void BirdStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    AnimationStateMachine::onInitStage(def, stage);
    if (stage == 0) {
        // Clearing m_built lets a reused component build its states again in its next life.
        m_siblings = Siblings();
        m_built = false;
        isInGame = true;
    } else if (stage == 2) {
        // Built once per life: a second stage 2 would file a second set of
        // states that nobody owns.
        if (m_machine && m_node && !m_built) {
            m_built = true;
            // The braces fill the array with null, which marks the states that are not made. It is
            // needed for the build alone; afterwards the states are reached through the machine
            // and the transitions.
            std::array<AnimationState*, StateCount> states{};
            buildStates(states.data());
            buildTransitions(states.data());
        }
    } else if (stage == 4) {
        // Without a "fly" state the machine keeps the default it has.
        if (m_machine && m_machine->getState(Symbol::find("fly"))) m_machine->setDefaultState("fly");
    }
}

void BirdStateMachine::buildStates(AnimationState** made) {
    Siblings& s = m_siblings;
    // These flags decide which states and which transitions are made, so both follow the same
    // picture of the node. Brain is the one that also accepts derived classes.
    s.grabber = birdStateMachineComponentOfExactType(m_node, "Grabber") != nullptr;
    s.dash = birdStateMachineComponentOfExactType(m_node, "BirdDashMovement") != nullptr;
    s.stunnable = birdStateMachineComponentOfExactType(m_node, "Stunnable") != nullptr;
    s.grabable = birdStateMachineComponentOfExactType(m_node, "Grabable") != nullptr;
    s.riderGrabber = birdStateMachineComponentOfExactType(m_node, "RiderGrabber") != nullptr;
    s.flyToPosition = birdStateMachineComponentOfExactType(m_node, "FlyToPosition") != nullptr;
    s.brain = componentOfTypeOrDerived(m_node, "Brain") != nullptr;

    for (std::size_t i = 0; i < StateCount; ++i) {
        const StateRow& row = stateRows[i];
        const bool built = row.when == BuiltWhen::Always || (row.when == BuiltWhen::Grabber && s.grabber) ||
                           (row.when == BuiltWhen::Grabable && s.grabable) ||
                           (row.when == BuiltWhen::GrabableAndGrabber && s.grabable && s.grabber) ||
                           (row.when == BuiltWhen::RiderGrabber && s.riderGrabber);
        if (!built) continue;
        AnimationState* state = nullptr;
        // A state made without name and node has no events of its own; it gets its name when
        // registered and the grab events below. Listeners to enterGrab therefore hear of skygrab,
        // watergrab and grabbedGrab as well as of grab.
        if (row.grabEvents) {
            state = new AnimationState();
            m_machine->registerState(row.name, state);
        } else {
            state = new AnimationState(row.name, m_node);
            m_machine->registerState(state);
        }
        if (m_machine->getState(state->name) != state) {
            // A level's dynamic state took the name first; the machine keeps
            // that one, and it takes this state's place.
            TUL_LOG_ERROR("BirdStateMachine on %s: state %s already exists; it is used as it is",
                          m_node->fullName().c_str(), row.name);
            delete state;
            state = static_cast<AnimationState*>(m_machine->getState(Symbol::find(row.name)));
        }
        if (row.grabEvents) {
            state->setEnterEvent(m_node, "enterGrab");
            state->setExitEvent(m_node, "exitGrab");
        }
        // A state taken over from the level is treated like a new one from here on: it gets this
        // parent, the grab events if its row asks for them, and later the transitions.
        state->parent = row.parent == StateCount ? nullptr : made[row.parent];
        made[i] = state;
    }

    // The dive's tracks start only when it follows flight, idling in the
    // air or grabbing; from elsewhere the running track goes on.
    AnimationState* nosedive = made[Nosedive];
    // These are names, not pointers, so "grab" may be listed for a bird that has no grab state.
    for (const char* name : {"activeFlight", "idleAir", "grab"}) nosedive->allowedPreviousStates.emplace_back(name);
    // The high dive shows the dive, and death shows the stun, whatever
    // state they follow.
    made[Skydive]->addAnimationRedirect(nosedive, nullptr, nullptr);
    // Nosedive, Skydive, Stunned and Dead are built in every case, so none of these pointers needs
    // a test.
    made[Dead]->addAnimationRedirect(made[Stunned], nullptr, nullptr);
}

// The transitions are numbered T1 to T66 in the order they are made. Each
// is added to its origins at once, so every state tests its own in
// increasing number, then its parent's.
void BirdStateMachine::buildTransitions(AnimationState* const* st) {

    const Siblings& has = m_siblings;
    TransitionBuilder b(*this, m_node, st);

    // T50, T55 and T58 wait for the animation of this node to finish. Without it they never hold,
    // and the note below says why.
    Node* wing = findDescendantNamed(m_node, "wingFrontRagdoll");
    if (!wing) wing = findDescendantNamed(m_node, "wingFront");
    if (!wing) b.note("wingFrontRagdoll or wingFront node");
    Node* head = nullptr;
    if (has.riderGrabber) {
        head = findDescendantNamed(m_node, "head");
        if (!head) b.note("head node");
    }

    // Origins that exist only with a sibling.
    auto with = [](bool present, AnimationState* state) { return present ? state : nullptr; };

    // One pointer serves for all transitions: addTo has passed on or deleted the last one before
    // the next is made.
    PropertyTransition* t = nullptr;
    // T1
    t = b.property(SpringLocked);
    // springLocked is the folded bird on the ground. T1 enters it by folding while idle there and
    // T2 by a nosedive that hits the ground; T13 leaves it when the ground is gone, T16 and T24
    // when the pilot unfolds.
    b.test(t, "Pilot", "isFolding", true);
    b.addTo(t, {st[IdleGround]});
    // T2
    t = b.property(SpringLocked);
    b.test(t, "BirdCollision", "hasGroundCollision", true);
    b.addTo(t, {st[Nosedive]});
    // T3
    t = b.property(IdleAir);
    b.test(t, "PilotBase", "enabled", false);
    b.test(t, "BirdFlyingMovement", "idleAirFlap", false);
    b.addTo(t, {st[ActiveFlight]});
    // T4
    if (has.flyToPosition) {
        // The sibling is checked before the transition is made. Otherwise test would note
        // FlyToPosition as missing for every bird that does without it, and the log would report
        // it.
        t = b.property(IdleAir);
        b.test(t, "FlyToPosition", "isTurningHard", true);
        b.addTo(t, {st[ActiveFlight]});
    }
    // T5
    t = b.property(IdleAir);
    b.test(t, "BirdCollision", "hasGroundCollision", false);
    // T18 puts a resting bird that holds a target into idleGround without asking for ground. This
    // test keeps T5 from sending it straight back to idleAir.
    if (has.brain && has.grabber) b.test(t, "Brain", "isResting", false);
    b.addTo(t, {st[IdleGround]});
    // T6
    t = b.property(IdleAir);
    b.test(t, "PilotBase", "enabled", false);
    b.test(t, "Pilot", "isFolding", false);
    b.addTo(t, {st[Nosedive]});
    if (has.grabber) {
        // T7
        t = b.property(IdleAir);
        b.test(t, "PilotBase", "isGrabbing", false);
        b.test(t, "PilotBase", "enabled", false);
        b.addTo(t, {st[Grab]});
        // T8
        t = b.property(IdleAir);
        // The grab state covers the reaching, not the holding: it ends when the pilot lets go (T7,
        // T30) or when a target is caught (T8, T31). The pilot's enabled flag then picks idleAir
        // or fly, so the two pairs never compete.
        b.test(t, "PilotBase", "isGrabbing", true);
        b.test(t, "Grabber", "hasTarget", true);
        b.test(t, "PilotBase", "enabled", false);
        b.addTo(t, {st[Grab]});
    }
    if (has.dash) {
        // T9
        t = b.property(BuildupDash);
        // The dash runs from buildupDash to dash to fly, and events move it on after this test.
        // buildupDash is a child of dash, so dashFinished ends it too.
        b.test(t, "Pilot", "isDashing", true);
        b.test(t, "BirdDashMovement", "canDash", true);
        b.addTo(t, {st[ActiveFlight], st[IdleAir], st[Nosedive]});
        // T10
        b.addTo(b.event(Dash, "buildupDashFinished"), {st[BuildupDash]});
        // T11
        b.addTo(b.event(Fly, "dashFinished"), {st[Dash]});
    }
    // T12
    t = b.property(Nosedive);
    b.test(t, "Pilot", "isFolding", true);
    b.addTo(t, {st[ActiveFlight], st[IdleAir]});
    // T13
    t = b.property(Nosedive);
    b.test(t, "BirdCollision", "hasGroundCollision", false);
    b.addTo(t, {st[SpringLocked]});
    // T14
    t = b.property(Nosedive);
    // When the clouds are left, T14 and T27 split on isFolding: a folded bird goes on into
    // nosedive, an open one into fly. BirdFoldMovement needs a folding pilot to become active
    // again at that point.
    b.test(t, "BirdFoldMovement", "isAboveClouds", false);
    b.test(t, "Pilot", "isFolding", true);
    b.addTo(t, {st[Skydive]});
    // T15
    t = b.property(IdleGround);
    b.test(t, "BirdCollision", "hasGroundCollision", true);
    b.addTo(t, {st[IdleAir]});
    // T16
    t = b.property(IdleGround);
    b.test(t, "PilotBase", "enabled", false);
    b.test(t, "Pilot", "isFolding", false);
    b.addTo(t, {st[SpringLocked]});
    // T17
    t = b.property(IdleGround);
    b.test(t, "BirdCollision", "hasGroundCollision", true);
    // Ground contact alone does not land a flying bird; it must be hard-headed as well. T21 takes
    // off when it is not, so the two cannot send the bird back and forth on the same values.
    b.test(t, "BirdCollision", "isHardHeaded", true);
    b.addTo(t, {st[ActiveFlight]});
    // T18
    if (has.brain && has.grabber) {
        t = b.property(IdleGround);
        b.test(t, "Brain", "isResting", true);
        b.test(t, "Grabber", "hasTarget", true);
        b.addTo(t, {st[ActiveFlight], st[IdleAir]});
    }
    // T19
    t = b.property(Fly);
    // Together with T6 this splits the end of a nosedive by the enabled flag: false leads to
    // idleAir, true to fly. As they exclude each other, their order does not matter.
    b.test(t, "Pilot", "isFolding", false);
    b.test(t, "PilotBase", "enabled", true);
    b.addTo(t, {st[Nosedive]});
    // T20
    t = b.property(Fly);
    b.test(t, "PilotBase", "enabled", true);
    b.addTo(t, {st[IdleAir]});
    // T21
    t = b.property(Fly);
    b.test(t, "PilotBase", "enabled", true);
    b.test(t, "BirdCollision", "isHardHeaded", false);
    b.addTo(t, {st[IdleGround]});
    // T22
    t = b.property(Fly);
    b.test(t, "Health", "alive", true);
    b.addTo(t, {st[Dead]});
    // T23
    t = b.property(Fly);
    b.test(t, "Stunnable", "stunned", false);
    b.addTo(t, {st[Burn]});
    // T24
    t = b.property(Fly);
    b.test(t, "Pilot", "isFolding", false);
    b.test(t, "PilotBase", "enabled", true);
    b.addTo(t, {st[SpringLocked]});
    // T25
    t = b.property(Fly);
    b.test(t, "BirdFlyingMovement", "hasGlideVelocity", true);
    b.addTo(t, {st[Flutter]});
    // T26
    if (has.stunnable) {
        t = b.property(Fly);
        // A bird that is still held when the stun ends goes to grabbed through T62 instead, so
        // here the grip must be gone too.
        b.test(t, "Stunnable", "stunned", false);
        if (has.grabable) b.test(t, "Grabable", "isGrabbed", false);
        b.addTo(t, {st[Stunned]});
    }
    // T27
    t = b.property(Fly);
    b.test(t, "BirdFoldMovement", "isAboveClouds", false);
    b.test(t, "Pilot", "isFolding", false);
    b.addTo(t, {st[Skydive]});
    // T28
    t = b.property(Fly);
    // Placed on the parent, this one test brings swim, bath, waterflap and the other children of
    // underWater back into the air.
    b.tagTest(t, false);
    b.addTo(t, {st[UnderWater]});
    // T29
    if (has.grabable) {
        t = b.property(Fly);
        b.test(t, "Grabable", "isGrabbed", false);
        b.addTo(t, {st[Grabbed]});
    }
    if (has.grabber) {
        // T30
        t = b.property(Fly);
        b.test(t, "PilotBase", "isGrabbing", false);
        b.test(t, "PilotBase", "enabled", true);
        b.addTo(t, {st[Grab]});
        // T31
        t = b.property(Fly);
        b.test(t, "PilotBase", "isGrabbing", true);
        b.test(t, "Grabber", "hasTarget", true);
        b.test(t, "PilotBase", "enabled", true);
        b.addTo(t, {st[Grab]});
    }
    // T32
    b.addTo(b.event(Fly, "finishFlapFinished"), {st[FinishFlap]});
    // T33
    t = b.property(Fly);
    b.test(t, "BirdFlyingMovement", "idleAirFlap", true);
    b.test(t, "PilotBase", "enabled", true);
    b.addTo(t, {st[BuildupFlap], st[DoTheFlap], st[FinishFlap]});
    // T34
    if (has.riderGrabber) {
        t = b.property(Fly);
        b.animatorTest(t, head, true);
        b.addTo(t, {st[Biting]});
    }
    // T35
    b.addTo(b.event(BuildupFlap, "buildupFlap"), {st[ActiveFlight], st[BuildupFlap], st[IdleAir]});
    // T36
    b.addTo(b.event(DoTheFlap, "buildupFlapFinished"), {st[BuildupFlap]});
    // T37
    b.addTo(b.event(FinishFlap, "doTheFlapFinished"), {st[DoTheFlap]});
    // T38
    t = b.property(Flutter);
    // The reverse of T25 on the same property. Just fly has it, so the flap states do not change
    // to flutter.
    b.test(t, "BirdFlyingMovement", "hasGlideVelocity", false);
    b.addTo(t, {st[Fly]});
    if (has.grabber) {
        // T39
        t = b.event(Grab, "grabStarted");
        // The event alone is not enough: a bird that already holds a target, or is stunned, does
        // not start to grab.
        b.test(t, "Grabber", "hasTarget", false);
        if (has.stunnable) b.test(t, "Stunnable", "stunned", false);
        b.addTo(t, {st[ActiveFlight], st[IdleAir], st[Nosedive], st[IdleGround], st[SpringLocked]});
        // T40
        t = b.property(Skygrab);
        b.test(t, "PilotBase", "isGrabbing", true);
        b.test(t, "Grabber", "hasTarget", false);
        b.addTo(t, {st[Skydive]});
        // T41
        t = b.property(Watergrab);
        b.test(t, "PilotBase", "isGrabbing", true);
        b.test(t, "Grabber", "hasTarget", false);
        // The two flap states inherit T41 from underWater already. Having it as their own puts it
        // ahead of T50, T55 and T58, so a grab wins over the end of the wing animation, whereas
        // the parent's turn would come after them.
        b.addTo(t, {st[UnderWater], st[Waterflap], st[BuildupWaterflap]});
    }
    // T42
    b.addTo(b.event(Burn, "burn"), {st[ActiveFlight], st[Skydive], st[Nosedive], st[UnderWater], st[IdleAir],
                                   st[IdleGround], st[SpringLocked], with(has.stunnable, st[Stunned])});
    // T43
    t = b.property(Dead);
    // Sits on alive and so reaches all states below it. dead is at the top level and does not test
    // it again; T22 leads back to fly once the bird lives.
    b.test(t, "Health", "alive", false);
    b.addTo(t, {st[Alive]});
    // T44
    t = b.property(Skydive);
    // Neither buildupFlap nor its parent activeFlight is listed, so a flap that is building up
    // does not pass straight into skydive; doTheFlap, which comes next, does.
    b.test(t, "BirdFoldMovement", "isAboveClouds", true);
    b.addTo(t, {st[Fly], st[DoTheFlap], st[FinishFlap], st[Nosedive], st[IdleAir], st[Flutter], st[Grab]});
    if (has.grabber) {
        // T45
        t = b.property(Skydive);
        b.test(t, "PilotBase", "isGrabbing", false);
        b.addTo(t, {st[Skygrab]});
        // T46
        t = b.property(Skydive);
        b.test(t, "PilotBase", "isGrabbing", true);
        // Still grabbing with a target caught leads back to skydive. T40 asks for no target, so it
        // does not start a new skygrab at once.
        b.test(t, "Grabber", "hasTarget", true);
        b.addTo(t, {st[Skygrab]});
        // T47
        t = b.property(Skydive);
        // A skygrab out of the clouds goes back to skydive first, where T14 or T27 picks nosedive
        // or fly. On this way exitSkydive is sent with a next state other than "skygrab", which
        // lets BirdFoldMovement end the dive.
        b.test(t, "BirdFoldMovement", "isAboveClouds", false);
        b.addTo(t, {st[Skygrab]});
    }
    // T48
    t = b.property(Swim);
    b.tagTest(t, true);
    b.addTo(t, {st[ActiveFlight], st[IdleGround], st[Nosedive], st[Grab]});
    // T49
    t = b.property(Swim);
    // A bird that idles into the water gets bath through T56, while T48 takes the others to swim.
    // Steering turns the bath into a swim.
    b.test(t, "PilotBase", "enabled", true);
    b.addTo(t, {st[Bath]});
    // T50
    t = b.property(Swim);
    // The end of a wing stroke leads to swim with nothing held and, through T55, to swimDragging
    // with a target. Without a Grabber there is nothing to tell apart.
    b.animatorTest(t, wing, true);
    if (has.grabber) b.test(t, "Grabber", "hasTarget", false);
    b.addTo(t, {st[Waterflap]});
    // T51
    t = b.property(Swim);
    // A stun under water shows as waterDamage (T59), because T60 does not list underWater among
    // its origins.
    b.test(t, "Stunnable", "stunned", false);
    b.addTo(t, {st[WaterDamage]});
    if (has.grabber) {
        // T52
        t = b.property(Swim);
        b.test(t, "PilotBase", "isGrabbing", false);
        b.addTo(t, {st[Watergrab]});
        // T53: either test is enough.
        t = b.property(Swim);
        // Letting go or losing the target ends the dragging. With the tests joined by "and", a
        // pilot who keeps grabbing after the target is gone would go on dragging nothing.
        t->requireAll = false;
        b.test(t, "PilotBase", "isGrabbing", false);
        b.test(t, "Grabber", "hasTarget", false);
        b.addTo(t, {st[SwimDragging]});
        // T54
        t = b.property(SwimDragging);
        b.test(t, "Grabber", "hasTarget", true);
        b.addTo(t, {st[Watergrab]});
        // T55
        t = b.property(SwimDragging);
        b.animatorTest(t, wing, true);
        b.test(t, "Grabber", "hasTarget", true);
        b.addTo(t, {st[Waterflap]});
    }
    // T56
    t = b.property(Bath);
    b.tagTest(t, true);
    b.addTo(t, {st[IdleAir]});
    // T57
    t = b.property(BuildupWaterflap);
    // The swimming stroke is a cycle: this test starts buildupWaterflap, the end of the wing
    // animation leads to waterflap (T58), and its next end back to swimming (T50, T55).
    b.test(t, "Pilot", "isFlapping", true);
    b.addTo(t, {with(has.grabber, st[SwimDragging]), st[Swim]});
    // T58
    t = b.property(Waterflap);
    b.animatorTest(t, wing, true);
    b.addTo(t, {st[BuildupWaterflap]});
    // T59
    t = b.property(WaterDamage);
    b.test(t, "Stunnable", "stunned", true);
    b.addTo(t, {st[UnderWater]});
    // T60
    if (has.stunnable) {
        t = b.property(Stunned);
        b.test(t, "Stunnable", "stunned", true);
        // st[Grab], st[Skygrab] and st[Grabbed] are null by themselves when they were not made.
        // The dash state is built for every bird, so with() has to drop it when there is no
        // BirdDashMovement.
        b.addTo(t, {st[ActiveFlight], st[Nosedive], st[IdleGround], st[IdleAir], st[Skydive], st[Grab], st[Skygrab],
                    st[Grabbed], with(has.dash, st[Dash])});
    }
    if (has.grabable) {
        // T61
        t = b.property(Grabbed);
        // buildupDash is listed but its parent dash is not, so a bird can be seized while it
        // prepares a dash and not once it is under way.
        b.test(t, "Grabable", "isGrabbed", true);
        b.addTo(t, {st[ActiveFlight], st[Nosedive], st[IdleGround], st[IdleAir], st[SpringLocked], st[UnderWater],
                    st[Grab], with(has.dash, st[BuildupDash])});
        // T62
        t = b.property(Grabbed);
        b.test(t, "Stunnable", "stunned", false);
        b.test(t, "Grabable", "isGrabbed", true);
        b.addTo(t, {st[Stunned]});
        if (has.grabber) {
            // T63
            t = b.property(Grabbed);
            b.test(t, "PilotBase", "isGrabbing", false);
            b.addTo(t, {st[GrabbedGrab]});
            // T64
            t = b.property(Grabbed);
            // Back to grabbed when a target is caught, even though the pilot still grabs; T65 asks
            // for an empty grip before it starts the next try.
            b.test(t, "PilotBase", "isGrabbing", true);
            b.test(t, "Grabber", "hasTarget", true);
            b.addTo(t, {st[GrabbedGrab]});
            // T65
            t = b.event(GrabbedGrab, "grabStarted");
            b.test(t, "Grabber", "hasTarget", false);
            b.addTo(t, {st[Grabbed]});
        }
    }
    // T66
    if (has.riderGrabber) b.addTo(b.event(Biting, "bite"), {st[ActiveFlight], st[IdleAir], st[IdleGround]});

    // Reported after everything is built, one line for each lack; none of them stops the build.
    for (const std::string& what : b.missing)
        TUL_LOG_ERROR("BirdStateMachine on %s: no %s", m_node->fullName().c_str(), what.c_str());
}

void BirdStateMachine::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    AnimationStateMachine::readDef(def, false);
    isInGame = static_cast<const Def*>(def)->isInGame;
    // Stage 1 is handled by the base class alone, so reading a Def again does not rebuild the
    // states.
    if (reinit) onInitStage(nullptr, 1);
}

void BirdStateMachine::writeDef(Component::Def* def) const {
    if (!def) return;
    AnimationStateMachine::writeDef(def);
    static_cast<Def*>(def)->isInGame = isInGame;
}

Component::Def* BirdStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void BirdStateMachine::update(u32 phase) { AnimationStateMachine::update(phase); }

bool BirdStateMachine::canFly() const {
    // Before the machine has a current state the bird may fly. After that the state's own name
    // counts, not its parents': "stunned" and "burn" say no, any other name yes.
    const State* state = getCurrentState();
    if (!state) return true;
    const char* name = state->name.c_str();
    return std::strcmp(name, "stunned") != 0 && std::strcmp(name, "burn") != 0;
}

// One matching bit of the mask is enough. Without a node the answer is false.
bool BirdStateMachine::nodeHasTags(u64 tags) const { return m_node && m_node->hasAnyTag(tags); }

} // namespace TulvarGames
