/*
 * Drives the look of a bird: its bending neck and legs, its wings, contrails and effects. Stage 2
 * joins the node's events and binds siblings, parts and tasks; stage 4 gathers wings and
 * contrails. update bends parts in the fixed phase and handles mirroring, flap timing, wing sync,
 * contrail and fire in the frame phase. A flap is a conversation: the "enter" events set speeds
 * and delays here, and testFlapPhase answers with "Finished" events once the marker animation
 * stops. Components are held by handle and resolved at each use, so a part that is gone is
 * skipped.
 */
#include "Kestrane/bird/BirdAnimator.h"
#include "core/actions/ActionTargets.h"
#include "utils/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/animation/AnimationController.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/PropertyAnimator.h"
#include "components/animation/SpriteAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/logic/Capacitor.h"
#include "components/particlesystems/ParticleRenderers.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/RenderBase2D.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "resources/AnimationManager.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdAnimator, UpdatePhase::FixedMotion | UpdatePhase::FrameAnimation)

namespace {

// The opacity of a contrail at its strongest, shared by the wings and the body.
constexpr f32 contrailAlpha = 0.3f;
// The animations are authored at this rate.
constexpr f32 authoredFramesPerSecond = 30.0f;

// The order must match the Part values, because bindParts uses the same index for the name, the
// animator and the joint.
const char* const partNames[BirdAnimator::PartCount] = {"head", "neck", "legBack", "legFront", "footBack", "footFront"};

// The first descendant of that name, depth first (a child's own subtree
// before its next sibling).
Node* findDepthFirst(const Node* node, Symbol name) {
    // Symbol::find gives an empty symbol for a name nobody made; searching for it could match an
    // unnamed child.
    if (!node || name.empty()) return nullptr;
    for (Node* child : node->children()) {
        if (child->name() == name) return child;
        if (Node* found = findDepthFirst(child, name)) return found;
    }
    return nullptr;
}
Node* descendantNamed(const Node* node, const char* name) { return findDepthFirst(node, Symbol::find(name)); }
// A null node passes through as null, so lookups can be nested without a test at each level.
Node* childNamed(const Node* node, const char* name) {
    const Symbol symbol = Symbol::find(name);
    return node && !symbol.empty() ? node->findChild(symbol, false) : nullptr;
}

template <class C> bool birdAnimatorRegistered() { return C::s_componentType.id != ComponentType::noId; }
// Narrows the id to 16 bits, so callers test birdAnimatorRegistered first and never pass on noId.
template <class C> u16 idOf() { return static_cast<u16>(C::s_componentType.id); }

PoolHandle birdAnimatorHandleOf(const Component* component) { return component ? component->handle() : PoolHandle(); }

// The node's components of the class (exactly, or derived ones too), the
// node's own first, then its descendants'.
template <class C> void birdAnimatorComponentsOf(const Node* node, std::vector<Component*>& out, bool derived, bool recursive) {
    // Results of several calls gather in the same vector: collectWings relies on that, and
    // bindParts clears the vector between two searches.
    if (node && birdAnimatorRegistered<C>()) node->getComponents(out, idOf<C>(), derived, recursive, true);
}

// A negative scale on either axis counts, so a bird mirrored along x or along y is treated alike.
bool mirroredByScale(const Node* node) { return node && (node->scale().x < 0.0f || node->scale().y < 0.0f); }

f32 birdAnimatorLengthOf(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Zero gives 0 and not a side, which bendInFlight then treats as neither positive nor negative.
f32 birdAnimatorSignOf(f32 x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }

// The length in frames of one flap phase's animation: the frame of its
// last keyframe; 0 for a name nobody made, a missing animation or one
// without keyframes.
u32 phaseFrames(const std::string& name) {
    const FixedSymbol symbol = FixedSymbol::find(name.c_str());
    if (symbol.empty()) return 0;
    const Animation* animation = AnimationManager::instance().find(symbol);
    if (!animation || animation->keyframes.empty()) return 0;
    // The length comes from the last index, not from the number of keyframes: keyframes at 0, 4
    // and 10 make 10 frames.
    const i32 last = animation->keyframes.back().index;
    return last > 0 ? static_cast<u32>(last) : 0u;
}

} // namespace

void BirdAnimator::registerProperties() {
    using M = BirdAnimator;
    const PropertyRegistrar<Def> defs{"BirdAnimator::Def"};
    defs.field<f32>(ValueType::F32, "successfulFlapDelayFactor", "min=0 step=0.1", &Def::successfulFlapDelayFactor,
                    2.5f);
    defs.field<f32>(ValueType::F32, "nosediveFactor", "min=0 step=0.1", &Def::nosediveFactor, 0.35f);
    defs.field<f32>(ValueType::F32, "flyBendFactor", "min=0 step=0.1", &Def::flyBendFactor, 2.0f);
    defs.field<f32>(ValueType::F32, "flipThreshold", "min=0 step=0.1", &Def::flipThreshold, 0.5f);
    defs.field<bool>(ValueType::Bool, "spriteBased", "", &Def::spriteBased, true);
    defs.field<bool>(ValueType::Bool, "syncWingsToPhysics", "", &Def::syncWingsToPhysics, false, false);
    defs.field<bool>(ValueType::Bool, "resetSyncWingsOnStateChange", "", &Def::resetSyncWingsOnStateChange, true,
                     false);
    defs.field<bool>(ValueType::Bool, "alwaysShowBodyContrail", "", &Def::alwaysShowBodyContrail, false);

    const PropertyRegistrar<M> own{"BirdAnimator"};
    own.field<f32>(ValueType::F32, "successfulFlapDelayFactor", "min=0 step=0.1 ", &M::successfulFlapDelayFactor,
                   2.5f);
    own.field<f32>(ValueType::F32, "nosediveFactor", "min=0 step=0.1 ", &M::nosediveFactor, 0.35f);
    own.field<f32>(ValueType::F32, "flyBendFactor", "min=0 step=0.1 ", &M::flyBendFactor, 2.0f);
    own.field<f32>(ValueType::F32, "flipThreshold", "min=0 step=0.1 ", &M::flipThreshold, 0.5f);
    own.field<bool>(ValueType::Bool, "spriteBased", "", &M::spriteBased, true);
    // Written through a setter because a change can also replay wing tracks; the body contrail
    // below has one because it changes the particle colour at once.
    own.rw<bool, &M::syncWingsToPhysics, &M::delaySyncWingsToPhysics>(ValueType::Bool, "syncWingsToPhysics", "",
                                                                      false, false);
    own.field<bool>(ValueType::Bool, "resetSyncWingsOnStateChange", "", &M::resetSyncWingsOnStateChange, true, false);
    own.rw<bool, &M::alwaysShowBodyContrail, &M::setAlwaysShowBodyContrail>(ValueType::Bool, "alwaysShowBodyContrail",
                                                                             "", false);
    PropertyManager& properties = PropertyManager::instance();
    properties.registerProperty(new WoProperty<M, bool, &M::show>(ValueType::Bool, "BirdAnimator", "show", "", true));
    properties.registerProperty(
        new WoProperty<M, bool, &M::showAllEffects>(ValueType::Bool, "BirdAnimator", "showAllEffects", "", true));
    properties.registerProperty(new CallbackProperty<M, &M::iceify>("BirdAnimator", "iceify", ""));
    properties.registerProperty(new CallbackProperty<M, &M::goldify>("BirdAnimator", "goldify", ""));
    own.ro<bool, &M::isBurning>(ValueType::Bool, "isBurning", " readonly=true ");
}

// ---- Lifecycle ------------------------------------------------------------------

void BirdAnimator::onInitStage(const Component::Def* def, u32 stage) {
    // Stage 0 empties what an earlier use of the slot left, stage 2 binds what sits on the node
    // and its parts, and stage 4 gathers wings and contrails.
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Each handle is emptied, so that nothing resolves to a component of the slot's former
        // owner before the later stages bind again.
        for (PoolHandle& h : m_partAnimators) h = PoolHandle();
        for (PoolHandle& h : m_partJoints) h = PoolHandle();
        for (auto& list : m_wingAnimators) list.clear();
        m_blurAnimators.clear();
        m_ragdollAnimators[0] = m_ragdollAnimators[1] = PoolHandle();
        m_wingContrails[0] = m_wingContrails[1] = m_bodyContrail = PoolHandle();
        m_lengthMarker = m_fireNode = PoolHandle();
        m_stateMachine = m_pilot = m_flight = m_body = m_controller = m_capacitor = PoolHandle();
        // A slot used again: its old tasks went with the old component.
        m_flapFinishedTask = m_contrailTask = m_syncTask = PoolHandle();
        m_doTheFlapFrames = m_flapFrames = 0;
        m_animationSpeed = m_flapDelay = 0.0f;
        m_shown = true;
        m_alwaysShowBodyContrail = m_isBurning = false;
        m_spritePrefix.clear();
    } else if (stage == 2) {
        if (!m_node) return;
        // The order matters from here on: measureFlap reads the controller bound by bindSiblings
        // and the length marker bound by bindParts.
        connectEvents();
        bindSiblings();
        TaskManager& tasks = TaskManager::instance();
        // The three tasks are made only when no valid one is held, so another pass through stage 2
        // adds no duplicates.
        if (!tasks.isValid(m_flapFinishedTask))
            m_flapFinishedTask =
                (new Task1<void, BirdAnimator, void*>(this, &BirdAnimator::sendFlapFinished, nullptr))->handle();
        if (!tasks.isValid(m_contrailTask))
            m_contrailTask =
                (new Task1<void, BirdAnimator, f32>(this, &BirdAnimator::setWingContrailAlpha, contrailAlpha))
                    ->handle();
        if (!tasks.isValid(m_syncTask))
            m_syncTask = (new Task1<void, BirdAnimator, bool>(this, &BirdAnimator::setSyncWingsToPhysics, true))
                             ->handle();
        bindParts();
        measureFlap();
        // A null name addresses the whole "dynamicEffects" node, so a bird starts with all its
        // effects switched off.
        setDynamicEffectActive(nullptr, false, true, true);
    } else if (stage == 4) {
        if (!m_node) return;
        // Wings and contrails come after stage 2, which clears neither; both functions reset what
        // they fill, so they can run again.
        collectWings();
        bindContrails();
    }
}

