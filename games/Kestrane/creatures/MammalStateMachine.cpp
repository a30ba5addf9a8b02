/*
 * Builds the graph of animation states a mammal moves through, and adds grabbing and eating to it
 * in two derived machines. Initialisation runs in stages: stage 0 clears the state pointers, stage
 * 2 creates the states and then the transitions between them, and stage 3 enters idle. Component
 * types and properties are looked up by name, and the conditions made from them are tested against
 * the mammal's pilot, movement, grabber, stun and health components. What a lookup fails to find
 * is gathered and logged once the graph is built. A derived machine runs its base's create method
 * before adding its own part, because its rows start from or lead to the base's states.
 */
#include "Kestrane/creatures/MammalStateMachine.h"

#include <algorithm>
#include <string>
#include "Kestrane/GameTags.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/StateMachine.h"
#include "core/stateMachine/Transition.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MammalStateMachine, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(GrabbingMammalStateMachine, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(EatingMammalStateMachine, UpdatePhase::FixedLogic)

namespace {

// Lookup by name spares this code the component classes' headers. An unknown type gives noId,
// which callers test before they narrow the id to u16.
u32 mammalMachineTypeId(const char* typeName) { return ComponentManager::typeIdOrNone(Symbol::find(typeName)); }

// With includeDerived false the component must be of exactly the named type. A null node, an
// unknown type and an absent component all give nullptr.
Component* mammalMachineComponent(const Node* node, const char* typeName, bool includeDerived, Symbol name = Symbol()) {
    const u32 typeId = mammalMachineTypeId(typeName);
    if (!node || typeId == ComponentType::noId) return nullptr;
    return node->findComponent(static_cast<u16>(typeId), includeDerived, name, false, false);
}

// The first node of the subtree (the node itself first, then its children
// depth first) that carries a component of exactly that type.
Component* mammalMachineFirstInTree(const Node* node, u32 typeId) {
    if (!node) return nullptr;
    if (Component* own = node->findComponent(static_cast<u16>(typeId), false, Symbol(), false, false)) return own;
    for (const Node* child : node->children())
        if (Component* found = mammalMachineFirstInTree(child, typeId)) return found;
    return nullptr;
}

// The first descendant of that name, depth first.
Node* mammalMachineDescendant(const Node* node, Symbol name) {
    // Symbol::find can hand over an empty name here, which must not be compared with the names of
    // the children.
    if (!node || name.empty()) return nullptr;
    for (Node* child : node->children()) {
        // A child is tested before its own subtree, and the starting node itself is never
        // compared.
        if (child->name() == name) return child;
        if (Node* found = mammalMachineDescendant(child, name)) return found;
    }
    return nullptr;
}

// The new row has a target but no conditions or origins yet. It belongs to the caller until
// addToStates takes it.
PropertyTransition* mammalMachineRow(AnimationState* target) { return new PropertyTransition(target); }

} // namespace

// ---- MammalStateMachine --------------------------------------------------------

void MammalStateMachine::registerProperties() {}

MammalStateMachine::~MammalStateMachine() = default;

void MammalStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    AnimationStateMachine::onInitStage(def, stage);
    if (stage == 0) {
        // The pointers must not outlive the previous life's machine. m_grabbed in particular stays
        // null unless createStates finds a Grabable, and later code relies on that null.
        m_idle = m_idle1 = m_idle2 = m_idle3 = m_move = m_walk = m_run = m_duck = m_jump = m_fall = m_land = m_swim =
            m_stunned = m_grabbed = m_dead = nullptr;
        m_grabable = PoolHandle();
        m_missing.clear();
        m_built = false;
    } else if (stage == 2) {
        // Built once per life: a second stage 2 would file a second set of
        // states and transitions.
        if (!m_machine || !m_node || m_built) return;
        m_built = true;
        // States come first: the rows store state pointers as targets, and addToStates silently
        // skips an origin that is still null.
        createStates();
        createTransitions();
        for (const std::string& what : m_missing)
            TUL_LOG_ERROR("MammalStateMachine on %s: no %s", m_node->fullName().c_str(), what.c_str());
    } else if (stage == 3) {
        resetToState(Symbol::find("idle"));
    }
}

