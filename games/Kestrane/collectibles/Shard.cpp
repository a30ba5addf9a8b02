/*
 * Ties a physical object to the event system: it announces itself, turns grab and water events
 * into shard events on its own node, and lets other nodes react to touching it. Shard builds a
 * one-shot task at init stage 0; at stage 4 it joins its events, schedules that task after a
 * random delay and sees to the body's collision group. ShardCollision joins its events at stage 2
 * and recognises a shard by the Shard component on the other node. The task handle must stay in
 * step with the task, so it is cancelled before it is replaced and on release.
 */
#include "Kestrane/collectibles/Shard.h"

#include <cmath>
#include <cstdlib>

#include "Kestrane/fire/Burnable.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/ContactInfo.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Shard, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ShardCollision, UpdatePhase::None)

// ---- Shard -------------------------------------------------------------------------

void Shard::registerProperties() {}

void Shard::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A shard taken again from its pool starts with a task of its own.
        TaskManager::instance().cancel(m_announceTask, true);
        // The task is only built here and waits for stage 4 to schedule it.
        auto* task = new Task0<void, Shard>(this, &Shard::announceCreated);
        m_announceTask = task->handle();
        if (m_node) m_node->addTags(shardTag, false);
    } else if (stage == 4) {
        connectEvents();
        const double r = static_cast<double>(std::rand());
        // Spreads the announcements, so that shards starting together do not all speak at once:
        // rand() at 0 gives 0.01, at 1073741823 about 0.255, and at 2147483647 the upper end of
        // 0.5.
        const double delay = 0.01 + 0.49 * r / 2147483647.0;
        TaskManager::instance().schedule(m_announceTask, true, false, static_cast<f32>(delay));
        Box2dBody* body = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
        if (!body) {
            // A missing body is reported but stops nothing: the events and the announcement are
            // already set up above.
            TUL_LOG_ERROR("Shard on %s has no Box2dBody: its parts get no collision group of their own",
                          m_node ? m_node->fullName().c_str() : "?");
        } else if (body->collisionGroup() == 0) {
            // A group other than 0 is kept; only a body that has none yet gets one of its own.
            body->assignUniqueCollisionGroup();
        }
    }
}

void Shard::connectEvents() {
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    joinOnce(this, events.getNodeEvent(m_node, "onAttach"),
             [](void* self, void* payload) { static_cast<Shard*>(self)->onAttached(static_cast<Node*>(payload)); });
    joinOnce(this, events.getNodeEvent(m_node, "onDetach"),
             [](void* self, void* payload) { static_cast<Shard*>(self)->onDetached(static_cast<Node*>(payload)); });
    // Both water events share one handler, and their payload is dropped because onWaterTouched
    // works on the shard's own node. A second event that arrives after the fire is out sends
    // nothing.
    for (const char* name : {"onWaterEntered", "onWaterfallEntered"})
        joinOnce(this, events.getNodeEvent(m_node, name),
                 [](void* self, void*) { static_cast<Shard*>(self)->onWaterTouched(); });
}

void Shard::release() {
    // A task that already ran was deleted with its run: the cancel finds
    // nothing then.
    TaskManager::instance().cancel(m_announceTask, true);
    // Leaves no stale handle behind for the cancel at the next stage 0.
    m_announceTask = PoolHandle();
    Component::release();
}

u32 Shard::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    // The base runs first, so the event comes from a component that is already active. Each
    // activation announces in addition to the delayed task, so a listener can hear of the same
    // shard more than once and has to cope with that.
    if (active) announceCreated();
    return state;
}

void Shard::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    if (reinit) onInitStage(nullptr, 1);
}

void Shard::writeDef(Component::Def* base) const { Component::writeDef(base); }

Component::Def* Shard::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Shard::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Shard::announceCreated() {
    if (m_node) EventManager::instance().send(m_node, "shardCreated", this);
}