void BirdAnimator::connectEvents() {
    EventManager& events = EventManager::instance();
    using M = BirdAnimator;
    // Each flap phase has its "enter" event here; the matching "Finished" events go the other way,
    // from testFlapPhase and sendFlapFinished.
    joinOnce<M, &M::onEnterBuildupFlap>(this, events.getNodeEvent(m_node, "enterBuildupFlap"));
    joinOnce<M, &M::onEnterDoTheFlap>(this, events.getNodeEvent(m_node, "enterDoTheFlap"));
    joinOnce<M, &M::onExitDoTheFlap>(this, events.getNodeEvent(m_node, "exitDoTheFlap"));
    joinOnce<M, &M::onEnterFinishFlap>(this, events.getNodeEvent(m_node, "enterFinishFlap"));
    joinOnce<M, &M::onFlapStarted>(this, events.getNodeEvent(m_node, "flapStarted"));
    joinOnce<M, &M::onHideContrail>(this, events.getNodeEvent(m_node, "hideContrail"));
    joinOnce<M, &M::onShowContrail>(this, events.getNodeEvent(m_node, "showContrail"));
    joinOnce<M, &M::onEnterDead>(this, events.getNodeEvent(m_node, "enterDead"));
    joinOnce<M, &M::onExitIdleGround>(this, events.getNodeEvent(m_node, "exitIdleGround"));
    joinOnce<M, &M::onStartBurning>(this, events.getNodeEvent(m_node, "startBurning"));
    joinOnce<M, &M::onExitBurn>(this, events.getNodeEvent(m_node, "exitBurn"));
    joinOnce<M, &M::onStateChanged>(this, events.getNodeEvent(m_node, "stateChanged"));
}