// Returns the state the machine really holds under this name, which may not be the one allocated
// here.
AnimationState* MammalStateMachine::makeState(const char* name, AnimationState* parent) {
    auto* state = new AnimationState(name, m_node);
    m_machine->registerState(state);
    // The machine's own entry is compared with the new state to learn whether the registration
    // took effect.
    if (m_machine->getState(state->name) != state) {
        // A dynamic state of the level took the name first; the machine
        // keeps that one, and it serves as this state.
        TUL_LOG_ERROR("MammalStateMachine on %s: state %s already exists; it is used as it is",
                      m_node->fullName().c_str(), name);
        // The machine did not take this object, so it is freed here. The lookup that follows uses
        // the name parameter because the state is already gone.
        delete state;
        state = static_cast<AnimationState*>(m_machine->getState(Symbol::find(name)));
    }
    // This also applies to a state the level made first, so the hierarchy is the same in both
    // cases.
    state->parent = parent;
    return state;
}

// A parent has to be made before its children, since makeState stores the pointer it is given.
void MammalStateMachine::createStates() {
    m_idle = makeState("idle", nullptr);
    m_idle1 = makeState("idle1", m_idle);
    m_idle2 = makeState("idle2", m_idle);
    m_idle3 = makeState("idle3", m_idle);
    m_move = makeState("move", nullptr);
    m_walk = makeState("walk", m_move);
    m_run = makeState("run", m_move);
    m_duck = makeState("duck", m_move);
    m_jump = makeState("jump", m_move);
    m_fall = makeState("fall", m_move);
    m_land = makeState("land", m_move);
    m_swim = makeState("swim", nullptr);
    m_stunned = makeState("stunned", nullptr);
    const u32 grabableType = mammalMachineTypeId("Grabable");
    Component* grabable = grabableType == ComponentType::noId ? nullptr : mammalMachineFirstInTree(m_node, grabableType);
    m_grabable = grabable ? grabable->handle() : PoolHandle();
    // Without a Grabable in the subtree there is no grabbed state. Rows may still list m_grabbed
    // as an origin, because addToStates passes over null.
    if (grabable) m_grabbed = makeState("grabbed", nullptr);
    m_dead = makeState("dead", nullptr);
}

// Each name is kept once: a mammal without MammalMovement fails many conditions but gets one log
// line for it.
void MammalStateMachine::noteMissing(const std::string& what) {
    if (std::find(m_missing.begin(), m_missing.end(), what) == m_missing.end()) m_missing.push_back(what);
}

// Adds a test that the property equals the expected value. A missing component does not count as
// false: without Health, the row that waits for "alive" to be false never fires. In a row with
// requireAll cleared, the failed test drops out and the other conditions can still fire it.
void MammalStateMachine::requireProperty(PropertyTransition* transition, const char* className, const char* property,
                                         bool expected, Node* on, const char* missingName) {
    if (!on) on = m_node;
    const PropertyBase* found = PropertyManager::instance().findProperty(className, property);
    // Derived types are accepted, while the property is looked up under the name of the base
    // class.
    Component* component = mammalMachineComponent(on, className, true);
    if (found && component) {
        transition->addCondition(found, expected, component);
        return;
    }
    // Left out, the test would let the transition fire on the others; it
    // never holds instead.
    transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
    noteMissing(missingName ? missingName : className);
}

// The condition calls back into nodeHasTags on this object, so it reads the node's tags at the
// time of the test.
void MammalStateMachine::requireUnderwater(PropertyTransition* transition, bool expected) {
    transition->conditions.push_back(
        Condition1<u64>::ofMethod<MammalStateMachine, &MammalStateMachine::nodeHasTags>(this, GameTag::underwater,
                                                                                        expected));
}

