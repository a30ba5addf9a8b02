/*
 * Sends an event a set delay after the brain enters the behaviour's state and, with repeat, again
 * after each further delay. One task made at stage 0 serves for all of this: enter and setEvent
 * schedule it, fire may schedule it again, leave cancels it and release gives it up.
 */
#include "components/ai/SendEventBehaviour.h"

#include "components/ai/Brain.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SendEventBehaviour, UpdatePhase::FixedLogic)

void SendEventBehaviour::registerProperties() {
    const char* delayHint = "step=0.1 min=0 max=10000";
    const PropertyRegistrar<Def> defs{"SendEventBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "delay", delayHint, &Def::delay, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<bool>(ValueType::Bool, "repeat", "", &Def::repeat, false);
    const PropertyRegistrar<SendEventBehaviour> own{"SendEventBehaviour"};
    own.field<f32>(ValueType::F32, "delay", delayHint, &SendEventBehaviour::delay, 0.0f);
    // Goes through setEvent so that a new path also gets its key. delay is a plain field and
    // counts from the next scheduling on.
    own.rw<Symbol, &SendEventBehaviour::event, &SendEventBehaviour::setEvent>(ValueType::SymbolName, "event", "",
                                                                                Symbol());
    own.field<bool>(ValueType::Bool, "repeat", "", &SendEventBehaviour::repeat, false);
}

void SendEventBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_eventKey = Symbol();
        // Running stage 0 again keeps a task that is still valid instead of making a second one.
        if (!TaskManager::instance().isValid(m_sendTask))
            m_sendTask = (new Task0<void, SendEventBehaviour>(this, &SendEventBehaviour::fire))->handle();
    } else if (stage == 3) {
        // A path set before stage 3 was stored without a key; this call resolves it.
        setEvent(m_event);
    }
}

void SendEventBehaviour::release() {
    // Passes true where leave passes false: leave keeps the task for the next enter, while here it
    // is done with.
    TaskManager::instance().cancel(m_sendTask, true);
    m_sendTask = PoolHandle();
    Behaviour::release();
}

void SendEventBehaviour::setEvent(Symbol path) {
    m_event = path;
    // An empty path leaves the old key in place, which is why fire tests m_event as well.
    if (m_initStage < 3 || path.empty()) return;
    m_eventKey = EventManager::eventKey(m_node, path.c_str());
    if (!active()) return;
    Brain* own = brain();
    if (!own || own->currentStateName() != stateName()) return;
    TaskManager& tasks = TaskManager::instance();
    // The wait starts afresh: with a delay of 2, a change made 1.5 into it fires 2 after the
    // change, not 0.5.
    tasks.cancel(m_sendTask, false);
    tasks.schedule(m_sendTask, false, false, delay);
}

void SendEventBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    TaskManager::instance().schedule(m_sendTask, false, false, delay);
}

void SendEventBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    TaskManager::instance().cancel(m_sendTask, false);
}

void SendEventBehaviour::fire() {
    if (!m_event.empty() && !m_eventKey.empty()) EventManager::instance().sendKey(m_eventKey, this);
    // A listener may have released this behaviour; its task is then gone.
    if (repeat && TaskManager::instance().isValid(m_sendTask))
        TaskManager::instance().schedule(m_sendTask, false, false, delay);
}

void SendEventBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // State and delay come before setEvent, which compares stateName() and may schedule with the
    // delay.
    bindState(own->state);
    delay = own->delay;
    setEvent(own->event);
    repeat = own->repeat;
    if (reinit) onInitStage(nullptr, 1);
}

void SendEventBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->delay = delay;
    own->event = m_event;
    own->repeat = repeat;
}

Component::Def* SendEventBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SendEventBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
