/*
 * Keeps what a creature knows of its intruder: the node, whether it is visible, the visible range
 * and the suspicion it causes. Changes of the intruder come in through setIntruder, which checks
 * the lock, stores the handle, updates the suspicion and then sends "intruderChanged". Losing the
 * intruder can leave the suspicion on for unsuspiciousDelay, timed by one task that is made at
 * stage 0, scheduled as needed and cancelled for good in release. Intruder and lock holder are
 * kept by handle and looked up at each use.
 */
#include "components/ai/WorldView.h"

#include "components/ai/LiveComponent.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(WorldView, UpdatePhase::None)

void WorldView::registerProperties() {
    const PropertyRegistrar<Def> defs{"WorldView::Def"};
    defs.field<bool>(ValueType::Bool, "suspicious", "", &Def::suspicious, false, false);
    defs.field<bool>(ValueType::Bool, "intruderAlwaysVisible", "", &Def::intruderAlwaysVisible, false);
    defs.field<bool>(ValueType::Bool, "intruderVisible", "", &Def::intruderVisible, false);
    defs.field<f32>(ValueType::F32, "visibleRange", "step=1 min=0 max=1000", &Def::visibleRange, 20.0f);
    defs.field<f32>(ValueType::F32, "unsuspiciousDelay", "step=0.1 min=0", &Def::unsuspiciousDelay, 0.0f);

    const PropertyRegistrar<WorldView> own{"WorldView"};
    own.field<bool>(ValueType::Bool, "suspicious", "", &WorldView::suspicious, false, false);
    own.field<bool>(ValueType::Bool, "intruderAlwaysVisible", "", &WorldView::intruderAlwaysVisible, false);
    own.rw<bool, &WorldView::intruderVisible, &WorldView::setIntruderVisible>(ValueType::Bool, "intruderVisible", "",
                                                                             false);
    // Writing visibleRange sets the saved and the current range together. The write-only
    // overrideVisibleRange below goes through setVisibleRange instead and has no field in the Def.
    own.rw<f32, &WorldView::visibleRange, &WorldView::setSavedVisibleRange>(ValueType::F32, "visibleRange",
                                                                            "step=1 min=0 max=1000", 20.0f);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<WorldView, f32, &WorldView::setVisibleRange>(
        ValueType::F32, "WorldView", "overrideVisibleRange", "", true));
    pm.registerProperty(new CallbackProperty<WorldView, &WorldView::resetVisibleRange>("WorldView",
                                                                                       "resetVisibleRange", ""));
    own.ro<Symbol, &WorldView::intruderName>(ValueType::SymbolName, "intruderName");
    own.field<f32>(ValueType::F32, "unsuspiciousDelay", "step=0.1 min=0", &WorldView::unsuspiciousDelay, 0.0f);
}

void WorldView::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 0) return;
    m_intruder = PoolHandle();
    m_lockHandle = PoolHandle();
    m_lockType = 0;
    EventManager& events = EventManager::instance();
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
        Event* event = events.getEvent(FixedSymbol(name));
        // An event that is not there or is already connected is skipped, so running stage 0 again
        // adds no second call of onSaved.
        if (!event || event->isConnected(this)) continue;
        event->connect<WorldView, &WorldView::onSaved>(this);
        events.addListener(this, event);
    }
    TaskManager& tasks = TaskManager::instance();
    // A task still valid from an earlier stage 0 is used again; making another would lose the
    // handle needed to cancel the first.
    if (!tasks.isValid(m_clearSuspicionTask))
        m_clearSuspicionTask =
            (new Task1<void, WorldView, bool>(this, &WorldView::setSuspicious, false))->handle();
}

void WorldView::release() {
    Component::release();
    TaskManager::instance().cancel(m_clearSuspicionTask, true);
    // The handle is emptied after the cancel, so that a later stage 0 finds no valid task and
    // makes a new one.
    m_clearSuspicionTask = PoolHandle();
}

Node* WorldView::intruder() const { return Node::get(m_intruder); }

Symbol WorldView::intruderName() const {
    const Node* node = intruder();
    return node ? node->fullName() : Symbol();
}

void WorldView::setSuspicious(bool on) {
    TaskManager& tasks = TaskManager::instance();
    // Any direct change ends a pending delay, so that an old timer cannot clear a suspicion that
    // was just raised. The task itself must survive this cancel, since setIntruder schedules the
    // same handle again; release passes true instead.
    if (tasks.isScheduled(m_clearSuspicionTask)) tasks.cancel(m_clearSuspicionTask, false);
    suspicious = on;
}

// Without a live intruder this is false, even with intruderAlwaysVisible set.
bool WorldView::intruderVisible() const { return intruder() && (m_intruderVisible || intruderAlwaysVisible); }

void WorldView::setSavedVisibleRange(f32 range) {
    m_savedVisibleRange = range;
    m_visibleRange = range;
}

const Component* WorldView::lockHolder() const { return liveComponent(m_lockType, m_lockHandle); }

void WorldView::setLockHolder(const Component* holder) {
    // The type id is stored beside the handle because liveComponent needs both to find the holder.
    // Null clears both and so opens the lock.
    m_lockHandle = holder ? holder->handle() : PoolHandle();
    m_lockType = holder ? holder->getType()->id : 0;
}

void WorldView::setIntruder(Node* newIntruder, const Component* writer) {
    const Component* holder = lockHolder();
    // While the lock is held only its holder may change the intruder, and a call with a null
    // writer is refused like that of a stranger.
    if (holder && holder != writer) return;
    // Giving the same node again, or null while there is no live intruder, ends here: no event is
    // sent, and neither the suspicion nor a running delay changes.
    if (newIntruder == intruder()) return;
    m_intruder = newIntruder ? newIntruder->handle() : PoolHandle();
    if (newIntruder) {
        setSuspicious(true);
    } else if (unsuspiciousDelay <= 0.0f) {
        setSuspicious(false);
    } else {
        // Scheduling again restarts the delay.
        TaskManager::instance().schedule(m_clearSuspicionTask, false, false, unsuspiciousDelay);
    }
    // The event goes out last, so listeners that ask for the intruder or the suspicion see the new
    // values. Before stage 3 the change is made without an event.
    if (m_initStage >= 3 && m_node) EventManager::instance().send(m_node, "intruderChanged", newIntruder);
}

void WorldView::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    suspicious = own->suspicious;
    intruderAlwaysVisible = own->intruderAlwaysVisible;
    m_intruderVisible = own->intruderVisible;
    // This replaces the current range too, so an override in force ends when a definition is read.
    setSavedVisibleRange(own->visibleRange);
    unsuspiciousDelay = own->unsuspiciousDelay;
    if (reinit) onInitStage(nullptr, 1);
}

void WorldView::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->suspicious = suspicious;
    own->intruderAlwaysVisible = intruderAlwaysVisible;
    own->intruderVisible = intruderVisible();
    own->visibleRange = m_visibleRange;
    own->unsuspiciousDelay = unsuspiciousDelay;
}

Component::Def* WorldView::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* WorldView::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
