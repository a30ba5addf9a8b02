/*
 * Draws shards to a pedestal, files them there and lights their places on a ring. Trigger events
 * add bodies to m_attracted and wake the component; update then takes each through two modes,
 * first to the attraction point and then to a slot of its own, and store ends the journey. The
 * count of stored shards lives in UniqueObjectManager, while m_filledSlots remembers only the
 * slots lit since it was last cleared, and freeSlot combines both. Child nodes and components are
 * bound at stage 3 as handles and resolved at each use, because they may vanish in between.
 */
#include "Kestrane/environment/ShardDropZone.h"

#include <algorithm>
#include <cmath>
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/environment/ShardProgressCircle.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "components/logic/UniqueObject.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/actions/ActionTargets.h"
#include "platform/Logger.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(ShardDropZone, UpdatePhase::FixedLogic)

namespace {

bool isHeld(Node* node) {
    auto* grabable = node ? node->getComponent<Grabable>() : nullptr;
    return grabable && grabable->isGrabbed();
}

void sendGlobal(const char* name, void* payload) {
    if (Event* event = EventManager::instance().getEvent(Symbol(name))) event->send(payload);
}

} // namespace

void ShardDropZone::registerProperties() {
    const PropertyRegistrar<Def> defs{"ShardDropZone::Def"};
    defs.field<V2f>(ValueType::Vec2f, "dampingRange", "", &Def::dampingRange, V2f(1.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "torqueFactor", "step=0.5 min=0", &Def::torqueFactor, 10.0f);
    defs.field<f32>(ValueType::F32, "timeToFinish", "step=0.5 min=0 max=10", &Def::timeToFinish, 2.0f);
    defs.field<f32>(ValueType::F32, "timeToInactivate", "step=0.5 min=0 max=10", &Def::timeToInactivate, 0.0f);
    defs.field<f32>(ValueType::F32, "timeToNextLevel", "step=0.5 min=0 max=10", &Def::timeToNextLevel, 5.0f);
    defs.field<bool>(ValueType::Bool, "enabled", "", &Def::enabled, false);
    defs.field<V2f>(ValueType::Vec2f, "velocityThresholds", "", &Def::velocityThresholds, V2f(2.0f, 0.5f));
    defs.field<V2f>(ValueType::Vec2f, "forceFactors", "", &Def::forceFactors, V2f(100.0f, 50.0f));
    defs.field<V2f>(ValueType::Vec2f, "distanceThresholds", "", &Def::distanceThresholds, V2f(5.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "daytimeDelta", "step=0.1 min=0 max=24", &Def::daytimeDelta, 1.0f);
    defs.field<f32>(ValueType::F32, "daytimeFadeDuration", "step=0.5 min=0 max=100", &Def::daytimeFadeDuration, 5.0f);

    using Z = ShardDropZone;
    const PropertyRegistrar<Z> shardDropZoneLive{"ShardDropZone"};
    shardDropZoneLive.field<V2f>(ValueType::Vec2f, "dampingRange", "", &Z::dampingRange, V2f(1.0f, 5.0f));
    shardDropZoneLive.field<f32>(ValueType::F32, "torqueFactor", "step=0.5 min=0", &Z::torqueFactor, 10.0f);
    shardDropZoneLive.field<f32>(ValueType::F32, "timeToFinish", "step=0.5 min=0 max=10", &Z::timeToFinish, 2.0f);
    shardDropZoneLive.field<f32>(ValueType::F32, "timeToInactivate", "step=0.5 min=0 max=10", &Z::timeToInactivate, 0.0f);
    shardDropZoneLive.field<f32>(ValueType::F32, "timeToNextLevel", "step=0.5 min=0 max=10", &Z::timeToNextLevel, 5.0f);
    // Goes through the setter so that a live edit also changes the overlay; daytimeFadeDuration
    // below does the same to reach the daytime node.
    shardDropZoneLive.rw<bool, &Z::enabled, &Z::setEnabled>(ValueType::Bool, "enabled", "", false);
    shardDropZoneLive.field<V2f>(ValueType::Vec2f, "velocityThresholds", "", &Z::velocityThresholds, V2f(2.0f, 0.5f));
    shardDropZoneLive.field<V2f>(ValueType::Vec2f, "forceFactors", "", &Z::forceFactors, V2f(100.0f, 50.0f));
    shardDropZoneLive.field<V2f>(ValueType::Vec2f, "distanceThresholds", "", &Z::distanceThresholds, V2f(5.0f, 5.0f));
    shardDropZoneLive.field<f32>(ValueType::F32, "daytimeDelta", "step=0.1 min=0 max=24", &Z::daytimeDelta, 1.0f);
    shardDropZoneLive.rw<f32, &Z::daytimeFadeDuration, &Z::setDaytimeFadeDuration>(ValueType::F32, "daytimeFadeDuration",
                                                                       "step=0.5 min=0 max=100", 5.0f);
    PropertyManager::instance().registerProperty(new CallbackProperty<Z, &Z::debugMerge>("ShardDropZone", "debugMerge", ""));
    shardDropZoneLive.ro<u32, &Z::numShardsStored>(ValueType::U32, "numShardsStored");
}

// ---- Lifecycle -------------------------------------------------------------------

void ShardDropZone::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 forgets what an earlier run bound; the handles stay empty until stage 3, and
    // overlay() and circle() find nothing until then.
    if (stage == 0) {
        m_enabled = false;
        m_attractPoint = PoolHandle();
        m_progressCircle = PoolHandle();
        m_overlay = PoolHandle();
        m_filledSlots.clear();
    } else if (stage == 1) {
        // The current value serves as fallback, so the default of 3 stands when the game has no
        // setting. The ring reads the same setting when it builds, which keeps the number of slots
        // equal to the number of shards asked for.
        m_shardsInArea = ShardProgressCircle::shardsNeeded(m_shardsInArea);
    } else if (stage == 3 && m_node) {
        EventManager& events = EventManager::instance();
        joinOnce(this, events.getNodeEvent(m_node, "attractTo_onEnter"), [](void* self, void* payload) {
            static_cast<ShardDropZone*>(self)->onAttractEnter(static_cast<Node*>(payload));
        });
        joinOnce(this, events.getNodeEvent(m_node, "attractTo_onExit"), [](void* self, void* payload) {
            static_cast<ShardDropZone*>(self)->onAttractExit(static_cast<Node*>(payload));
        });
        Node* attractPoint = m_node->findChild(Symbol("attractTo"), false);
        m_attractPoint = attractPoint ? attractPoint->handle() : PoolHandle();
        // The ring is looked for below the attraction point, so without that point there is no
        // ring either, and slotNode gives null: shards are then pulled to the fallback point and
        // stored there.
        Node* circleNode = attractPoint ? attractPoint->findChild(Symbol("progressCircle"), false) : nullptr;
        auto* ring = circleNode ? circleNode->getComponent<ShardProgressCircle>() : nullptr;
        m_progressCircle = ring ? ring->handle() : PoolHandle();
        Node* overlayNode = m_node->findChild(Symbol("overlay"), false);
        auto* sprite = overlayNode && overlayNode->isActive() ? overlayNode->getComponent<SpriteRenderer>() : nullptr;
        m_overlay = sprite ? sprite->handle() : PoolHandle();
        if (!attractPoint)
            TUL_LOG("ShardDropZone on '%s': no child 'attractTo'; bodies are pulled to the pedestal itself",
                    m_node->fullName().c_str());
        else if (!ring)
            TUL_LOG("ShardDropZone on '%s': no progress circle; shards are stored at the attraction point",
                    m_node->fullName().c_str());
        applyActive(false);
        if (const auto* container = m_node->getComponent<UniqueObject>())
            UniqueObjectManager::instance().registerContainer("shard", container);
        else
            TUL_LOG("ShardDropZone on '%s': no UniqueObject; stored shards are not filed",
                    m_node->fullName().c_str());
    }
}

void ShardDropZone::release() {
    m_attracted.clear();
    m_filledSlots.clear();
    Component::release();
}

// A request to wake a disabled zone reaches the base as false, so onAttractEnter needs no check of
// its own.
u32 ShardDropZone::applyActive(bool active) { return Component::applyActive(active && m_enabled); }

void ShardDropZone::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    dampingRange = def->dampingRange;
    torqueFactor = def->torqueFactor;
    timeToFinish = def->timeToFinish;
    timeToInactivate = def->timeToInactivate;
    timeToNextLevel = def->timeToNextLevel;
    setEnabled(def->enabled);
    velocityThresholds = def->velocityThresholds;
    forceFactors = def->forceFactors;
    distanceThresholds = def->distanceThresholds;
    daytimeDelta = def->daytimeDelta;
    setDaytimeFadeDuration(def->daytimeFadeDuration);
    if (reinit) onInitStage(nullptr, 1);
}