// One transition is shared by all its origins. Add its conditions before this call, as it may be
// deleted here.
void MammalStateMachine::addToStates(Transition* transition, std::initializer_list<AnimationState*> origins) {
    for (AnimationState* origin : origins)
        if (origin) origin->addTransition(transition);
    // A count of zero means no origin took the transition, for example because each was null, so
    // nobody else would free it.
    if (transition->refCount == 0) delete transition;
}

// Exact type, unlike requireProperty: T23 adds no "hasTarget" test for a component merely derived
// from Grabber.
Component* MammalStateMachine::exactGrabber() const { return mammalMachineComponent(m_node, "Grabber", false); }

Component* MammalStateMachine::grabberTrigger() const {
    // An empty name would match a trigger of any name.
    const Symbol name = Symbol::find("grabberTrigger");
    return name.empty() ? nullptr : mammalMachineComponent(m_node, "Trigger", true, name);
}

// Each block makes a row for its target state, adds the conditions and hands it to the origins. A
// row needs all its conditions unless requireAll is cleared.
void MammalStateMachine::createTransitions() {
    const bool picker = mammalMachineComponent(m_node, "PickIdleAnimationBehaviour", false) != nullptr;
    Component* grabable = Actions::liveComponent<Component>(m_grabable);
    const char* pilot = "PilotGround";
    const char* legs = "MammalMovement";
    PropertyTransition* t = nullptr;

    // T1
    t = mammalMachineRow(m_idle);
    requireProperty(t, pilot, "isMoving", false);
    requireProperty(t, legs, "isBraking", false);
    addToStates(t, {m_run, m_walk});
    // T2
    t = mammalMachineRow(m_idle);
    requireUnderwater(t, false);
    addToStates(t, {m_swim});
    // T3 and T4: either sensor on ground.
    for (AnimationState* origin : {m_swim, m_land}) {
        t = mammalMachineRow(m_idle);
        t->requireAll = false;
        requireProperty(t, legs, "nearGroundFront", true);
        requireProperty(t, legs, "nearGroundRear", true);
        addToStates(t, {origin});
    }
    // T5
    t = mammalMachineRow(m_idle);
    requireProperty(t, legs, "isBraking", false);
    addToStates(t, {m_duck});
    // T6
    t = mammalMachineRow(m_idle);
    requireProperty(t, "Stunnable", "stunned", false);
    addToStates(t, {m_stunned});
    if (picker) {
        // T7
        addToStates(new EventTransition(m_idle, m_node, "idleChanged"), {m_idle1, m_idle2, m_idle3});
        // T8 to T10
        const char* picks[] = {"picked1", "picked2", "picked3"};
        // The arrays run in parallel: "picked2" leads from idle to idle2. T7 brings a variant back
        // to idle, from where the next pick can start.
        AnimationState* idles[] = {m_idle1, m_idle2, m_idle3};
        for (int i = 0; i < 3; ++i) {
            t = mammalMachineRow(idles[i]);
            requireProperty(t, "PickIdleAnimationBehaviour", picks[i], true);
            addToStates(t, {m_idle});
        }
    }
    // T11
    t = mammalMachineRow(m_run);
    // T11 and T12 differ in "isWalking" alone, so they cannot both hold. Moving, walking and not
    // jumping fails here and passes T12.
    requireProperty(t, pilot, "isMoving", true);
    requireProperty(t, pilot, "isWalking", false);
    requireProperty(t, pilot, "isJumping", false);
    addToStates(t, {m_idle, m_duck, m_walk});
    // T12
    t = mammalMachineRow(m_walk);
    requireProperty(t, pilot, "isMoving", true);
    requireProperty(t, pilot, "isWalking", true);
    requireProperty(t, pilot, "isJumping", false);
    addToStates(t, {m_idle, m_duck, m_run});
    // T13
    t = mammalMachineRow(m_duck);
    requireProperty(t, legs, "isBraking", true);
    addToStates(t, {m_run, m_walk});
    // T14
    t = mammalMachineRow(m_jump);
    requireProperty(t, pilot, "isJumping", true);
    requireProperty(t, legs, "nearGround", true);
    requireProperty(t, legs, "needsToJump", true);
    addToStates(t, {m_run, m_walk, m_idle});
    // T15: the jump lasts as long as the neck's track.
    t = mammalMachineRow(m_fall);
    // The missing neck needs its own branch: requireProperty would take a null node to mean m_node
    // and test the wrong animator.
    if (Node* neck = mammalMachineDescendant(m_node, Symbol::find("neck")))
        requireProperty(t, "NodeAnimator", "animationFinished", true, neck, "NodeAnimator on neck");
    else {
        t->conditions.push_back(new Condition0(nullptr, nullptr, true));
        noteMissing("neck node");
    }
    addToStates(t, {m_jump});
    // T16
    t = mammalMachineRow(m_fall);
    // Both sensors must be off the ground. With rear false and front true a walking mammal stays
    // up, whereas T18 lets a ducking one fall on the rear reading alone.
    requireProperty(t, legs, "nearGroundRear", false);
    requireProperty(t, legs, "nearGroundFront", false);
    addToStates(t, {m_idle, m_walk, m_run});
    // T17
    t = mammalMachineRow(m_fall);
    requireProperty(t, legs, "nearGroundRear", false);
    requireProperty(t, legs, "nearGroundFront", false);
    // This keeps T17 and T19 from undoing each other: with both sensors false and "groundAhead"
    // true, T19 goes to land and this row holds still.
    requireProperty(t, legs, "groundAhead", false);
    addToStates(t, {m_land});
    // T18
    t = mammalMachineRow(m_fall);
    requireProperty(t, legs, "nearGroundRear", false);
    addToStates(t, {m_duck});
    // T19
    t = mammalMachineRow(m_land);
    requireProperty(t, legs, "groundAhead", true);
    addToStates(t, {m_fall});
    // T20
    t = mammalMachineRow(m_land);
    // One sensor is enough. If the rear one touches, the mammal goes from fall to land, and T4
    // then takes it to idle on the same reading.
    t->requireAll = false;
    requireProperty(t, legs, "nearGroundFront", true);
    requireProperty(t, legs, "nearGroundRear", true);
    addToStates(t, {m_fall});
    // T21
    t = mammalMachineRow(m_swim);
    // Swimming needs water and no footing. It ends through T2 once the tag is gone, or through T3
    // when either sensor finds ground.
    requireUnderwater(t, true);
    requireProperty(t, legs, "nearGroundFront", false);
    requireProperty(t, legs, "nearGroundRear", false);
    addToStates(t, {m_run, m_walk, m_duck, m_fall, m_land});
    // T22
    t = mammalMachineRow(m_stunned);
    requireProperty(t, "Stunnable", "stunned", true);
    addToStates(t, {m_idle, m_move});
    if (grabable) {
        // T23: a grabbing mammal that holds something is not taken.
        t = mammalMachineRow(m_grabbed);
        // The Grabable may sit on a descendant, so its own node is passed instead of the default
        // m_node.
        requireProperty(t, "Grabable", "isGrabbed", true, grabable->getNode());
        if (exactGrabber()) requireProperty(t, "Grabber", "hasTarget", false);
        addToStates(t, {m_move, m_idle});
        // T24
        t = mammalMachineRow(m_fall);
        // A released mammal goes to fall, and the ground readings decide from there.
        requireProperty(t, "Grabable", "isGrabbed", false, grabable->getNode());
        addToStates(t, {m_grabbed});
    }
    // T25
    t = mammalMachineRow(m_dead);
    // Death is reached from stunned alone, and no row here leads out of dead.
    requireProperty(t, "Health", "alive", false);
    addToStates(t, {m_stunned});
}

