/*
 * Gives an approach and a flee behaviour a node supplied from outside, kept in a GivenNode that
 * each of them holds. The init stages drive it: stage 0 clears the node and joins the spawn event,
 * and stage 3 either resolves the stored name or waits for the players. Events, property writes
 * and readDef all end in GivenNode, and intruder() reads its handle afresh on each call.
 */
#include "Kestrane/behaviours/GivenIntruderBehaviours.h"

#include "Kestrane/GameState.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ApproachGivenIntruderBehaviour, UpdatePhase::FixedLogic)
TUL_REGISTER_COMPONENT(FleeGivenIntruderBehaviour, UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)

// ---- GivenNode ---------------------------------------------------------------

Node* GivenNode::get() const { return node.isNull() ? nullptr : Node::get(node); }

void GivenNode::setName(Symbol path, u32 initStage) {
    name = path;
    if (initStage <= 2) return;
    Node* found = path.empty() ? nullptr : Node::findNode(path);
    // An empty name, or one that finds nothing, clears the handle, so the node of the previous
    // name is not kept under the new one.
    node = found ? found->handle() : PoolHandle();
}

// A null sender clears the node but leaves the name; a real one replaces both, so the name read
// back is then the spawner's.
void GivenNode::takeSpawner(void* sender) {
    auto* spawner = static_cast<Node*>(sender);
    node = spawner ? spawner->handle() : PoolHandle();
    if (spawner) name = spawner->name();
}

// Unlike takeSpawner, finding nobody changes nothing: a node taken earlier stays in use.
void GivenNode::takePlayer() {
    Node* player = currentPlayerNode();
    if (!player) return;
    node = player->handle();
    name = player->name();
}

template <class T> void GivenNode::onInitStage(T* owner, u32 stage, bool fromPlayer) {
    Node* own = owner->getNode();
    if (stage == 0) {
        node = PoolHandle();
        // Joined whatever the spawner flag says, because onSpawned tests the flag itself; a flag
        // set by readDef before the event arrives still counts.
        if (own) joinNodeEvent<T, &T::onSpawned>(owner, own, "spawned");
    } else if (stage == 3) {
        // The choice is made here: turning the player flag on after stage 3 joins nothing, and
        // turning it off leaves a handler that then does nothing.
        if (fromPlayer)
            joinOnce<T, &T::onPlayersLoaded>(owner, EventManager::instance().getEvent(Symbol("playersLoaded")));
        else
            setName(name, stage);
    }
}

// ---- ApproachGivenIntruderBehaviour ------------------------------------------

void ApproachGivenIntruderBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"ApproachGivenIntruderBehaviour::Def"};
    defs.field<bool>(ValueType::Bool, "setSpawnerAsTarget", "", &Def::setSpawnerAsTarget, false);
    defs.field<bool>(ValueType::Bool, "setPlayerAsIntruder", "", &Def::setPlayerAsIntruder, false);
    defs.field<Symbol>(ValueType::SymbolName, "target", "", &Def::target, Symbol());
    const PropertyRegistrar<ApproachGivenIntruderBehaviour> own{"ApproachGivenIntruderBehaviour"};
    own.field<bool>(ValueType::Bool, "setSpawnerAsTarget", "", &ApproachGivenIntruderBehaviour::setSpawnerAsTarget,
                    false);
    own.field<bool>(ValueType::Bool, "setPlayerAsIntruder", "",
                    &ApproachGivenIntruderBehaviour::setPlayerAsIntruder, false);
    // Goes through the setter because a new name must also refresh the node; a plain field would
    // change one without the other.
    own.rw<Symbol, &ApproachGivenIntruderBehaviour::targetName, &ApproachGivenIntruderBehaviour::setTargetName>(
        ValueType::SymbolName, "target", "", Symbol());
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 0.016666668f);
}

void ApproachGivenIntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    ApproachIntruderBehaviour::onInitStage(def, stage);
    m_given.onInitStage(this, stage, setPlayerAsIntruder);
}

void ApproachGivenIntruderBehaviour::release() {
    ApproachIntruderBehaviour::release();
    // Only the handle is cleared; the name stays, so a later stage 3 can look it up again.
    m_given.node = PoolHandle();
}

void ApproachGivenIntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // Passes false so that a reinit waits until the fields below are filled; the last line then
    // does it once.
    ApproachIntruderBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    setSpawnerAsTarget = own->setSpawnerAsTarget;
    setPlayerAsIntruder = own->setPlayerAsIntruder;
    setTargetName(own->target);
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void ApproachGivenIntruderBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    ApproachIntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->setSpawnerAsTarget = setSpawnerAsTarget;
    own->setPlayerAsIntruder = setPlayerAsIntruder;
    // Writes the current name, which may be the one a spawner or the player left there and not the
    // one last read.
    own->target = targetName();
}

Component::Def* ApproachGivenIntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ApproachGivenIntruderBehaviour::defaultDef() const {
    // Built on the first call and shared by all later ones, so callers must not delete it;
    // createDef is the one that hands out a new object.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- FleeGivenIntruderBehaviour ----------------------------------------------

void FleeGivenIntruderBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"FleeGivenIntruderBehaviour::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "intruder", "", &Def::intruder, Symbol());
    defs.field<bool>(ValueType::Bool, "setSpawnerAsIntruder", "", &Def::setSpawnerAsIntruder, false);
    defs.field<bool>(ValueType::Bool, "setPlayerAsIntruder", "", &Def::setPlayerAsIntruder, false);
    const PropertyRegistrar<FleeGivenIntruderBehaviour> own{"FleeGivenIntruderBehaviour"};
    own.rw<Symbol, &FleeGivenIntruderBehaviour::intruderName, &FleeGivenIntruderBehaviour::setIntruderName>(
        ValueType::ObjectName, "intruder", "", Symbol());
    own.field<bool>(ValueType::Bool, "setSpawnerAsIntruder", "", &FleeGivenIntruderBehaviour::setSpawnerAsIntruder,
                    false);
    own.field<bool>(ValueType::Bool, "setPlayerAsIntruder", "", &FleeGivenIntruderBehaviour::setPlayerAsIntruder,
                    false);
}

void FleeGivenIntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    FleeIntruderBehaviour::onInitStage(def, stage);
    m_given.onInitStage(this, stage, setPlayerAsIntruder);
}

void FleeGivenIntruderBehaviour::release() {
    FleeIntruderBehaviour::release();
    m_given.node = PoolHandle();
}

void FleeGivenIntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    FleeIntruderBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // May come before the flags, because setName reads neither of them.
    setIntruderName(own->intruder);
    setSpawnerAsIntruder = own->setSpawnerAsIntruder;
    setPlayerAsIntruder = own->setPlayerAsIntruder;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 does nothing in GivenNode, so a reinit neither drops the node nor joins the events a
    // second time.
    if (reinit) onInitStage(nullptr, 1);
}

void FleeGivenIntruderBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    FleeIntruderBehaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->intruder = intruderName();
    own->setSpawnerAsIntruder = setSpawnerAsIntruder;
    own->setPlayerAsIntruder = setPlayerAsIntruder;
}

Component::Def* FleeGivenIntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FleeGivenIntruderBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