void ShardDropZone::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->dampingRange = dampingRange;
    def->torqueFactor = torqueFactor;
    def->timeToFinish = timeToFinish;
    def->timeToInactivate = timeToInactivate;
    def->timeToNextLevel = timeToNextLevel;
    def->enabled = m_enabled;
    def->velocityThresholds = velocityThresholds;
    def->forceFactors = forceFactors;
    def->distanceThresholds = distanceThresholds;
    def->daytimeDelta = daytimeDelta;
    def->daytimeFadeDuration = m_daytimeFadeDuration;
}

Component::Def* ShardDropZone::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShardDropZone::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Properties ------------------------------------------------------------------

void ShardDropZone::setEnabled(bool enabled) {
    m_enabled = enabled;
    // Without an overlay the flag is all that changes. With one, its node is switched along, at
    // size 80 x 80 and alpha 0.2 when on, 1 x 1 and alpha 0 when off.
    SpriteRenderer* sprite = overlay();
    if (!sprite || !sprite->getNode()) return;
    sprite->getNode()->setActive(enabled);
    sprite->setSize(enabled ? V2f(80.0f, 80.0f) : V2f(1.0f, 1.0f));
    sprite->setAlpha(enabled ? 0.2f : 0.0f);
}

void ShardDropZone::setDaytimeFadeDuration(f32 seconds) {
    // Stored first because the property call is given the address of the member. With no node
    // named daytime the value is just kept, ready for writeDef.
    m_daytimeFadeDuration = seconds;
    if (Node* daytime = Node::findNode(Symbol("daytime")))
        daytime->setComponentProperty("Daytime", "fadeDuration", &m_daytimeFadeDuration);
}

