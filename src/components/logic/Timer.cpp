/*
 * Measures a span of game time from a stored start time and leaves the warning and the alarm to
 * delayed sends, so elapsed and remaining time are worked out from the clock when asked for.
 * Starting, resuming and changing the length of a running countdown all go through reschedule,
 * which keeps one pending send per handle. Stopping stores the elapsed time and cancels both
 * sends; resuming moves the start time back by that amount. Repeating runs through the alarm event
 * itself: setRepeat joins the timer to it, and onAlarmRepeat calls start again when it is sent.
 */
#include "components/logic/Timer.h"

#include <algorithm>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/logic/EventConnections.h"
#include "core/EventManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Timer, UpdatePhase::None)

void Timer::registerProperties() {
    const PropertyRegistrar<Def> defs{"Timer::Def"};
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, 60.0f);
    defs.field<f32>(ValueType::F32, "alarmWarningDuration", "", &Def::alarmWarningDuration, 3.0f);
    defs.field<bool>(ValueType::Bool, "exceedDuration", "", &Def::exceedDuration, true);
    defs.field<Symbol>(ValueType::SymbolName, "startEventName", "", &Def::startEventName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "alarmEventName", "", &Def::alarmEventName, FixedSymbol("alarm"));
    defs.field<Symbol>(ValueType::SymbolName, "alarmPostponedEventName", "", &Def::alarmPostponedEventName,
                       FixedSymbol("alarmPostponed"));
    defs.field<Symbol>(ValueType::SymbolName, "alarmWarningEventName", "", &Def::alarmWarningEventName,
                       FixedSymbol("alarmWarning"));
    defs.field<bool>(ValueType::Bool, "repeat", "", &Def::repeat, false);
    defs.field<bool>(ValueType::Bool, "autostart", "", &Def::autostart, false);
    const PropertyRegistrar<Timer> live{"Timer"};
    // The live duration goes through setDuration because a running countdown has to be scheduled
    // again for its new length; the plain fields below are written without that step.
    live.rw<f32, &Timer::duration, &Timer::setDuration>(ValueType::F32, "duration", "", 60.0f);
    live.field<f32>(ValueType::F32, "alarmWarningDuration", "", &Timer::alarmWarningDuration, 3.0f);
    live.field<bool>(ValueType::Bool, "exceedDuration", "", &Timer::exceedDuration, true);
    live.field<Symbol>(ValueType::SymbolName, "startEventName", "", &Timer::startEventName, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "alarmEventName", "", &Timer::alarmEventName, FixedSymbol("alarm"));
    live.field<Symbol>(ValueType::SymbolName, "alarmPostponedEventName", "", &Timer::alarmPostponedEventName,
                       FixedSymbol("alarmPostponed"));
    live.field<Symbol>(ValueType::SymbolName, "alarmWarningEventName", "", &Timer::alarmWarningEventName,
                       FixedSymbol("alarmWarning"));
    live.field<bool>(ValueType::Bool, "repeat", "", &Timer::repeat, false);
    live.field<bool>(ValueType::Bool, "autostart", "", &Timer::autostart, false);
}

f64 Timer::now() { return TaskManager::instance().now(); }

void Timer::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_running = false;
        m_alarmTask = PoolHandle();
        m_warningTask = PoolHandle();
        m_elapsedAtStop = 0.0f;
        startEventName = Symbol();
        alarmEventName = Symbol();
        alarmPostponedEventName = Symbol();
        alarmWarningEventName = Symbol();
        // The base release of an earlier use took the slot already.
        m_repeatKey.clear();
    } else if (stage == 4) {
        // The alarm name is not asked for here: a timer without one still starts its clock and
        // sends its start event.
        if (autostart)
            start();
        setRepeat(repeat);
    }
}

void Timer::release() {
    // stop keeps the repeat connection when repeat is off or the alarm has no name, although
    // setRepeat may have joined an event earlier, so it is dropped separately; a second call finds
    // the key empty and does nothing.
    stop();
    disconnectRepeat();
    Component::release();
}

u32 Timer::applyActive(bool active) {
    if (active) {
        if (autostart && !alarmEventName.empty())
            start();
        // Right after the start above, the elapsed time is about 0, so resume replaces the sends
        // with equal ones instead of adding a second pair.
        if (m_initStage > 3)
            resume();
    } else {
        stop();
    }
    return Component::applyActive(active);
}

void Timer::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    // The base gets false so that the re-initialisation runs once, at the end, when this class's
    // own fields are stored too.
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    // Seconds of a countdown: a span that is not a number, or below zero,
    // would schedule alarms at no time the clock reaches.
    const Def defaults;
    setDuration(DataChecks::atLeast(this, "duration", def.duration, 0.0f, defaults.duration));
    alarmWarningDuration =
        DataChecks::atLeast(this, "alarmWarningDuration", def.alarmWarningDuration, 0.0f, defaults.alarmWarningDuration);
    exceedDuration = def.exceedDuration;
    startEventName = def.startEventName;
    alarmEventName = def.alarmEventName;
    alarmPostponedEventName = def.alarmPostponedEventName;
    alarmWarningEventName = def.alarmWarningEventName;
    repeat = def.repeat;
    autostart = def.autostart;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Timer::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.duration = m_duration;
    def.alarmWarningDuration = alarmWarningDuration;
    def.exceedDuration = exceedDuration;
    def.startEventName = startEventName;
    def.alarmEventName = alarmEventName;
    def.alarmPostponedEventName = alarmPostponedEventName;
    def.alarmWarningEventName = alarmWarningEventName;
    def.repeat = repeat;
    def.autostart = autostart;
}