void BirdAnimator::bindSiblings() {
    m_flight = siblingHandle<BirdFlyingMovement>(m_node);
    m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
    m_pilot = siblingHandle<Pilot>(m_node);
    m_body = siblingHandle<Box2dBody>(m_node);
    m_controller = siblingHandle<AnimationController>(m_node);
    m_capacitor = siblingHandle<Capacitor>(m_node);
    // If any of the three nested nodes is missing, the handle stays empty and updateFire leaves
    // the fire alone.
    Node* fire = childNamed(childNamed(childNamed(m_node, "dynamicEffects"), "fireEffect"), "fire");
    m_fireNode = fire ? fire->handle() : PoolHandle();
}

void BirdAnimator::bindParts() {
    for (u32 part = 0; part < PartCount; ++part) {
        // Emptied before the search, so a part that no longer exists does not keep its former
        // animator or joint.
        m_partAnimators[part] = m_partJoints[part] = PoolHandle();
        const Node* node = descendantNamed(m_node, partNames[part]);
        if (!node) continue;
        std::vector<Component*> found;
        if (part == Head) {
            // The head turns its own body: its physics animator, the last one.
            birdAnimatorComponentsOf<PhysicsAnimator>(node, found, false, false);
            // PhysicsAnimator is matched exactly here, while the other parts below accept any kind
            // of NodeAnimator.
            if (!found.empty()) m_partAnimators[part] = birdAnimatorHandleOf(found.back());
        } else if (birdAnimatorRegistered<NodeAnimator>()) {
            m_partAnimators[part] = birdAnimatorHandleOf(node->findComponent(idOf<NodeAnimator>(), true, Symbol(), false, false));
        }
        found.clear();
        birdAnimatorComponentsOf<Box2dRevoluteJoint>(node, found, true, false);
        // A part may carry several hinges. One named "animation" is taken wherever it stands in
        // the list; without it the last one found serves.
        const Symbol animation = Symbol::find("animation");
        Component* joint = found.empty() ? nullptr : found.back();
        for (Component* candidate : found)
            if (!animation.empty() && candidate->name() == animation) {
                joint = candidate;
                break;
            }
        m_partJoints[part] = birdAnimatorHandleOf(joint);
    }
    // The marker is optional: without one, marker() and measureFlap both turn to the front wing.
    m_lengthMarker = PoolHandle();
    const Symbol markerName = Symbol::find("animationLengthMarker");
    if (!markerName.empty() && birdAnimatorRegistered<PropertyAnimator>())
        m_lengthMarker =
            birdAnimatorHandleOf(m_node->findComponent(idOf<PropertyAnimator>(), false, markerName, false, false));
}

void BirdAnimator::measureFlap() {
    const AnimationController* animationController = controller();
    // Built whole: a long bundle name must find its own animations.
    std::string base = animationController ? animationController->bundleName().c_str() : "";
    // Together with the suffixes below this makes names such as
    // "<bundle>.wingFront.any.doTheFlap.Sprite"; the part chosen here has to be the one marker()
    // times, or lengths and playback would differ.
    base += Actions::liveComponent<PropertyAnimator>(m_lengthMarker) ? ".animationLengthMarker" : ".wingFront";
    const std::string kind = spriteBased ? "Sprite" : "Property";
    const u32 buildup = phaseFrames(base + ".any.buildupFlap." + kind);
    const u32 stroke = phaseFrames(base + ".any.doTheFlap." + kind);
    const u32 finish = phaseFrames(base + ".any.finishFlap." + kind);
    m_doTheFlapFrames = stroke;
    // With phases of 4, 6 and 5 frames the stroke is 6 and the whole flap 15; the examples further
    // down use these numbers. A missing phase adds 0.
    m_flapFrames = buildup + stroke + finish;
}

void BirdAnimator::collectWings() {
    // Takes four animator classes, each matched exactly, from the node and its whole subtree. They
    // are stored class by class, so a wing's first entry is a PropertyAnimator if it has one.
    const auto collect = [](const Node* node, std::vector<PoolHandle>& into) {
        if (!node) return;
        std::vector<Component*> found;
        birdAnimatorComponentsOf<PropertyAnimator>(node, found, false, true);
        birdAnimatorComponentsOf<TransformationAnimator>(node, found, false, true);
        birdAnimatorComponentsOf<PhysicsAnimator>(node, found, false, true);
        birdAnimatorComponentsOf<SpriteAnimator>(node, found, false, true);
        for (Component* c : found) into.push_back(c->handle());
    };
    // The lists are appended to, so without clearing them a second stage 4 would enter each
    // animator twice.
    for (auto& list : m_wingAnimators) list.clear();
    m_blurAnimators.clear();
    collect(descendantNamed(m_node, "wingBack"), m_wingAnimators[Back]);
    collect(descendantNamed(m_node, "wingFront"), m_wingAnimators[Front]);
    collect(descendantNamed(m_node, "wingBackBlur"), m_blurAnimators);
    collect(descendantNamed(m_node, "wingFrontBlur"), m_blurAnimators);
    const char* ragdolls[2] = {"wingBackRagdoll", "wingFrontRagdoll"};
    for (u32 side = 0; side < 2; ++side) {
        // The ragdoll wings are looked up directly under the bird's node, unlike the drawn wings,
        // which may sit deeper.
        const Node* ragdoll = childNamed(m_node, ragdolls[side]);
        m_ragdollAnimators[side] = ragdoll ? siblingHandle<PhysicsAnimator>(ragdoll) : PoolHandle();
    }
}