// Counts what is filed under this container's identity, including shards filed before this run.
// Without a UniqueObject it is 0, so the count can never reach a positive goal.
u32 ShardDropZone::numShardsStored() const {
    const auto* container = m_node ? m_node->getComponent<UniqueObject>() : nullptr;
    if (!container) return 0;
    return UniqueObjectManager::instance().getStoredCount("shard", container->identity());
}

void ShardDropZone::debugMerge() { sendGlobal("pedestalFull", this); }

SpriteRenderer* ShardDropZone::overlay() const { return Actions::liveComponent<SpriteRenderer>(m_overlay); }

ShardProgressCircle* ShardDropZone::circle() const { return Actions::liveComponent<ShardProgressCircle>(m_progressCircle); }

Node* ShardDropZone::slotNode(u32 slot) const {
    ShardProgressCircle* ring = circle();
    Node* ringNode = ring ? ring->getNode() : nullptr;
    if (!ringNode || slot >= ringNode->children().size()) return nullptr;
    return ringNode->children()[slot];
}

// ---- Entering and leaving --------------------------------------------------------

void ShardDropZone::onAttractEnter(Node* node) {
    // The trigger reports every dynamic body that comes near; the pedestal
    // takes shards alone. A crate pushed into the pull was stored as one:
    // it vanished and lit a slot that no shard could fill again.
    if (!node || !node->getComponent<Shard>()) return;
    if (auto* body = node->getComponent<Box2dBody>()) m_attracted.push_back({body->handle(), 0, Mode::ToAttractPoint});
    applyActive(true);
    sendGlobal("pedestalActive", this);
}