// The check takes the component, not the def, so it has to follow the base's read.
void MammalStateMachine::readDef(const Component::Def* def, bool reinit) {
    AnimationStateMachine::readDef(def, reinit);
    CreatureValues::refuseNonFinite(this);
}

void MammalStateMachine::writeDef(Component::Def* def) const { AnimationStateMachine::writeDef(def); }

// The caller receives a new Def filled with the current values.
Component::Def* MammalStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared Def, made on the first call and kept. It holds the Def's initial values, not those of
// this component.
const Component::Def* MammalStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void MammalStateMachine::update(u32 phase) { AnimationStateMachine::update(phase); }

// One matching tag out of the mask is enough. Without a node the answer is false.
bool MammalStateMachine::nodeHasTags(u64 tags) const { return m_node && m_node->hasAnyTag(tags); }

// ---- GrabbingMammalStateMachine ------------------------------------------------

void GrabbingMammalStateMachine::registerProperties() {}

GrabbingMammalStateMachine::~GrabbingMammalStateMachine() = default;

void GrabbingMammalStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) m_grab = nullptr;
    MammalStateMachine::onInitStage(def, stage);
}

void GrabbingMammalStateMachine::createStates() {
    MammalStateMachine::createStates();
    m_grab = makeState("grab", nullptr);
}