void BirdAnimator::bindContrails() {
    // A slot number past the table (a level's typo) reads no slot: white.
    color4f colour(1.0f, 1.0f, 1.0f, 1.0f);
    // The contrail takes the colour of the player slot; a bird without a PlayableCharacter keeps
    // white.
    if (const PlayableCharacter* character = m_node->getComponent<PlayableCharacter>())
        if (character->characterID < playerSlotCount) {
            const V4f& c = playerSlots[character->characterID].colour;
            colour = color4f(c.x, c.y, c.z, c.w);
        }
    const char* wings[2] = {"wingBack", "wingFront"};
    for (u32 side = 0; side < 2; ++side) {
        const Node* contrail = childNamed(descendantNamed(m_node, wings[side]), "contrail");
        m_wingContrails[side] = contrail ? siblingHandle<ParticleSystem>(contrail) : PoolHandle();
    }
    const Node* body = childNamed(m_node, "bodyContrail");
    m_bodyContrail = body ? siblingHandle<ParticleSystem>(body) : PoolHandle();
    for (PoolHandle h : {m_wingContrails[0], m_wingContrails[1], m_bodyContrail})
        if (ParticleSystem* system = Actions::liveComponent<ParticleSystem>(h)) system->color = colour;
    // The opacity is set after the colour, since the colour assignment above also overwrote the
    // alpha with that of the slot.
    if (ParticleSystem* system = bodyContrail()) system->color.a = m_alwaysShowBodyContrail ? contrailAlpha : 0.0f;
    setWingContrailAlpha(0.0f);
}

void BirdAnimator::release() {
    // The tasks hold a pointer to this component, so they are destroyed before the base releases
    // it.
    TaskManager& tasks = TaskManager::instance();
    for (PoolHandle* task : {&m_flapFinishedTask, &m_contrailTask, &m_syncTask}) {
        tasks.cancel(*task, true);
        *task = PoolHandle();
    }
    Component::release();
}

void BirdAnimator::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    successfulFlapDelayFactor = d.successfulFlapDelayFactor;
    nosediveFactor = d.nosediveFactor;
    flyBendFactor = d.flyBendFactor;
    flipThreshold = d.flipThreshold;
    spriteBased = d.spriteBased;
    // Uses the setter, as this flag and the contrail flag below have effects beyond the stored
    // value.
    delaySyncWingsToPhysics(d.syncWingsToPhysics);
    resetSyncWingsOnStateChange = d.resetSyncWingsOnStateChange;
    setAlwaysShowBodyContrail(d.alwaysShowBodyContrail);
    // Stage 1 has no branch of its own in onInitStage, so bindings, tasks and the measured flap
    // lengths stay as they are.
    if (reinit) onInitStage(nullptr, 1);
}

void BirdAnimator::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.successfulFlapDelayFactor = successfulFlapDelayFactor;
    d.nosediveFactor = nosediveFactor;
    d.flyBendFactor = flyBendFactor;
    d.flipThreshold = flipThreshold;
    d.spriteBased = spriteBased;
    // Reads the stored flag itself, so a Def written while the flag is on or off carries the
    // present state.
    d.syncWingsToPhysics = m_syncWingsToPhysics;
    d.resetSyncWingsOnStateChange = resetSyncWingsOnStateChange;
    d.alwaysShowBodyContrail = m_alwaysShowBodyContrail;
}

Component::Def* BirdAnimator::createDef() const {
    // A new Def on the heap, filled from the current values and handed to the caller.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdAnimator::defaultDef() const {
    // Made at the first call and kept from then on; later calls return the same object, so it is
    // handed out as const.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Siblings and parts -------------------------------------------------------------

BirdStateMachine* BirdAnimator::stateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_stateMachine); }
// Like its neighbours, returns null once the component is gone, so callers test the result each
// time and keep no pointer between updates.
Pilot* BirdAnimator::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
BirdFlyingMovement* BirdAnimator::flight() const { return Actions::liveComponent<BirdFlyingMovement>(m_flight); }
Box2dBody* BirdAnimator::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
AnimationController* BirdAnimator::controller() const { return Actions::liveComponent<AnimationController>(m_controller); }
Capacitor* BirdAnimator::capacitor() const { return Actions::liveComponent<Capacitor>(m_capacitor); }

// Leaves out animators that have died since collectWings and keeps the order of the rest. The list
// may be empty.
std::vector<NodeAnimator*> BirdAnimator::wingAnimators(Side side) const {
    std::vector<NodeAnimator*> out;
    for (PoolHandle h : m_wingAnimators[side])
        if (NodeAnimator* a = Actions::liveComponent<NodeAnimator>(h)) out.push_back(a);
    return out;
}

std::vector<NodeAnimator*> BirdAnimator::blurAnimators() const {
    std::vector<NodeAnimator*> out;
    for (PoolHandle h : m_blurAnimators)
        if (NodeAnimator* a = Actions::liveComponent<NodeAnimator>(h)) out.push_back(a);
    return out;
}

PhysicsAnimator* BirdAnimator::ragdollAnimator(Side side) const { return Actions::liveComponent<PhysicsAnimator>(m_ragdollAnimators[side]); }
NodeAnimator* BirdAnimator::partAnimator(Part part) const { return Actions::liveComponent<NodeAnimator>(m_partAnimators[part]); }
Box2dRevoluteJoint* BirdAnimator::partJoint(Part part) const { return Actions::liveComponent<Box2dRevoluteJoint>(m_partJoints[part]); }
ParticleSystem* BirdAnimator::wingContrail(Side side) const { return Actions::liveComponent<ParticleSystem>(m_wingContrails[side]); }
ParticleSystem* BirdAnimator::bodyContrail() const { return Actions::liveComponent<ParticleSystem>(m_bodyContrail); }

NodeAnimator* BirdAnimator::marker() const {
    // The dedicated marker wins; otherwise the first live animator of the front wing times the
    // flap phases.
    if (NodeAnimator* m = Actions::liveComponent<PropertyAnimator>(m_lengthMarker)) return m;
    for (PoolHandle h : m_wingAnimators[Front])
        if (NodeAnimator* a = Actions::liveComponent<NodeAnimator>(h)) return a;
    return nullptr;
}

bool BirdAnimator::inState(const char* name) const {
    const BirdStateMachine* machine = stateMachine();
    // A state nobody named exists in no machine: its rule never applies.
    const Symbol symbol = Symbol::find(name);
    return machine && !symbol.empty() && machine->isInState(symbol);
}