void ShardDropZone::onAttractExit(Node* node) {
    // A node destroyed inside the trigger leaves as null: what it held is
    // found among the gone bodies.
    dropGoneBodies();
    if (node) {
        auto* body = node->getComponent<Box2dBody>();
        for (auto it = m_attracted.begin(); body && it != m_attracted.end(); ++it) {
            if (it->body != body->handle()) continue;
            // Undoes the damping that attract set, or the shard would go on being slowed in the
            // open as if near the pedestal.
            body->resetLinearDamping();
            m_attracted.erase(it);
            // Sent only when a holder carries the shard out; one that drifts out unheld leaves
            // without an event. The break must follow because erase has invalidated the iterator.
            if (isHeld(node)) sendGlobal("pedestalInactive", this);
            break;
        }
    }
    if (m_attracted.empty()) applyActive(false);
}

void ShardDropZone::dropGoneBodies() {
    for (auto it = m_attracted.begin(); it != m_attracted.end();) {
        if (Actions::liveComponent<Box2dBody>(it->body))
            ++it;
        else
            it = m_attracted.erase(it);
    }
}

// ---- The pull --------------------------------------------------------------------

f32 ShardDropZone::attract(Box2dBody* body, V2f target, f32 forceFactor) {
    Node* node = body ? body->getNode() : nullptr;
    if (!node) return 0.0f;
    const V2f offset = target - node->position();
    const f32 d = std::sqrt(offset.x * offset.x + offset.y * offset.y);
    // At the target there is no direction to divide by d; written as a negation, the test also
    // stops a distance that is not a number.
    if (!(d > 1e-6f)) return d;
    // The damping starts to rise 15 units out and is full at 3. With dampingRange (1, 5), d = 15
    // gives t 0 and damping 1, d = 9 gives 0.5 and 3, d = 3 gives 1 and 5.
    f32 t = (15.0f - d) / 12.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    body->setLinearDamping(dampingRange.x + (dampingRange.y - dampingRange.x) * t);
    // Dividing by d leaves a unit direction, so the force is equally strong at every distance; it
    // is the damping that slows the approach.
    body->applyForceAtCenter(V2f(offset.x / d * forceFactor, offset.y / d * forceFactor), true);
    return d;
}

f32 ShardDropZone::pullOn(const Box2dBody* body, f32 forceFactor) const {
    if (!body || !isHeld(body->getNode())) return forceFactor;
    // A held shard is pulled, but what pulls it pulls its holder too, on
    // the grab's rope: the pedestal's full pull, many times the bird's
    // own weight, towed the bird that stood beside the shards with one
    // in its feet up into the ring and threw it on past the pedestal. Up
    // to its own weight the pull takes no more from the holder than the
    // shard it carries already does; let go, the shard gets the full pull.
    const V2f g = Box2dManager::gravity();
    // With gravity (0, -10) and gravityScale 1 this is 10, so a factor of 100 falls to 10 and a
    // factor of 5 stays 5; fabs keeps a negative scale from turning the pull round.
    const f32 weight = std::sqrt(g.x * g.x + g.y * g.y) * std::fabs(body->gravityScale());
    return std::min(forceFactor, weight);
}