// The caller owns the returned definition.
Component::Def* Timer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Timer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Timer::sendNow(Symbol name) {
    if (!name.empty())
        EventManager::instance().sendKey(name, this);
}

void Timer::reschedule(PoolHandle& task, Symbol name, f32 delay) {
    EventManager& events = EventManager::instance();
    events.cancelDelayedSend(task);
    task = PoolHandle();
    if (!name.empty())
        task = events.sendDelayed(name, this, delay);
}

void Timer::cancelPending() {
    EventManager& events = EventManager::instance();
    events.cancelDelayedSend(m_alarmTask);
    events.cancelDelayedSend(m_warningTask);
    m_alarmTask = PoolHandle();
    m_warningTask = PoolHandle();
}

void Timer::restartCountdown() {
    m_startTime = now();
    m_elapsedAtStop = 0.0f;
    m_alarmTime = m_spanTime = m_duration;
    // Without an alarm name the warning is not scheduled either, but the start time is set, so
    // elapsed and remaining still work.
    if (alarmEventName.empty())
        return;
    reschedule(m_alarmTask, alarmEventName, m_alarmTime);
    if (alarmWarningEventName.empty())
        return;
    // With a duration of 60 and a warning of 3 the alarm is due after 60 seconds and the warning
    // after 57. A warning longer than the duration gives a delay below 0, as 2 - 3 = -1.
    reschedule(m_warningTask, alarmWarningEventName, m_alarmTime - alarmWarningDuration);
}

void Timer::start() {
    restartCountdown();
    m_running = true;
    // Sent last, so a listener that stops the timer or reads its time finds the countdown already
    // running.
    sendNow(startEventName);
}

void Timer::stop() {
    // Must come before m_running is cleared: elapsed reads the clock while running and the stored
    // value afterwards. Stopping twice therefore keeps the first stored time.
    m_elapsedAtStop = elapsed();
    m_running = false;
    if (repeat && !alarmEventName.empty())
        disconnectRepeat();
    cancelPending();
}

void Timer::resume() {
    // stop took a repeating timer off the alarm event, so the connection is made again here.
    setRepeat(repeat);
    const f32 e = elapsed();
    // Stopped after 20 of 60 seconds and resumed at game time 100, the start becomes 80: elapsed
    // goes on from 20, the alarm is due in 40 seconds and a 3-second warning in 37.
    m_startTime = now() - static_cast<f64>(e);
    if (!alarmEventName.empty())
        reschedule(m_alarmTask, alarmEventName, m_alarmTime - e);
    if (!alarmWarningEventName.empty())
        reschedule(m_warningTask, alarmWarningEventName, m_alarmTime - alarmWarningDuration - e);
    m_running = true;
}

// The subtraction is done in f64 and narrowed afterwards. At a game time of 100000 seconds an f32
// clock would move in steps of about 0.008 seconds; the small difference keeps its precision.
f32 Timer::elapsed() const { return m_running ? static_cast<f32>(now() - m_startTime) : m_elapsedAtStop; }

f32 Timer::remaining() const { return std::max(m_alarmTime - elapsed(), 0.0f); }

f32 Timer::remainingFraction() const { return m_spanTime > 0.0f ? remaining() / m_spanTime : 0.0f; }

void Timer::setDuration(f32 seconds) {
    m_duration = m_alarmTime = m_spanTime = seconds;
    // A stopped timer keeps its elapsed time: stopped at 20 of 60 and set to 30, it has 10 seconds
    // left when resumed.
    if (m_running)
        restartCountdown();
}

void Timer::setRepeat(bool value) {
    repeat = value;
    if (!value || alarmEventName.empty())
        return;
    EventManager& events = EventManager::instance();
    Event* record = events.getEvent(alarmEventName);
    if (!record)
        return;
    const std::string key = record->key().c_str();
    // A renamed alarm moves the connection: one repeat handler at a time.
    if (!m_repeatKey.empty() && m_repeatKey != key)
        disconnectRepeat();
    // resume comes through here each time, so the test keeps one alarm from running the handler
    // twice.
    if (!record->isConnected(this))
        record->connect<Timer, &Timer::onAlarmRepeat>(this);
    events.addListener(this, record);
    m_repeatKey = key;
}

void Timer::disconnectRepeat() {
    if (m_repeatKey.empty())
        return;
    // The record is looked up again by its text key; if none is found there is nothing to leave,
    // and the key is cleared all the same.
    if (Event* record = findEventByKey(m_repeatKey)) {
        if (record->isConnected(this))
            record->disconnect(this);
        EventManager::instance().forgetListener(this, record);
    }
    m_repeatKey.clear();
}

void Timer::onAlarmRepeat(void*) {
    if (!repeat || !isActive())
        return;
    // Once per instant of game time: an alarm due at once (a duration of 0,
    // or timers restarting each other) would otherwise start the countdown
    // again and again inside one task pass.
    if (m_running && m_startTime == now())
        return;
    start();
}

} // namespace TUL