// onAttached and onDetached differ only in the event name they pass. The payload sent is the
// shard, so a listener does not learn from it who the grabber was.
void Shard::reportGrab(Node* grabber, const char* event) {
    if (!grabber || !m_node) return;
    // By type name: the playable character belongs to the game's player code.
    if (!ComponentManager::findComponentByTypeName(Symbol("PlayableCharacter"), grabber->components())) return;
    EventManager::instance().send(m_node, event, this);
}

void Shard::onAttached(Node* grabber) { reportGrab(grabber, "shardTaken"); }

void Shard::onDetached(Node* grabber) { reportGrab(grabber, "shardReleased"); }

void Shard::onWaterTouched() {
    if (!m_node) return;
    // This start value decides when no property fills it in: the shard then counts as not burning
    // and no event goes out.
    bool burning = false;
    m_node->getComponentProperty("Burnable", "isBurning", &burning);
    if (!burning) return;
    const bool off = false;
    // Cleared before the event is sent, so a listener that reads the flag finds the fire already
    // out.
    m_node->setComponentProperty("Burnable", "isBurning", &off);
    EventManager::instance().send(m_node, "waterExtinguish", this);
}

// ---- ShardCollision --------------------------------------------------------------

void ShardCollision::registerProperties() {
    PropertyRegistrar<Def>{"ShardCollision::Def"}.field<bool>(ValueType::Bool, "burn", "", &Def::burn, true, false);
    PropertyRegistrar<ShardCollision>{"ShardCollision"}.field<bool>(ValueType::Bool, "burn", "",
                                                                    &ShardCollision::burn, true, false);
}

void ShardCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 2 || !m_node) return;
    EventManager& events = EventManager::instance();
    joinOnce(this, events.getNodeEvent(m_node, "onPostSolveCollision"), [](void* self, void* payload) {
        // The handler takes a reference, so a null payload has to stop here. The fire trigger's
        // node below may be null, because its handler checks for that itself.
        if (payload) static_cast<ShardCollision*>(self)->onPostSolveContact(*static_cast<const ContactInfo*>(payload));
    });
    joinOnce(this, events.getNodeEvent(m_node, "fireTrigger_onEnter"), [](void* self, void* payload) {
        static_cast<ShardCollision*>(self)->onFireTriggerEnter(static_cast<Node*>(payload));
    });
}

void ShardCollision::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    burn = static_cast<const Def*>(base)->burn;
    if (reinit) onInitStage(nullptr, 1);
}

void ShardCollision::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->burn = burn;
}

Component::Def* ShardCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShardCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void ShardCollision::onPostSolveContact(const ContactInfo& contact) {
    // Box2D reports a solved contact in each step it lasts, so a shard that keeps pressing against
    // the node can send this event many times over.
    const Node* other = contact.otherBody ? contact.otherBody->getNode() : nullptr;
    if (!other || !other->getComponent<Shard>() || !m_node) return;
    EventManager::instance().send(m_node, "shardCollision", this);
}

void ShardCollision::onFireTriggerEnter(Node* intruder) {
    // The flag is read when the event arrives, so changing burn takes effect at once and needs no
    // new join.
    if (!burn || !intruder || !m_node) return;
    if (!intruder->getComponent<Shard>()) return;
    const Burnable* fire = intruder->getComponent<Burnable>();
    if (!fire || !fire->isBurning()) return;
    // Points from the shard to this node. With the node at (5, 6) and the shard at (2, 2), d is
    // (3, 4), squared is 25 and the factor 0.2, which gives (0.6, 0.8).
    V2f d = m_node->position() - intruder->position();
    const f32 squared = d.x * d.x + d.y * d.y;
    // Two nodes at the same spot would divide by zero. They keep the zero vector instead, so a
    // listener cannot count on a length of 1.
    if (squared != 0.0f) d = d * (1.0f / std::sqrt(squared));
    // The payload is the address of a local and ends with this call; a listener that needs the
    // direction later has to copy it.
    EventManager::instance().send(m_node, "stunByFire", &d);
}

} // namespace TulvarGames