void ShardDropZone::update(u32 /*phase*/) {
    if (!m_node) return;
    dropGoneBodies();
    if (m_attracted.empty()) {
        applyActive(false);
        return;
    }
    Node* attractPoint = Node::get(m_attractPoint);
    const V2f attractTarget = attractPoint ? attractPoint->worldPosition() : m_node->worldPosition();
    // Storing sends events whose listeners may add or remove entries: walk
    // by index and re-check each entry.
    for (std::size_t i = 0; i < m_attracted.size(); ++i) {
        Box2dBody* body = Actions::liveComponent<Box2dBody>(m_attracted[i].body);
        if (!body || !body->getNode()) continue;
        Node* node = body->getNode();
        if (m_attracted[i].mode == Mode::ToAttractPoint) {
            const f32 d = attract(body, attractTarget, pullOn(body, forceFactors.x));
            // The shard must be active, near, slow and let go in the same step. By default that is
            // closer than 5 and slower than 2; one that arrives too fast keeps being pulled and
            // damped until it is slow enough.
            if (node->isActive() && d < distanceThresholds.x && body->velocityLength() < velocityThresholds.x &&
                !isHeld(node)) {
                // A slot of its own: counting the entries, as the plain
                // rule does, gave two shards in the pull at once one slot,
                // and the second stored lit no new one.
                m_attracted[i].slot = freeSlot();
                // Switched after freeSlot has run: freeSlot counts entries in ToSlot mode, and
                // this one would otherwise block the slot number left in it. The pull towards the
                // slot starts with the next update.
                m_attracted[i].mode = Mode::ToSlot;
            }
        } else {
            Node* slot = slotNode(m_attracted[i].slot);
            const f32 d = attract(body, slot ? slot->worldPosition() : attractTarget, pullOn(body, forceFactors.y));
            // The active test also keeps a stored shard from being stored twice, since store
            // switches its node off but leaves the entry in the list.
            if (node->isActive() && d < distanceThresholds.y && body->velocityLength() < velocityThresholds.y &&
                !isHeld(node))
                store(body, m_attracted[i].slot);
        }
    }
}

u32 ShardDropZone::freeSlot() const {
    const u32 stored = numShardsStored();
    const u32 filledHere = static_cast<u32>(m_filledSlots.size());
    // Shards from before this run fill the ring from slot 0 up, so the search starts behind them:
    // 3 stored with 1 filled here makes 2 earlier ones, in slots 0 and 1. The guard gives 0 when a
    // shard lit a slot without being filed, where the unsigned difference would wrap.
    const u32 earlier = stored > filledHere ? stored - filledHere : 0;
    // Ends because the taken slots come from finite lists. With earlier 1, slot 1 filled and slot
    // 2 promised to a shard on its way, the result is 3; it may lie past the ring's last element,
    // which slotNode answers with null.
    for (u32 slot = earlier;; ++slot) {
        bool taken = std::find(m_filledSlots.begin(), m_filledSlots.end(), slot) != m_filledSlots.end();
        for (const AttractedBody& entry : m_attracted)
            taken = taken || (entry.mode == Mode::ToSlot && entry.slot == slot);
        if (!taken) return slot;
    }
}

void ShardDropZone::store(Box2dBody* body, u32 slot) {
    Node* node = body->getNode();
    // Taken before the events go out, because body itself cannot be asked once a listener has
    // destroyed it.
    const PoolHandle bodyHandle = body->handle();
    const auto* container = m_node->getComponent<UniqueObject>();
    if (const auto* object = node->getComponent<UniqueObject>(); object && container)
        UniqueObjectManager::instance().storeInContainer(container->identity(), object->identity());
    sendGlobal("shardReturned", this);
    EventManager::instance().send(node, "shardReturned", this);
    // The listeners may have destroyed the shard.
    if (!Actions::liveComponent<Box2dBody>(bodyHandle)) return;
    node->setActive(false);
    m_filledSlots.push_back(slot);
    if (ShardProgressCircle* ring = circle()) ring->showElement(slot);
    // Filed above, the shard is already counted: with 3 asked for, the third store starts the
    // delay of timeToFinish.
    if (numShardsStored() >= m_shardsInArea) EventManager::instance().sendDelayed(Symbol("pedestalFull"), this, timeToFinish);
}

} // namespace TulvarGames