void GrabbingMammalStateMachine::createTransitions() {
    MammalStateMachine::createTransitions();
    // Without a trigger both rows leave out the intruder test, and nothing is logged for it. G1
    // then rests on "isGrabbing" and "hasTarget".
    Component* trigger = grabberTrigger();
    // G1: a grab is asked for, something is within reach and nothing held.
    PropertyTransition* t = mammalMachineRow(m_grab);
    requireProperty(t, "PilotBase", "isGrabbing", true);
    if (trigger) t->addCondition(PropertyManager::instance().findProperty("Trigger", "hasIntruders"), true, trigger);
    requireProperty(t, "Grabber", "hasTarget", false);
    addToStates(t, {m_idle, m_move, m_grabbed});
    // G2: any of these ends the grab.
    t = mammalMachineRow(m_idle);
    // These conditions are the opposites of G1's, joined by "or", so with the components present
    // just one of the two rows holds. Once "hasTarget" turns true, G1 fails and the grab returns
    // to idle.
    t->requireAll = false;
    requireProperty(t, "PilotBase", "isGrabbing", false);
    requireProperty(t, "Grabber", "hasTarget", true);
    if (trigger) t->addCondition(PropertyManager::instance().findProperty("Trigger", "hasIntruders"), false, trigger);
    addToStates(t, {m_grab});
}

Component::Def* GrabbingMammalStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* GrabbingMammalStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- EatingMammalStateMachine --------------------------------------------------

void EatingMammalStateMachine::registerProperties() {}

EatingMammalStateMachine::~EatingMammalStateMachine() = default;

void EatingMammalStateMachine::onInitStage(const Component::Def* def, u32 stage) {
    if (stage == 0) m_eating = nullptr;
    GrabbingMammalStateMachine::onInitStage(def, stage);
}

void EatingMammalStateMachine::createStates() {
    GrabbingMammalStateMachine::createStates();
    m_eating = makeState("eating", nullptr);
}

// A successful grab passes through idle: G2 leaves grab when "hasTarget" turns true, E2 then leads
// from idle to eating, and E1 returns to idle when the target is gone.
void EatingMammalStateMachine::createTransitions() {
    GrabbingMammalStateMachine::createTransitions();
    // E1
    PropertyTransition* t = mammalMachineRow(m_idle);
    requireProperty(t, "Grabber", "hasTarget", false);
    addToStates(t, {m_eating});
    // E2
    t = mammalMachineRow(m_eating);
    requireProperty(t, "Grabber", "hasTarget", true);
    addToStates(t, {m_move, m_idle});
}

Component::Def* EatingMammalStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* EatingMammalStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
