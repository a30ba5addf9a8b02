/*
 * Decides when the game's achievements are earned. At init stage 3 most of these components join
 * events of their node's root, unless the achievement is already held; the handlers then either
 * check the condition and call unlock, or set a flag that a later handler or update reads. The two
 * that measure height use update, which compares the present height with the one stored when the
 * grab or dive began. The helpers at the top accept null nodes, so handlers can chain lookups and
 * test only the result.
 */
#include "Kestrane/gameplay/GameAchievements.h"

#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"

namespace TulvarGames {

using namespace TUL;

// Only the two components that measure heights take an update, in the phase after physics; the
// others act in their event handlers alone.
TUL_REGISTER_COMPONENT(AchievementOnEvent, UpdatePhase::None)
TUL_REGISTER_COMPONENT(LynxTeaserAchievement, UpdatePhase::FixedPostPhysics)
TUL_REGISTER_COMPONENT(DeepSeaDiverAchievement, UpdatePhase::FixedPostPhysics)
TUL_REGISTER_COMPONENT(CatchThrownRabbitAchievement, UpdatePhase::None)
TUL_REGISTER_COMPONENT(BuzzardHitsLynxAchievement, UpdatePhase::None)
TUL_REGISTER_COMPONENT(SpawnedBuzzardKillsLynxAchievement, UpdatePhase::None)
TUL_REGISTER_COMPONENT(FeederAchievement, UpdatePhase::None)
TUL_REGISTER_COMPONENT(DawFightsBuzzardAchievement, UpdatePhase::None)

namespace {

// A null node counts as untagged. In a negated test null therefore passes, so callers that ask for
// a missing tag check the node first.
bool tagged(const Node* node, u64 tag) { return node && node->hasAnyTag(tag); }

Node* rootOf(Node* node) { return node ? node->root() : nullptr; }

f32 worldYOf(Node* node) { return node ? node->worldPosition().y : 0.0f; }

// Joins the event of the component's node's root, once.
template <class C, void (C::*handler)(void*)> void listenOnRoot(C* self, const char* name) {
    // Events are joined on the root because the component may sit on a child node while the event
    // is raised for the whole creature.
    joinNodeEvent<C, handler>(self, rootOf(self->getNode()), name);
}

// The live nodes that hold the node's Grabable, in the order they took
// hold; empty without one.
std::vector<Node*> holdersOf(Node* node) {
    Grabable* grabable = node ? node->getComponent<Grabable>() : nullptr;
    return grabable ? grabable->liveGrabbers() : std::vector<Node*>();
}

// What the node's Grabber holds now (its node), or null.
Node* heldBy(Node* node) {
    // Each link may be missing: no node, no Grabber, or nothing in its hold. All three give null.
    Grabber* grabber = node ? node->getComponent<Grabber>() : nullptr;
    Grabable* held = grabber ? grabber->heldGrabable() : nullptr;
    return held ? held->getNode() : nullptr;
}

template <class C> Component::Def* filledDef(const C* self) {
    // The definition must be of the component's own type, because writeDef casts it back to that
    // type and writes the added fields, such as depth, into it.
    auto* def = new typename C::Def();
    self->writeDef(def);
    return def;
}

template <class C> const Component::Def* staticDefaults() {
    // Each component type gets its own instance, made on the first call and never deleted. Callers
    // share it and must not free it.
    static const typename C::Def* defaults = new typename C::Def();
    return defaults;
}

} // namespace

// ---- AchievementOnEvent ------------------------------------------------------

void AchievementOnEvent::registerProperties() {}

void AchievementOnEvent::onInitStage(const Component::Def* def, u32 stage) { Achievement::onInitStage(def, stage); }
void AchievementOnEvent::release() { Achievement::release(); }
void AchievementOnEvent::readDef(const Component::Def* def, bool reinit) { Achievement::readDef(def, reinit); }
void AchievementOnEvent::writeDef(Component::Def* def) const { Achievement::writeDef(def); }
Component::Def* AchievementOnEvent::createDef() const { return filledDef(this); }
const Component::Def* AchievementOnEvent::defaultDef() const { return staticDefaults<AchievementOnEvent>(); }
// The event itself is the whole condition; its payload is ignored.
void AchievementOnEvent::onEvent(void*) { unlock(); }

// ---- LynxTeaserAchievement -----------------------------------------------------

void LynxTeaserAchievement::registerProperties() {}

void LynxTeaserAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3) return;
    // Cleared before the early return, so an achievement already held also leaves update with
    // nothing to do.
    isTracking = false;
    if (isAchieved()) return;
    listenOnRoot<LynxTeaserAchievement, &LynxTeaserAchievement::onAttach>(this, "onAttach");
    listenOnRoot<LynxTeaserAchievement, &LynxTeaserAchievement::onDetach>(this, "onDetach");
}

