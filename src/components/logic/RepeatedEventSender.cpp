/*
 * Sends a node event again and again through a single task that reschedules itself. start leads to
 * fire either directly or after a delay, and fire sends, then calls scheduleNext for the next
 * round. The chain ends when stop cancels the task, the component is inactive at a firing, the
 * interval isn't positive or the repeats are used up. The task is made at stage 2, and the start
 * and stop events are connected at stage 3.
 */
#include "components/logic/RepeatedEventSender.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/EventManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(RepeatedEventSender, UpdatePhase::None)

namespace {
// The two tags must differ, so that replacing one event's connection leaves the other in place.
constexpr EventConnections::Tag repeatedEventSenderStartTag = 0;
constexpr EventConnections::Tag repeatedEventSenderStopTag = 1;
constexpr const char* repeatedEventSenderSecondsHint = "step=0.1 min=0 max=100";
constexpr const char* countHint = "step=1 min=-1 max=1000";

// A live task that will still run when scheduled.
bool usableTask(PoolHandle handle) {
    // A task marked for deletion can still be found by its handle, so finding it isn't enough.
    const TaskBase* task = TaskManager::instance().getTask(handle);
    return task && !task->pendingDelete();
}
} // namespace

void RepeatedEventSender::registerProperties() {
    using Self = RepeatedEventSender;
    const PropertyRegistrar<Def> defs{"RepeatedEventSender::Def"};
    defs.field<f32>(ValueType::F32, "interval", repeatedEventSenderSecondsHint, &Def::interval, 1.0f);
    defs.field<f32>(ValueType::F32, "intervalRange", repeatedEventSenderSecondsHint, &Def::intervalRange, 0.0f);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<bool>(ValueType::Bool, "autostart", "", &Def::autostart, false);
    defs.field<bool>(ValueType::Bool, "delayFirst", "", &Def::delayFirst, true);
    defs.field<i32>(ValueType::I32, "repeatCount", countHint, &Def::repeatCount, -1);
    defs.field<Symbol>(ValueType::SymbolName, "startEvent", "", &Def::startEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "stopEvent", "", &Def::stopEvent, Symbol());

    const PropertyRegistrar<Self> own{"RepeatedEventSender"};
    // interval, startEvent and stopEvent have setters because a change may restart the chain or
    // move a connection. The other fields are simply read when they are next needed.
    own.rw<f32, &Self::interval, &Self::setInterval>(ValueType::F32, "interval", repeatedEventSenderSecondsHint, 1.0f);
    own.field<f32>(ValueType::F32, "intervalRange", repeatedEventSenderSecondsHint, &Self::intervalRange, 0.0f);
    own.field<Symbol>(ValueType::SymbolName, "event", "", &Self::event, Symbol());
    own.field<bool>(ValueType::Bool, "autostart", "", &Self::autostart, false);
    own.field<bool>(ValueType::Bool, "delayFirst", "", &Self::delayFirst, true);
    own.field<i32>(ValueType::I32, "repeatCount", countHint, &Self::repeatCount, -1);
    own.rw<Symbol, &Self::startEvent, &Self::setStartEvent>(ValueType::SymbolName, "startEvent", "", Symbol());
    own.rw<Symbol, &Self::stopEvent, &Self::setStopEvent>(ValueType::SymbolName, "stopEvent", "", Symbol());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Self, &Self::start>("RepeatedEventSender", "start", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::stop>("RepeatedEventSender", "stop", ""));
}

void RepeatedEventSender::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Only the handle is dropped here; cancelling the task is left to release.
        m_repeatTask = PoolHandle();
        m_connections.forget();
        sentCount = 0;
    } else if (stage == 2) {
        sentCount = 0;
        // A component that passes stage 2 again keeps the task it has.
        ensureTask();
    } else if (stage == 3) {
        // The stop event is connected first, because setStartEvent may autostart and, without
        // delayFirst, send at once. A listener's stop event then already finds its connection.
        setStopEvent(m_stopEvent);
        setStartEvent(m_startEvent);
    }
}

// Returns whether there is a task to schedule. The task is kept by handle only, and the new handle
// is tested as well, so a task that can't be used makes start do nothing.
bool RepeatedEventSender::ensureTask() {
    if (usableTask(m_repeatTask))
        return true;
    auto* task = new Task0<void, RepeatedEventSender>(this, &RepeatedEventSender::fire);
    m_repeatTask = task->handle();
    return usableTask(m_repeatTask);
}

void RepeatedEventSender::release() {
    // The task calls fire on this object, so it is cancelled before the component is released.
    TaskManager::instance().cancel(m_repeatTask, true);
    m_repeatTask = PoolHandle();
    Component::release();
    m_connections.forget();
}

