/*
 * Runs a wave on top of the component's active flag. Starting records the start and end times and
 * activates; each update writes the current value and then checks the end; stopping deactivates
 * and restores. With pulseOnActivate the activation switch calls start and stop in turn, so these
 * methods can nest. A save event stops the pulse and schedules a task that reactivates it without
 * touching the times, and an explicit start, stop or switch cancels that task.
 */
#include "components/rendering/Pulser.h"

#include <cmath>
#include <limits>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Pulser, UpdatePhase::FrameRender)

namespace {
// Durations are single-precision data added to a double clock: an end
// meant for this update may come out a few nanoseconds late. Within a
// microsecond counts as reached.
constexpr f64 pulserTimeSlack = 1e-6;
// Infinity needs no special case in update: a finite clock never reaches it.
constexpr f64 noEnd = std::numeric_limits<f64>::infinity();
} // namespace

void Pulser::registerProperties() {
    const PropertyRegistrar<Def> defs{"Pulser::Def"};
    defs.field<Kind>(ValueType::PulserKind, "kind", "", &Def::kind, Alpha);
    defs.field<f32>(ValueType::F32, "frequency", "", &Def::frequency, 1.0f);
    defs.field<f32>(ValueType::F32, "amplitude", "min=0.0", &Def::amplitude, 1.0f);
    defs.field<f32>(ValueType::F32, "offset", "min=0.0", &Def::offset, 0.0f);
    defs.field<f32>(ValueType::F32, "phase", "", &Def::phase, 0.0f);
    defs.field<f32>(ValueType::F32, "duration", "", &Def::duration, -1.0f);
    defs.field<bool>(ValueType::Bool, "pulseOnActivate", "", &Def::pulseOnActivate, false);
    defs.field<bool>(ValueType::Bool, "autoStart", "", &Def::autoStart, true);
    defs.field<bool>(ValueType::Bool, "realtime", "", &Def::realtime, false);

    const PropertyRegistrar<Pulser> own{"Pulser"};
    own.field<Kind>(ValueType::PulserKind, "kind", "", &Pulser::kind, Alpha);
    own.field<f32>(ValueType::F32, "frequency", "", &Pulser::frequency, 1.0f);
    own.field<f32>(ValueType::F32, "amplitude", "min=0.0", &Pulser::amplitude, 1.0f);
    own.field<f32>(ValueType::F32, "offset", "min=0.0", &Pulser::offset, 0.0f);
    own.field<f32>(ValueType::F32, "phase", "", &Pulser::phase, 0.0f);
    own.field<f32>(ValueType::F32, "duration", "", &Pulser::duration, -1.0f);
    own.field<bool>(ValueType::Bool, "pulseOnActivate", "", &Pulser::pulseOnActivate, false);
    own.field<bool>(ValueType::Bool, "autoStart", "", &Pulser::autoStart, true);
    own.field<bool>(ValueType::Bool, "realtime", "", &Pulser::realtime, false);
    PropertyManager& pm = PropertyManager::instance();
    // Writing a number to "pulse" starts a pulse of that many seconds. The cast picks the overload
    // of start that takes a duration; the "start" callback below picks the one that uses the
    // duration field.
    pm.registerProperty(new WoProperty<Pulser, f32, static_cast<void (Pulser::*)(f32)>(&Pulser::start)>(
        ValueType::F32, "Pulser", "pulse", "", false));
    pm.registerProperty(
        new CallbackProperty<Pulser, static_cast<void (Pulser::*)()>(&Pulser::start)>("Pulser", "start", ""));
    pm.registerProperty(new CallbackProperty<Pulser, &Pulser::stop>("Pulser", "stop", ""));
}

void Pulser::onInitStage(const Component::Def* def, u32 stage) {
    Show::onInitStage(def, stage);
    if (stage == 0) {
        m_startTime = 0.0;
        m_endTime = noEnd;
        m_resumeAfterSave = false;
    } else if (stage == 2) {
        if (m_node)
            m_node->setBlendable(true);
    } else if (stage == 3) {
        EventManager& events = EventManager::instance();
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"}) {
            Event* saved = events.getEvent(FixedSymbol(name));
            if (!saved)
                continue;
            if (!saved->isConnected(this))
                saved->connect<Pulser, &Pulser::onSaved>(this);
            events.addListener(this, saved);
        }
        if (m_node) {
            // These are the centre of the wave and the values stop returns to. They are taken here
            // only, so a later move or rescale of the node by other code does not shift them.
            m_savedScale = m_node->scale();
            m_savedPosition = m_node->position();
        }
        if (autoStart)
            start();
        else
            stop();
    }
}

void Pulser::release() {
    // The pending task was built with a raw pointer to this object, so it has to go before the
    // object is released.
    cancelResume();
    Show::release();
}

u32 Pulser::applyActive(bool active) {
    // Whoever switches the Pulser decides from here on, not the save.
    cancelResume();
    // Below stage 4 this is a plain switch: pulseOnActivate neither starts nor stops anything
    // while the scene is being set up.
    if (initStage() < 4)
        return Component::applyActive(active);
    const bool wasActive = isActive();
    const u32 state = Component::applyActive(active);
    if (pulseOnActivate) {
        if (wasActive && !active)
            stop();
        else if (!wasActive && active)
            start();
    }
    return state;
}