bool BirdAnimator::currentIs(const char* name) const {
    const BirdStateMachine* machine = stateMachine();
    // Compares the text of the current state's name, so unlike inState it needs no symbol lookup;
    // without a state machine the answer is false.
    return machine && std::strcmp(machine->currentStateName().c_str(), name) == 0;
}

// ---- Updates ---------------------------------------------------------------------

void BirdAnimator::update(u32 phase) {
    if (!m_node) return;
    // Bending belongs to the fixed step; a bird that is in none of these states keeps the targets
    // its parts were last given.
    if (phase == UpdatePhase::FixedMotion) {
        if (inState("activeFlight") || inState("grab"))
            bendInFlight();
        else if (inState("nosedive") || inState("skydive"))
            bendInDive();
        return;
    }
    if (phase != UpdatePhase::FrameAnimation) return;
    if (inState("activeFlight") || inState("underWater") || inState("grab")) {
        const Pilot* p = pilot();
        // A bird whose pilot is disabled is not turned round, but its flap phases are still timed.
        if (p && p->enabled()) mirror();
        testFlapPhase();
    }
    syncWings();
    // With the flag set the opacity was fixed by the setter, and the update would overwrite it.
    if (!m_alwaysShowBodyContrail) updateBodyContrail();
    updateFire();
}

// Takes a part over from its animation, or hands it back when bend is false. The release happens
// only for a part that is held, since otherwise its track would start again at every step.
void BirdAnimator::bendPart(NodeAnimator* animator, Box2dRevoluteJoint* joint, bool bend, bool positive, f32 amount) {
    if (!animator) return;
    if (bend) {
        if (!joint) return;
        // The joint limit on the chosen side gives both size and sign. An upper limit of 0.5, an
        // amount of 0.4 and a flyBendFactor of 2 set a target of 0.4.
        const f32 limit = positive ? joint->upperLimit() : joint->lowerLimit();
        if (Animation::Keyframe* held = animator->setRemoteControlled(true, false))
            held->setTargetValue(limit * amount * flyBendFactor);
    } else if (animator->isRemoteControlled()) {
        // Handing back replays the animator's track.
        animator->setRemoteControlled(false, false);
    }
}

// Sets an absolute target and never releases the part; that is left to bendPart when the bird
// flies without bending.
void BirdAnimator::holdPart(NodeAnimator* animator, f32 target) {
    if (!animator) return;
    if (Animation::Keyframe* held = animator->setRemoteControlled(true, false)) held->setTargetValue(target);
}

void BirdAnimator::bendInFlight() {
    const Pilot* p = pilot();
    const V2f direction = p ? p->direction() : V2f(0.0f, 0.0f);
    const f32 length = birdAnimatorLengthOf(direction);
    bool bend = false;
    f32 side = 1.0f, amount = 0.0f;
    // A missing or disabled pilot, or a direction too short to normalise, leaves bend false, so
    // every part is handed back to its animation.
    if (p && p->enabled() && length > 1.1920929e-7f) {
        const f32 a = signedAngle(V2f(direction.x / length, direction.y / length));
        // The bend follows the angle between where the bird points and where it is steered, not
        // the steering itself: once it points the right way the parts straighten.
        const f32 d = angleDifference(m_node->rotation(), a);
        side = birdAnimatorSignOf(d);
        // Mirroring reverses the sense of the joint angles, so the side is swapped to keep the
        // bend towards the steering direction.
        if (mirroredByScale(m_node)) side = -side;
        // One radian is already a full bend: a difference of 0.4 gives 0.4, while 2 gives 1.
        amount = std::min(std::fabs(d), 1.0f);
        bend = true;
    }
    // While something is being grabbed the legs and feet stay with their animation; only head and
    // neck follow the steering.
    const bool limbs = bend && !inState("grab");
    bendPart(partAnimator(Head), partJoint(Head), bend, side > 0.0f, amount);
    bendPart(partAnimator(Neck), partJoint(Neck), bend, side > 0.0f, amount);
    // The limbs get the opposite side from head and neck, so the body curves as a whole. With a
    // difference of 0 the amount is 0 as well, and the choice of side has no effect.
    for (Part part : {LegBack, LegFront, FootBack, FootFront})
        bendPart(partAnimator(part), partJoint(part), limbs, side < 0.0f, amount);
}

void BirdAnimator::bendInDive() {
    // Measures how far the bird is from pointing along -pi/2. With the default factor a difference
    // of 0.4 makes d = 0.14.
    f32 d = angleDifference(m_node->rotation(), -Math::pi * 0.5f) * nosediveFactor;
    if (mirroredByScale(m_node)) d = -d;
    NodeAnimator* neck = partAnimator(Neck);
    // For d = 0.14 the back leg goes to -0.07 and the front leg to 0.13; the offset of 0.2 keeps
    // the two legs apart.
    holdPart(partAnimator(LegBack), -d * 0.5f);
    holdPart(partAnimator(LegFront), -d * 0.5f + 0.2f);
    holdPart(neck, d * 0.5f);
    // Neck and head share the bend, 0.07 each in that example; without a neck animator the head
    // takes the whole 0.14.
    holdPart(partAnimator(Head), neck ? d * 0.5f : d);
}

void BirdAnimator::mirror() {
    AnimationController* ctrl = controller();
    const Pilot* p = pilot();
    if (!ctrl || !p) return;
    const V2f direction = p->direction();
    const f32 length = birdAnimatorLengthOf(direction);
    // A zero direction counts as steering right.
    const f32 x = length > 0.0f ? direction.x / length : 0.0f;
    const f32 r = m_node->rotation();
    const bool mirrored = mirroredByScale(m_node);
    // Steering left flips the bird only once it has turned past t. With the default threshold t =
    // 1.5 * pi / 2, about 2.36 or 135 degrees to either side.
    if (x < 0.0f && !mirrored) {
        const f32 t = (1.0f + flipThreshold) * Math::pi * 0.5f;
        if (r > t || r < -t) ctrl->flip();
    } else if (x >= 0.0f && mirrored) {
        // The way back asks for a rotation within 0.5 * pi / 2, about 0.79 or 45 degrees. The gap
        // between both limits keeps a bird near the vertical from flipping back and forth.
        const f32 t = (1.0f - flipThreshold) * Math::pi * 0.5f;
        if (-t < r && r < t) ctrl->flip();
    }
}