void RepeatedEventSender::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    // The delays are drawn from interval +- intervalRange: neither may be
    // other than a number of seconds, nor the range reach below zero. An
    // interval it can't use leaves it inert after its first send, as an
    // interval of 0 does.
    const Def defaults;
    // The interval has to be set first, since it is the upper limit for intervalRange: an interval
    // of 2 allows a range of up to 2, which makes the shortest delay 0.
    setInterval(DataChecks::atLeast(this, "interval", own.interval, 0.0f, 0.0f));
    intervalRange = DataChecks::within(this, "intervalRange", own.intervalRange, 0.0f, std::max(m_interval, 0.0f),
                                       defaults.intervalRange);
    event = own.event;
    autostart = own.autostart;
    delayFirst = own.delayFirst;
    // -1 repeats for ever.
    repeatCount = static_cast<i32>(DataChecks::count(this, "repeatCount", own.repeatCount, -1, 0x7FFFFFFF, defaults.repeatCount));
    setStartEvent(own.startEvent);
    setStopEvent(own.stopEvent);
    if (reinit)
        onInitStage(nullptr, 1);
}

void RepeatedEventSender::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.interval = m_interval;
    own.intervalRange = intervalRange;
    own.event = event;
    own.autostart = autostart;
    own.delayFirst = delayFirst;
    own.repeatCount = repeatCount;
    own.startEvent = m_startEvent;
    own.stopEvent = m_stopEvent;
}

Component::Def* RepeatedEventSender::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RepeatedEventSender::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void RepeatedEventSender::start() {
    // Before stage 2 there is no task to run on.
    if (initStage() < 2 || !ensureTask())
        return;
    // A start while the chain runs begins it anew: the pending firing is dropped and the count
    // returns to 0, so two chains never overlap.
    TaskManager::instance().cancel(m_repeatTask, false);
    sentCount = 0;
    // With delayFirst the first send waits for one drawn delay. If the interval is 0 as well,
    // scheduleNext returns at once and nothing is sent.
    if (delayFirst)
        scheduleNext();
    else
        fire();
}

// Leaves the task itself in place so that start can schedule it again.
void RepeatedEventSender::stop() { TaskManager::instance().cancel(m_repeatTask, false); }

void RepeatedEventSender::fire() {
    // An inactive component doesn't reschedule, so the chain ends here and takes another start to
    // resume.
    if (!isActive())
        return;
    // The firing counts even when event is empty, so repeatCount runs down either way.
    ++sentCount;
    if (!event.empty()) {
        EventManager::instance().send(m_node, event.c_str(), this);
        // A listener may have released the sender.
        if (state() == 0)
            return;
    }
    scheduleNext();
}

void RepeatedEventSender::scheduleNext() {
    // Written as a negation so that NaN ends the chain too.
    if (!(m_interval > 0.0f))
        return;
    // repeatCount counts the sends after the first. With 2, the counts 1 and 2 schedule another
    // firing and 3 doesn't, giving three sends; 0 gives one. A negative count skips the test,
    // which also keeps the cast to unsigned in range.
    if (repeatCount >= 0 && sentCount > static_cast<u32>(repeatCount))
        return;
    const f32 low = m_interval - intervalRange;
    const f32 high = m_interval + intervalRange;
    // Interval 2 with range 0.5 gives the limits 1.5 and 2.5, and a fraction of 0.25 then gives a
    // delay of 1.75.
    const f32 delay = static_cast<f32>(static_cast<f64>(low) + randomFraction() * static_cast<f64>(high - low));
    TaskManager::instance().schedule(m_repeatTask, false, false, delay);
}

void RepeatedEventSender::setInterval(f32 interval) {
    m_interval = interval;
    // Restarting makes the new interval count at once. Without autostart a firing already
    // scheduled keeps its old delay, and the new interval applies from the next one.
    if (initStage() >= 4 && autostart)
        start();
}

// The connection takes a plain function and passes back the listener given to connect, which is
// this component.
void RepeatedEventSender::startThunk(void* listener, void*) { static_cast<RepeatedEventSender*>(listener)->start(); }

void RepeatedEventSender::stopThunk(void* listener, void*) { static_cast<RepeatedEventSender*>(listener)->stop(); }

void RepeatedEventSender::setStartEvent(Symbol name) {
    // The old connection goes first, or the former event would still start the chain. Before stage
    // 3 the name is only stored, and stage 3 calls this method again to connect it.
    m_connections.disconnect(repeatedEventSenderStartTag, this);
    m_startEvent = name;
    if (initStage() < 3)
        return;
    if (!name.empty())
        m_connections.connect(repeatedEventSenderStartTag, m_node, name, this, &RepeatedEventSender::startThunk);
    // Runs for an empty name too, which is how a sender without a start event gets going at stage
    // 3.
    if (autostart) {
        stop();
        start();
    }
}

// Changing the stop event leaves a running chain alone; only a later event of the new name ends
// it.
void RepeatedEventSender::setStopEvent(Symbol name) {
    m_connections.disconnect(repeatedEventSenderStopTag, this);
    m_stopEvent = name;
    if (initStage() >= 3 && !name.empty())
        m_connections.connect(repeatedEventSenderStopTag, m_node, name, this, &RepeatedEventSender::stopThunk);
}

} // namespace TUL