Component::Def* LynxTeaserAchievement::createDef() const { return filledDef(this); }
const Component::Def* LynxTeaserAchievement::defaultDef() const { return staticDefaults<LynxTeaserAchievement>(); }

void LynxTeaserAchievement::onAttach(void* grabbingNode) {
    // Grabs by others neither start the measurement nor disturb a running one.
    if (!tagged(static_cast<Node*>(grabbingNode), GameTag::player)) return;
    isTracking = true;
    // Each grab by the player measures afresh: a creature first grabbed at height 12, dropped at
    // 20 and grabbed again there has to rise from 20.
    attachHeight = worldYOf(m_node);
}

// Any detach ends the measurement, whoever let go; the payload is not looked at.
void LynxTeaserAchievement::onDetach(void*) { isTracking = false; }

void LynxTeaserAchievement::update(u32) {
    // The alive tag is read from the root, whereas the height is that of the component's own node.
    // A creature that dies while carried stops counting, even though the tracking flag stays set.
    if (!isTracking || !tagged(rootOf(m_node), GameTag::alive) || isAchieved()) return;
    if (worldYOf(m_node) > attachHeight + liftHeight) unlock();
}

// ---- DeepSeaDiverAchievement ---------------------------------------------------

void DeepSeaDiverAchievement::registerProperties() {
    const PropertyRegistrar<Def> defs{"DeepSeaDiverAchievement::Def"};
    // The default of 65 appears here, in the registration below and in the definition's
    // initialiser, and has to be the same in each.
    defs.field<f32>(ValueType::F32, "depth", "", &Def::depth, 65.0f);
    const PropertyRegistrar<DeepSeaDiverAchievement> own{"DeepSeaDiverAchievement"};
    own.field<f32>(ValueType::F32, "depth", "", &DeepSeaDiverAchievement::depth, 65.0f);
}

void DeepSeaDiverAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3) return;
    inWater = false;
    if (isAchieved()) return;
    listenOnRoot<DeepSeaDiverAchievement, &DeepSeaDiverAchievement::onWaterEntered>(this, "waterEntered");
    listenOnRoot<DeepSeaDiverAchievement, &DeepSeaDiverAchievement::onWaterLeft>(this, "waterLeft");
}

void DeepSeaDiverAchievement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base fields are copied by hand here and re-initialisation is held back, so that it runs
    // once, after depth has its new value.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readAchievementDef(*own);
    depth = own->depth;
    if (reinit) onInitStage(nullptr, 1);
}

void DeepSeaDiverAchievement::writeDef(Component::Def* def) const {
    if (!def) return;
    Achievement::writeDef(def);
    static_cast<Def*>(def)->depth = depth;
}

Component::Def* DeepSeaDiverAchievement::createDef() const { return filledDef(this); }
const Component::Def* DeepSeaDiverAchievement::defaultDef() const { return staticDefaults<DeepSeaDiverAchievement>(); }