void BirdAnimator::testFlapPhase() {
    const NodeAnimator* m = marker();
    // A phase ends when the marker's animation has stopped; without a marker no phase is reported
    // as finished from here.
    if (!m || m->playbackState != NodeAnimator::Stopped) return;
    EventManager& events = EventManager::instance();
    if (currentIs("buildupFlap")) {
        events.send(m_node, "buildupFlapFinished", nullptr);
    } else if (currentIs("doTheFlap")) {
        TaskManager& tasks = TaskManager::instance();
        // The stroke alone is held for m_flapDelay after its animation ends. This runs every
        // frame, so without the isScheduled test the delay would be started over each time.
        if (!tasks.isScheduled(m_flapFinishedTask)) tasks.schedule(m_flapFinishedTask, false, false, m_flapDelay);
    } else if (currentIs("finishFlap")) {
        events.send(m_node, "finishFlapFinished", nullptr);
    }
}

void BirdAnimator::syncWings() {
    // The wings follow the ragdoll joints when the flag asks for it, and in these three states
    // even without it.
    if (!(m_syncWingsToPhysics || currentIs("fly") || currentIs("stunned") || currentIs("dead"))) return;
    const AnimationController* ctrl = controller();
    // Sprite birds have no pose to scrub, and the poses are left alone while the controller has a
    // flip target.
    if ((ctrl && ctrl->flipTarget != 0.0f) || spriteBased) return;
    const std::vector<NodeAnimator*> front = wingAnimators(Front);
    if (front.empty()) return;
    // The first front animator supplies the time range for both wings; a track with fewer than two
    // keyframes has no range to map onto.
    Animation* track = front.front()->animation();
    if (!track || track->keyframes.size() < 2) return;
    const f32 f = front.front()->frameDuration();
    if (f <= 0.0f) return;
    f32 from = static_cast<f32>(track->keyframes.front().index) * f;
    f32 to = static_cast<f32>(track->keyframes.back().index) * f;
    // Swapping the ends makes a mirrored bird run through the same track in the opposite
    // direction.
    if (ctrl && ctrl->isMirrored()) std::swap(from, to);
    for (Side side : {Back, Front}) {
        // Each wing is handled by itself: a side without a ragdoll, or whose joint is no revolute
        // joint, is skipped, and the type test makes the cast below valid.
        const PhysicsAnimator* ragdoll = ragdollAnimator(side);
        const Box2dJoint* joint = ragdoll ? ragdoll->joint() : nullptr;
        if (!joint || !birdAnimatorRegistered<Box2dRevoluteJoint>() || !joint->getType() ||
            !ComponentManager::isSubtypeOf(joint->getType()->id, Box2dRevoluteJoint::s_componentType.id, true))
            continue;
        const auto* hinge = static_cast<const Box2dRevoluteJoint*>(joint);
        const f32 low = hinge->lowerLimit(), high = hinge->upperLimit();
        // Equal limits would divide by zero and count as 1. Limits of -1 and 1 with an angle of
        // 0.5 give u = 0.75; on a track from 0 to 0.6 seconds that is 0.45, or 0.15 when mirrored.
        const f32 u = high == low ? 1.0f : clampUnit((hinge->jointAngle() - low) / (high - low));
        const f32 time = from + (to - from) * u;
        for (NodeAnimator* wing : wingAnimators(side)) {
            // An animator in its Editor state is left alone, so its pose is not overwritten.
            if (wing->playbackState == NodeAnimator::Editor) continue;
            // Stopped first, so that playback does not carry the wing on from the time set next.
            wing->stop();
            wing->seek(time);
        }
    }
}

void BirdAnimator::updateBodyContrail() {
    ParticleSystem* contrail = bodyContrail();
    if (!contrail) return;
    f32 alpha = 0.0f;
    const Box2dBody* b = body();
    const BirdFlyingMovement* f = flight();
    if (b && b->b2body() && f && (currentIs("fly") || currentIs("nosedive") || currentIs("skydive"))) {
        // The contrail fades in above the maximum velocity and is full at 1.5 times that. For a
        // maximum of 10, speeds of 10, 12.5 and 15 give 0, 0.15 and 0.3. A maximum of 0 would
        // divide by zero and shows it fully.
        const f32 m = f->maxVelocity();
        alpha = m == 0.0f ? contrailAlpha : contrailAlpha * clampUnit((b->velocityLength() - m) / (1.5f * m - m));
    }
    // Also written when no condition above held, so the contrail vanishes as soon as the bird
    // leaves those states.
    contrail->color.a = alpha;
}

void BirdAnimator::updateFire() {
    if (!m_isBurning) return;
    const Capacitor* cap = capacitor();
    Node* fire = Node::get(m_fireNode);
    if (!cap || !fire) return;
    // The charged share of the capacitor; a capacity of almost nothing counts as empty instead of
    // dividing by it.
    const f32 r = cap->capacity < 1e-6f ? 0.0f : clampUnit(cap->charge / cap->capacity);
    // The fire shrinks as the charge grows: scale 5 and size 1 when empty, 3 and 0.55 at half, 1
    // and 0.1 when full.
    const V2f scale(5.0f - 4.0f * r, 5.0f - 4.0f * r);
    const V2f size(1.0f - 0.9f * r, 1.0f - 0.9f * r);
    fire->setComponentProperty("ParticleSystem", "scale", &scale);
    fire->setComponentProperty("SizeAffector", "targetSize", &size);
}