f32 Pulser::wave(f32 angle) { return std::cos(angle + phase); }

void Pulser::start(f32 d) {
    cancelResume();
    const f64 t = now();
    m_startTime = t;
    // With d = -1 there is no end. With d = 0 the end is the start itself, so the next update
    // writes one value and then stops.
    m_endTime = d < -1e-6f ? noEnd : t + static_cast<f64>(d);
    if (!isActive())
        applyActive(true);
}

void Pulser::stop() {
    cancelResume();
    // With pulseOnActivate, applyActive calls stop again. That inner call finds the component
    // inactive, which ends the nesting; the restore then runs twice with the same values.
    if (isActive())
        applyActive(false);
    // The saved position and scale are taken at stage 3 only, so an earlier restore could put the
    // node at values that were never its own.
    if (initStage() < 4)
        return;
    switch (kind) {
    case PositionX:
    case PositionY:
        if (m_node)
            m_node->setPosition(m_savedPosition);
        break;
    case Scale:
        if (m_node)
            m_node->setScale(m_savedScale);
        break;
    default:
        restoreAlphas();
        break;
    }
}

void Pulser::update(u32 /*phase*/) {
    const f64 t = now();
    // Only the difference goes to single precision: the clock itself may
    // be hours in.
    const f32 angle = static_cast<f32>(t - m_startTime) * frequency * 6.2831855f;
    const f32 w = wave(angle);
    switch (kind) {
    case PositionX:
        // Both coordinates are written, so while x pulses, y is held at its saved value too.
        if (m_node)
            m_node->setPosition(V2f(m_savedPosition.x + w * amplitude + offset, m_savedPosition.y));
        break;
    case PositionY:
        if (m_node)
            m_node->setPosition(V2f(m_savedPosition.x, m_savedPosition.y + w * amplitude + offset));
        break;
    case Scale:
        if (m_node) {
            // The same amount is added to both axes, so a scale of (2, 1) with h = 0.5 becomes
            // (2.5, 1.5) and its proportions change.
            const f32 h = w * amplitude + offset;
            m_node->setScale(V2f(m_savedScale.x + h, m_savedScale.y + h));
        }
        break;
    default: {
        // Moves the wave from -1..1 to 0..1 first: amplitude 0.5 and offset 0.25 give an alpha
        // between 0.25 and 0.75.
        const f32 a = (w + 1.0f) * 0.5f * amplitude + offset;
        forEachRenderer([a](RenderBase2D& renderer) { renderer.setAlpha(a); });
        break;
    }
    }
    // Checked after the write, so the last wave value is set and at once replaced by the restored
    // one.
    if (t + pulserTimeSlack >= m_endTime)
        stop();
}

void Pulser::onSaved(void*) {
    // What is written must hold the un-pulsed values, as a stop leaves
    // them; a Pulser that was pulsing carries on afterwards.
    const bool resume = (isActive() && initStage() >= 4) || m_resumeAfterSave;
    // This clears m_resumeAfterSave and cancels an earlier task, which is why resume is worked out
    // beforehand. If two save events come before the task runs, the second finds the Pulser
    // inactive but the flag still set, and so schedules a new task.
    stop();
    if (!resume)
        return;
    TaskManager& tasks = TaskManager::instance();
    // A task per save: the scene's unload deletes every task anyway.
    m_resumeTask = (new Task0<void, Pulser>(this, &Pulser::resumeAfterSave))->handle();
    if (!tasks.isValid(m_resumeTask))
        return;
    tasks.schedule(m_resumeTask, true, false, 0.0f);
    m_resumeAfterSave = true;
}

void Pulser::resumeAfterSave() {
    // The task is running now, so its handle is dropped first and a later cancelResume has nothing
    // left to cancel.
    m_resumeTask = PoolHandle();
    if (!m_resumeAfterSave)
        return;
    m_resumeAfterSave = false;
    // The component's own switch: not a new start, the wave goes on from
    // its start time (and ends at its end time).
    if (initStage() >= 4 && !isActive())
        Component::applyActive(true);
}

void Pulser::cancelResume() {
    m_resumeAfterSave = false;
    if (!m_resumeTask.isNull()) {
        TaskManager::instance().cancel(m_resumeTask, true);
        m_resumeTask = PoolHandle();
    }
}

void Pulser::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // The base is told not to reinitialise; that happens once, at the end, when the fields of this
    // class are in place as well.
    Show::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    kind = own->kind;
    frequency = own->frequency;
    amplitude = own->amplitude;
    offset = own->offset;
    phase = own->phase;
    duration = own->duration;
    pulseOnActivate = own->pulseOnActivate;
    autoStart = own->autoStart;
    realtime = own->realtime;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Pulser::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Show::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->kind = kind;
    own->frequency = frequency;
    own->amplitude = amplitude;
    own->offset = offset;
    own->phase = phase;
    own->duration = duration;
    own->pulseOnActivate = pulseOnActivate;
    own->autoStart = autoStart;
    own->realtime = realtime;
}

Component::Def* Pulser::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Pulser::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