void DeepSeaDiverAchievement::onWaterEntered(void*) {
    inWater = true;
    // The surface is taken to be where the node was when it entered, so the depth is relative to
    // that height and not to the world's zero.
    entryHeight = worldYOf(m_node);
}

void DeepSeaDiverAchievement::onWaterLeft(void*) { inWater = false; }

void DeepSeaDiverAchievement::update(u32) {
    if (!inWater || !tagged(rootOf(m_node), GameTag::alive) || isAchieved()) return;
    // Strictly below the limit: entering at height 10 with depth 65, the node must sink below -55.
    if (worldYOf(m_node) < entryHeight - depth) unlock();
}

// ---- CatchThrownRabbitAchievement ----------------------------------------------

void CatchThrownRabbitAchievement::registerProperties() {}

void CatchThrownRabbitAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3 || isAchieved()) return;
    wasThrown = false;
    // Set in code, so it replaces whatever id the component held before.
    id = FixedSymbol("ACH_CATCH_THROWN_RABBIT");
    listenOnRoot<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onEnterFall>(this, "enterFall");
    listenOnRoot<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onExitFall>(this, "exitFall");
    listenOnRoot<CatchThrownRabbitAchievement, &CatchThrownRabbitAchievement::onEnterGrabbed>(this, "enterGrabbed");
}

Component::Def* CatchThrownRabbitAchievement::createDef() const { return filledDef(this); }
const Component::Def* CatchThrownRabbitAchievement::defaultDef() const {
    return staticDefaults<CatchThrownRabbitAchievement>();
}

void CatchThrownRabbitAchievement::onEnterFall(void* leftState) {
    const auto* left = static_cast<const State*>(leftState);
    // The payload of an enter event is the state that was left. Falling straight out of "grabbed"
    // is what counts as thrown; a fall from another state does not set the flag.
    if (left && left->name == FixedSymbol("grabbed")) wasThrown = true;
}

void CatchThrownRabbitAchievement::onExitFall(void* enteredState) {
    const auto* entered = static_cast<const State*>(enteredState);
    // The payload of an exit event is the state being entered. Going from the fall into "grabbed"
    // keeps the flag for onEnterGrabbed, so the two handlers may run in either order; landing in
    // another state clears it.
    if (!entered || entered->name != FixedSymbol("grabbed")) wasThrown = false;
}

void CatchThrownRabbitAchievement::onEnterGrabbed(void*) {
    if (!wasThrown || isAchieved()) return;
    // Several nodes may hold the creature at once, so the player is looked for among all of them.
    for (Node* holder : holdersOf(m_node))
        if (tagged(holder, GameTag::player)) unlock();
}

// ---- BuzzardHitsLynxAchievement ------------------------------------------------

void BuzzardHitsLynxAchievement::registerProperties() {}

void BuzzardHitsLynxAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3 || isAchieved()) return;
    id = FixedSymbol("ACH_BUZZARD_HITS_LYNX");
    listenOnRoot<BuzzardHitsLynxAchievement, &BuzzardHitsLynxAchievement::onDashHit>(this, "dashHit");
}

Component::Def* BuzzardHitsLynxAchievement::createDef() const { return filledDef(this); }
const Component::Def* BuzzardHitsLynxAchievement::defaultDef() const {
    return staticDefaults<BuzzardHitsLynxAchievement>();
}

void BuzzardHitsLynxAchievement::onDashHit(void* hitNode) {
    if (!hitNode || isAchieved()) return;
    // The tag is tested on the hit node itself, not on its root.
    if (tagged(static_cast<Node*>(hitNode), GameTag::lynx)) unlock();
}

// ---- SpawnedBuzzardKillsLynxAchievement ----------------------------------------

void SpawnedBuzzardKillsLynxAchievement::registerProperties() {}

void SpawnedBuzzardKillsLynxAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3 || isAchieved()) return;
    id = FixedSymbol("ACH_SPAWNED_BUZZARD_KILLS_LYNX");
    listenOnRoot<SpawnedBuzzardKillsLynxAchievement, &SpawnedBuzzardKillsLynxAchievement::onDashHit>(this, "dashHit");
}