void BirdAnimator::applyAnimationSpeed() {
    // The marker times the phases: it runs at the wings' speed, or the
    // phases would not add up to the flap's duration.
    if (PropertyAnimator* lengthMarker = Actions::liveComponent<PropertyAnimator>(m_lengthMarker)) lengthMarker->speed = m_animationSpeed;
    for (PhysicsAnimator* ragdoll : {ragdollAnimator(Back), ragdollAnimator(Front)})
        if (ragdoll) ragdoll->speed = m_animationSpeed;
    // Wings and blurred wings get the same speed as the marker, so drawn motion and phase timing
    // stay together.
    for (Side side : {Back, Front})
        for (NodeAnimator* a : wingAnimators(side)) a->speed = m_animationSpeed;
    for (NodeAnimator* a : blurAnimators()) a->speed = m_animationSpeed;
}

// ---- Flap phases ----------------------------------------------------------------------

void BirdAnimator::onEnterBuildupFlap(void*) {
    const BirdFlyingMovement* f = flight();
    const f32 duration = f ? f->flapDuration() : 0.0f;
    // "buildupFlap" entered by name before any flap has no duration: the
    // wings keep the speed they have.
    if (!(duration > 0.0f) || !std::isfinite(duration)) return;
    // Fits the whole flap into its duration: 15 frames in 0.25 seconds are 60 a second, so the
    // speed is 60 / 30 = 2.
    m_animationSpeed = static_cast<f32>(m_flapFrames) / duration / authoredFramesPerSecond;
    applyAnimationSpeed();
}

// The stroke's share of the flap in seconds: 6 of 15 frames and a duration of 0.25 give 0.1.
// Before the first flap it is 0.
f32 BirdAnimator::flapStroke() const {
    const BirdFlyingMovement* f = flight();
    if (!f || !f->hasFlapped()) return 0.0f;
    // Without flap animations there is no stroke to time.
    return m_flapFrames > 0 ? static_cast<f32>(m_doTheFlapFrames) / static_cast<f32>(m_flapFrames) * f->flapDuration()
                            : 0.0f;
}

// With the default factor of 2.5 a stroke of 0.1 seconds is followed by a delay of 0.25.
f32 BirdAnimator::successfulFlapDelay() const { return successfulFlapDelayFactor * flapStroke(); }

void BirdAnimator::onEnterDoTheFlap(void*) {
    TaskManager& tasks = TaskManager::instance();
    const BirdFlyingMovement* f = flight();
    if (f && f->hasFlapped()) {
        const f32 stroke = flapStroke();
        m_flapDelay = successfulFlapDelayFactor * stroke;
        // Cancelled and scheduled anew, so the wing contrail appears one full stroke after this
        // entry even if an earlier one was pending.
        tasks.cancel(m_contrailTask, false);
        tasks.schedule(m_contrailTask, false, false, stroke);
    } else {
        // Without a flap there is nothing to hold, so the phase may finish as soon as the marker
        // has stopped.
        m_flapDelay = 0.0f;
    }
    // A finish left from an earlier stroke would end this one early, and testFlapPhase would not
    // schedule a new one while it is pending.
    tasks.cancel(m_flapFinishedTask, false);
    applyAnimationSpeed();
}

void BirdAnimator::onExitDoTheFlap(void*) {
    TaskManager& tasks = TaskManager::instance();
    // Cancelled before the opacity is cleared; a pending task would otherwise bring the contrail
    // back after the stroke.
    tasks.cancel(m_contrailTask, false);
    setWingContrailAlpha(0.0f);
    // Keeps "doTheFlapFinished" from being sent when the state has already been left.
    tasks.cancel(m_flapFinishedTask, false);
}

// Uses the speed worked out at the build-up again, so all three phases of a flap run at one rate.
void BirdAnimator::onEnterFinishFlap(void*) { applyAnimationSpeed(); }

void BirdAnimator::onFlapStarted(void*) {
    // In "grabbed" a flap only restarts the wing tracks; when the wings follow the physics,
    // syncWings would stop them again.
    if (!currentIs("grabbed") || m_syncWingsToPhysics) return;
    for (Side side : {Back, Front})
        for (NodeAnimator* a : wingAnimators(side))
            if (Animation* track = a->animation()) a->play(track);
}

void BirdAnimator::sendFlapFinished(void*) {
    if (m_node) EventManager::instance().send(m_node, "doTheFlapFinished", nullptr);
}

// ---- Contrails, sync and looks ------------------------------------------------------------

void BirdAnimator::setWingContrailAlpha(f32 alpha) {
    // Changes the alpha alone and so keeps the player colour given by bindContrails.
    for (Side side : {Back, Front})
        if (ParticleSystem* contrail = wingContrail(side)) contrail->color.a = alpha;
}

void BirdAnimator::setAlwaysShowBodyContrail(bool on) {
    // Stored even when no contrail is bound yet; bindContrails applies the flag later.
    m_alwaysShowBodyContrail = on;
    if (ParticleSystem* contrail = bodyContrail()) contrail->color.a = on ? contrailAlpha : 0.0f;
}

void BirdAnimator::delaySyncWingsToPhysics(bool on) {
    // Switching on takes effect at once below and is repeated by the task, so a state change that
    // clears the flag in between does not have the last word.
    if (on) TaskManager::instance().schedule(m_syncTask, false, false, 0.0f);
    setSyncWingsToPhysics(on);
}

// On the change from on to off, wing animators that syncWings left stopped start their tracks
// again; those already playing are not disturbed. Setting the same value twice replays nothing.
void BirdAnimator::setSyncWingsToPhysics(bool on) {
    if (!on && m_syncWingsToPhysics)
        for (Side side : {Back, Front})
            for (NodeAnimator* a : wingAnimators(side))
                if (a->playbackState == NodeAnimator::Stopped)
                    if (Animation* track = a->animation()) a->play(track);
    m_syncWingsToPhysics = on;
}

void BirdAnimator::onHideContrail(void*) {
    // Switches the contrail's whole node off, while the flap phases go on changing its alpha, so
    // both must allow it to be seen.
    for (Side side : {Back, Front})
        if (ParticleSystem* contrail = wingContrail(side))
            if (Node* node = contrail->getNode()) node->setActive(false);
}

