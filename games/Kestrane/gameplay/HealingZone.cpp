/*
 * Turns enter and leave events into repeating heal tasks, one per node inside, kept in a map from
 * the node's handle to its task. The two name setters pass through one reconnect step that drops
 * the old connection, makes the new one and hands back the key for the next change. An enter event
 * then schedules a task whose ticks send "heal" to the node, and a leave event cancels it. The
 * tasks call back into this component, so release cancels them before the base class lets go.
 */
#include "Kestrane/gameplay/HealingZone.h"

#include <algorithm>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

// No update phase is asked for, since the heals come from scheduled tasks.
TUL_REGISTER_COMPONENT(HealingZone, UpdatePhase::None)

void HealingZone::registerProperties() {
    const PropertyRegistrar<Def> defs{"HealingZone::Def"};
    defs.field<f32>(ValueType::F32, "healingInterval", "min=0 step=0.1", &Def::healingInterval, 1.0f);
    defs.field<Symbol>(ValueType::SymbolName, "enterEventName", "", &Def::enterEventName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "leaveEventName", "", &Def::leaveEventName, Symbol());
    const PropertyRegistrar<HealingZone> own{"HealingZone"};
    // A plain field: a new interval counts for periods started afterwards, while running tasks
    // keep the one they were scheduled with.
    own.field<f32>(ValueType::F32, "healingInterval", "min=0 step=0.1", &HealingZone::healingInterval, 1.0f);
    // Goes through the setter, so that a change at run time also moves the connection and not just
    // the stored name.
    own.rw<Symbol, &HealingZone::enterEventName, &HealingZone::setEnterEventName>(ValueType::SymbolName,
                                                                                  "enterEventName", "", Symbol());
    own.rw<Symbol, &HealingZone::leaveEventName, &HealingZone::setLeaveEventName>(ValueType::SymbolName,
                                                                                  "leaveEventName", "", Symbol());
}

void HealingZone::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_enterKey = Symbol();
        m_leaveKey = Symbol();
        m_tasks.clear();
        return;
    }
    if (stage != 3) return;
    // The names may have been set before there was a node to build the default event's key from,
    // so both are connected again here. Repeating this is harmless: the old key is disconnected
    // first.
    setEnterEventName(m_enterEventName);
    setLeaveEventName(m_leaveEventName);
}

void HealingZone::release() {
    TaskManager& tasks = TaskManager::instance();
    for (const auto& [target, task] : m_tasks) tasks.cancel(task, true);
    m_tasks.clear();
    m_enterKey = Symbol();
    m_leaveKey = Symbol();
    Component::release();
}

// Returns the key now connected, or an empty one if there is no event; the caller must store it,
// as it is the only way to find the old event next time.
Symbol HealingZone::reconnect(Symbol oldKey, const char* ownEvent, Symbol name, bool enter) {
    EventManager& events = EventManager::instance();
    if (!oldKey.empty()) {
        if (Event* old = events.findEvent(oldKey)) {
            old->disconnect(this);
            events.forgetListener(this, old);
        }
    }
    // With the name "poolEntered" that name itself is the key; with an empty name the key is built
    // from the node and "onEnter" or "onExit", and without a node it stays empty.
    const Symbol key = name.empty() ? (m_node ? EventManager::eventKey(m_node, ownEvent) : Symbol()) : name;
    Event* event = events.getEvent(key);
    if (!event) return Symbol();
    if (!event->isConnected(this)) {
        if (enter)
            event->connect(this, [](void* self, void* payload) {
                static_cast<HealingZone*>(self)->startHealing(static_cast<Node*>(payload));
            });
        else
            event->connect(this, [](void* self, void* payload) {
                static_cast<HealingZone*>(self)->stopHealing(static_cast<Node*>(payload));
            });
    }
    events.addListener(this, event);
    return key;
}

void HealingZone::setEnterEventName(Symbol name) {
    m_enterEventName = name;
    m_enterKey = reconnect(m_enterKey, "onEnter", name, true);
}

void HealingZone::setLeaveEventName(Symbol name) {
    m_leaveEventName = name;
    m_leaveKey = reconnect(m_leaveKey, "onExit", name, false);
}

void HealingZone::startHealing(Node* entering) {
    if (!entering) return;
    const PoolHandle target = entering->handle();
    TaskManager& tasks = TaskManager::instance();
    // A node that enters again starts a new period.
    stopTask(target);
    // The task carries the handle and not the pointer, so a node destroyed between two ticks is
    // noticed when the handle is looked up.
    auto* task = new Task1<void, HealingZone, PoolHandle>(this, &HealingZone::healTick, target);
    // An interval of 0 heals at every task run, once a frame.
    if (healingInterval < 0.0f)
        DataChecks::reportOnce(this, "healingInterval", DataChecks::text(healingInterval), "is below 0",
                               "the zone heals as with 0, once a frame");
    m_tasks[target] = tasks.schedule(task->handle(), false, true, std::max(healingInterval, 0.0f));
}

// Does nothing for a node that has no task, which startHealing relies on when a node enters for
// the first time.
void HealingZone::stopTask(PoolHandle target) {
    auto it = m_tasks.find(target);
    if (it == m_tasks.end()) return;
    TaskManager::instance().cancel(it->second, true);
    m_tasks.erase(it);
}

void HealingZone::stopHealing(Node* leaving) {
    if (leaving && m_tasks.count(leaving->handle())) {
        stopTask(leaving->handle());
        return;
    }
    // A leave that names nobody inside (a global event, a node gone
    // already) ends every period: no task may heal on without end.
    TaskManager& tasks = TaskManager::instance();
    for (const auto& [target, task] : m_tasks) tasks.cancel(task, true);
    m_tasks.clear();
}

void HealingZone::healTick(PoolHandle target) {
    Node* node = Node::get(target);
    if (!node) {
        stopTask(target);
        return;
    }
    // An inactive zone skips the heal but keeps the task, so healing goes on once it is active
    // again.
    if (!isActive()) return;
    // Lives during the send, which is all Health reads it for.
    f32 amount = healAmount;
    EventManager::instance().send(node, "heal", &amount);
}

void HealingZone::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    healingInterval = def->healingInterval;
    setEnterEventName(def->enterEventName);
    setLeaveEventName(def->leaveEventName);
    // The base was told not to reinitialise, so that this runs only after the values above are in
    // place.
    if (reinit) onInitStage(nullptr, 1);
}

void HealingZone::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->healingInterval = healingInterval;
    def->enterEventName = m_enterEventName;
    def->leaveEventName = m_leaveEventName;
}

Component::Def* HealingZone::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared instance, built at the first call and never freed; callers must not delete it.
const Component::Def* HealingZone::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