Component::Def* SpawnedBuzzardKillsLynxAchievement::createDef() const { return filledDef(this); }
const Component::Def* SpawnedBuzzardKillsLynxAchievement::defaultDef() const {
    return staticDefaults<SpawnedBuzzardKillsLynxAchievement>();
}

void SpawnedBuzzardKillsLynxAchievement::onDashHit(void* hitNode) {
    auto* hit = static_cast<Node*>(hitNode);
    if (!hit || isAchieved()) return;
    // The spawned tag is read from the component's own node, though the event comes from the root.
    // The hit counts only if the lynx has already lost its alive tag when the event arrives; a hit
    // it survives does not.
    if (tagged(m_node, GameTag::spawned) && tagged(hit, GameTag::lynx) && !tagged(hit, GameTag::alive)) unlock();
}

// ---- FeederAchievement ---------------------------------------------------------

void FeederAchievement::registerProperties() {}

void FeederAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3 || isAchieved()) return;
    listenOnRoot<FeederAchievement, &FeederAchievement::onTargetGrabbed>(this, "targetGrabbed");
}

Component::Def* FeederAchievement::createDef() const { return filledDef(this); }
const Component::Def* FeederAchievement::defaultDef() const { return staticDefaults<FeederAchievement>(); }

void FeederAchievement::onTargetGrabbed(void*) {
    if (isAchieved()) return;
    Node* held = heldBy(m_node);
    // Holding the player is not feeding, so it is ruled out before the two ways of sharing a catch
    // are tested.
    if (!held || tagged(held, GameTag::player)) return;
    if (tagged(held, GameTag::stunned)) {
        // A stunned creature hangs on its own joints: what counts is the
        // whole creature, so compare the roots of both holds.
        Node* playersHold = heldBy(currentPlayerNode());
        // The player may hold one limb and this creature another: the two held nodes differ, but
        // their roots are the same. If the player holds nothing, there is no match.
        if (playersHold && playersHold->root() == held->root()) unlock();
        return;
    }
    // A creature that is not stunned has one Grabable for its holders, so the player must appear
    // in the list of the very node held here.
    for (Node* holder : holdersOf(held)) {
        if (tagged(holder, GameTag::player)) {
            unlock();
            return;
        }
    }
}

// ---- DawFightsBuzzardAchievement -----------------------------------------------

void DawFightsBuzzardAchievement::registerProperties() {}

void DawFightsBuzzardAchievement::onInitStage(const Component::Def* def, u32 stage) {
    Achievement::onInitStage(def, stage);
    if (stage != 3 || isAchieved()) return;
    listenOnRoot<DawFightsBuzzardAchievement, &DawFightsBuzzardAchievement::onTargetGrabbed>(this, "targetGrabbed");
    listenOnRoot<DawFightsBuzzardAchievement, &DawFightsBuzzardAchievement::onDashHit>(this, "dashHit");
}

Component::Def* DawFightsBuzzardAchievement::createDef() const { return filledDef(this); }
const Component::Def* DawFightsBuzzardAchievement::defaultDef() const {
    return staticDefaults<DawFightsBuzzardAchievement>();
}

void DawFightsBuzzardAchievement::onTargetGrabbed(void*) {
    if (isAchieved()) return;
    Node* held = heldBy(m_node);
    // A null hold needs no check of its own, because it fails both tag tests.
    if (tagged(held, GameTag::buzzard) && tagged(held, GameTag::alive)) unlock();
}

void DawFightsBuzzardAchievement::onDashHit(void* hitNode) {
    if (!hitNode || isAchieved()) return;
    // The second way to earn it, seen from the attacker's side: the component's creature dashes
    // into a daw. Unlike the grab, this does not ask whether the daw is alive.
    if (tagged(static_cast<Node*>(hitNode), GameTag::daw)) unlock();
}

} // namespace TulvarGames