void BirdAnimator::onShowContrail(void*) {
    for (Side side : {Back, Front})
        if (ParticleSystem* contrail = wingContrail(side)) {
            if (Node* node = contrail->getNode()) node->setActive(true);
            // Emission starts afresh after the node is active again.
            contrail->resetEmission();
        }
}

void BirdAnimator::onStateChanged(void*) {
    // The flag is cleared directly and not through the setter, so no wing track is replayed here.
    if (resetSyncWingsOnStateChange) m_syncWingsToPhysics = false;
}

void BirdAnimator::onEnterDead(void*) {
    const Symbol name = Symbol::find("massDistributor");
    // If nobody made that name no fixture can carry it, and dying changes no collision mask.
    if (name.empty() || !birdAnimatorRegistered<Box2dFixture>()) return;
    if (auto* fixture =
            static_cast<Box2dFixture*>(m_node->findComponent(idOf<Box2dFixture>(), false, name, false, false)))
        fixture->modifyCollisionMask(0x400, 0);
}

void BirdAnimator::onExitIdleGround(void*) {
    // The type is looked up by name, and only a bird that carries this component goes on to send
    // the key event.
    const u32 character = ComponentManager::typeIdOrNone(Symbol::find("PlayableCharacter"));
    if (character == ComponentType::noId || !m_node->getComponent(static_cast<u16>(character))) return;
    EventManager::instance().sendKey(Symbol("enableSpeedZoom"), this);
}

void BirdAnimator::onStartBurning(void*) {
    // Ice gives way before the fire starts, so the two effects do not show together.
    setDynamicEffectActive("iceEffect", false, true, true);
    setDynamicEffectActive("fireEffect", true, true, true);
    m_isBurning = true;
}

void BirdAnimator::onExitBurn(void*) {
    setDynamicEffectActive("fireEffect", false, true, true);
    // Stops updateFire from following the capacitor any further.
    m_isBurning = false;
}

void BirdAnimator::setDynamicEffectActive(const char* name, bool active, bool renderers, bool particles) {
    Node* effect = childNamed(m_node, "dynamicEffects");
    // Without a name the effect stays the "dynamicEffects" node, and the switch reaches everything
    // below it. A name that matches no child ends the call.
    if (effect && name) effect = childNamed(effect, name);
    if (!effect) return;
    if (particles) {
        std::vector<Component*> systems;
        birdAnimatorComponentsOf<ParticleSystem>(effect, systems, false, true);
        for (Component* c : systems) {
            auto* system = static_cast<ParticleSystem*>(c);
            // Systems with a limited duration are rewound, so an effect that has run out can play
            // again when switched on.
            if (system->duration() > 0.0f) system->resetEmission();
            system->applyEnabled(active);
        }
    }
    if (renderers) {
        std::vector<Component*> found;
        // Takes derived renderers as well, which is why the particle renderers have to be sorted
        // out below.
        birdAnimatorComponentsOf<RenderBase2D>(effect, found, true, true);
        for (Component* c : found) {
            // Particle renderers follow their system's switch.
            if (birdAnimatorRegistered<ParticleRendererBase>() && c->getType() &&
                ComponentManager::isSubtypeOf(c->getType()->id, ParticleRendererBase::s_componentType.id, true))
                continue;
            c->applyActive(active);
        }
    }
}

void BirdAnimator::showAllEffects(bool active) {
    const Node* effects = childNamed(m_node, "dynamicEffects");
    if (!effects) return;
    // The loop runs over a copy of the child list, and each child is then addressed by its name.
    const std::vector<Node*> children = effects->children();
    for (const Node* child : children) setDynamicEffectActive(child->name().c_str(), active, true, true);
}

void BirdAnimator::show(bool shown) {
    std::vector<Component*> sprites;
    // Reaches sprite renderers in the whole subtree; renderers of other classes keep their state.
    birdAnimatorComponentsOf<SpriteRenderer>(m_node, sprites, false, true);
    for (Component* c : sprites) static_cast<SpriteRenderer*>(c)->setVisible(shown);
    // Animation pauses while the bird is hidden and goes on from there when it is shown.
    if (AnimationController* ctrl = controller()) ctrl->setPaused(!shown);
    m_shown = shown;
}

// Applying and clearing a prefix both take their sprites from here. The two must see the same set,
// or a texture would lose characters it never gained.
void BirdAnimator::spriteRenderers(std::vector<Component*>& out) const {
    for (const char* name :
         {"neck", "legBack", "legFront", "wingFront", "wingFrontBlur", "wingBack", "wingBackBlur", "renderer", "tail"})
        birdAnimatorComponentsOf<SpriteRenderer>(childNamed(m_node, name), out, false, true);
}

void BirdAnimator::applySpritePrefix(const char* prefix) {
    if (!prefix) return;
    // An earlier prefix is taken off first: "wing" under "a_" becomes "b_wing" and not "b_a_wing".
    if (!m_spritePrefix.empty()) clearSpritePrefix();
    std::vector<Component*> sprites;
    spriteRenderers(sprites);
    for (Component* c : sprites) {
        auto* sprite = static_cast<SpriteRenderer*>(c);
        // Built whole: a long texture name keeps every character.
        sprite->setTexture(Symbol((std::string(prefix) + sprite->texture().c_str()).c_str()));
    }
    // Remembered only now, because clearSpritePrefix above still needed the old one.
    m_spritePrefix = prefix;
}

void BirdAnimator::clearSpritePrefix() {
    std::vector<Component*> sprites;
    spriteRenderers(sprites);
    // Cuts by length and does not compare the text: with "ice_" applied, "ice_wing" loses four
    // characters and is "wing" again. A name shorter than the prefix is left as it is.
    const std::size_t cut = m_spritePrefix.size();
    for (Component* c : sprites) {
        auto* sprite = static_cast<SpriteRenderer*>(c);
        const std::string name = sprite->texture().c_str();
        if (name.size() >= cut) sprite->setTexture(Symbol(name.substr(cut).c_str()));
    }
    m_spritePrefix.clear();
}

} // namespace TulvarGames
