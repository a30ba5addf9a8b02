/*
 * Sets the shake strength of the cameras the render manager lists, either as a constant level or
 * in timed bursts. The constant form writes the strength straight from its activation, so the
 * cameras carry the value and nothing runs per frame. The burst form gives each camera its own
 * action sequence, which runs the shake and then sends the stop event. Each burst also schedules a
 * pooled task that calls the same burst method again, so the chain keeps itself going until
 * deactivation or release cancels the task.
 */
#include "components/rendering/CameraShake.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/actions/ActionManager.h"
#include "core/actions/CameraActions.h"
#include "core/actions/InstantActions.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SimpleCameraShake, UpdatePhase::None)
TUL_REGISTER_COMPONENT(ShakeCamera, UpdatePhase::None)

// ---- SimpleCameraShake --------------------------------------------------------------

void SimpleCameraShake::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, "SimpleCameraShake::Def", "magnitude",
                                               "step=0.5 min=0 max=50", true, &Def::magnitude, 2.0f));
    // The same name is registered for the Def and for the live component. The default repeats the
    // initialisers in the header, so the three places need to change together.
    pm.registerProperty(new Property<SimpleCameraShake, f32>(ValueType::F32, "SimpleCameraShake", "magnitude",
                                                             "step=0.5 min=0 max=50", true,
                                                             &SimpleCameraShake::magnitude, 2.0f));
}

// The strength is assigned, not added, so the last component to write decides what the cameras
// show. The magnitude is read at this moment. Cameras created afterwards are not reached until the
// next activation.
u32 SimpleCameraShake::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    if (initStage() > 3)
        for (Camera2D* camera : RenderManager::instance().cameras()) camera->shakeStrength = active ? magnitude : 0.0f;
    return state;
}

// The base is called with false so that the restart, when asked for, runs once and only after this
// class's own field has been copied.
void SimpleCameraShake::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    magnitude = static_cast<const Def*>(def)->magnitude;
    if (reinit) onInitStage(nullptr, 1);
}

void SimpleCameraShake::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->magnitude = magnitude;
}

Component::Def* SimpleCameraShake::createDef() const {
    // A fresh allocation on each call, filled from the current values; nothing here keeps or frees
    // it.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SimpleCameraShake::defaultDef() const {
    // Built on the first call and never deleted, so the returned pointer stays valid for the rest
    // of the run.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- ShakeCamera ----------------------------------------------------------------------

void ShakeCamera::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    const char* d = "ShakeCamera::Def";
    pm.registerProperty(new Property<Def, V2f>(ValueType::Vec2f, d, "durationRange", "", true, &Def::durationRange,
                                               V2f(0.3f, 1.0f)));
    pm.registerProperty(
        new Property<Def, V2f>(ValueType::Vec2f, d, "pauseRange", "", true, &Def::pauseRange, V2f(5.0f, 10.0f)));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "startMagnitude", "step=0.5 min=0 max=50", true,
                                               &Def::startMagnitude, 2.0f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, d, "endMagnitude", "step=0.5 min=0 max=50", true,
                                               &Def::endMagnitude, 0.0f));
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, d, "autoStart", "", true, &Def::autoStart, true));

    const char* c = "ShakeCamera";
    pm.registerProperty(new Property<ShakeCamera, V2f>(ValueType::Vec2f, c, "durationRange", "", true,
                                                       &ShakeCamera::durationRange, V2f(0.3f, 1.0f)));
    pm.registerProperty(new Property<ShakeCamera, V2f>(ValueType::Vec2f, c, "pauseRange", "", true,
                                                       &ShakeCamera::pauseRange, V2f(5.0f, 10.0f)));
    pm.registerProperty(new Property<ShakeCamera, f32>(ValueType::F32, c, "startMagnitude", "step=0.5 min=0 max=50",
                                                       true, &ShakeCamera::startMagnitude, 2.0f));
    pm.registerProperty(new Property<ShakeCamera, f32>(ValueType::F32, c, "endMagnitude", "step=0.5 min=0 max=50",
                                                       true, &ShakeCamera::endMagnitude, 0.0f));
    pm.registerProperty(
        new Property<ShakeCamera, bool>(ValueType::Bool, c, "autoStart", "", true, &ShakeCamera::autoStart, true));
    // Writing this property calls shake(). It exists on the live component only, as a Def has no
    // burst to start.
    pm.registerProperty(new CallbackProperty<ShakeCamera, &ShakeCamera::shake>(c, "shake", ""));
}

void ShakeCamera::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Stage 0 can be passed more than once: a handle that still resolves is kept, so repeated
        // passes don't pile up tasks that each start bursts.
        if (!TaskManager::instance().isValid(m_burstTask))
            m_burstTask = (new Task0<void, ShakeCamera>(this, &ShakeCamera::shake))->handle();
    } else if (stage == 4) {
        EventManager& events = EventManager::instance();
        // Without such an event the component still works, on activation and its own schedule. The
        // isConnected test keeps a repeated stage 4 from connecting the handler a second time.
        if (Event* round = events.getEvent(FixedSymbol("roundStarts"))) {
            if (!round->isConnected(this)) round->connect<ShakeCamera, &ShakeCamera::onRoundStarts>(this);
            events.addListener(this, round);
        }
        // Goes through applyActive rather than calling shake() directly, so the base's active
        // state changes together with the first burst.
        if (autoStart) applyActive(true);
    }
}

// The task calls back into this component, so it is cancelled and its handle cleared before the
// base releases the rest.
void ShakeCamera::release() {
    TaskManager::instance().cancel(m_burstTask, true);
    m_burstTask = PoolHandle();
    Component::release();
}

// Deactivating cancels only the task for the next burst. Sequences already handed to the action
// manager are not touched here, so a burst under way plays out and sends its stop event. The
// handle is kept, so the next activation can schedule the same task again.
u32 ShakeCamera::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    if (initStage() > 3) {
        if (active)
            shake();
        else
            TaskManager::instance().cancel(m_burstTask, false);
    }
    return state;
}

void ShakeCamera::onRoundStarts(void*) {
    if (isActive()) shake();
}

void ShakeCamera::shake() {
    EventManager& events = EventManager::instance();
    if (Event* started = events.getEvent(FixedSymbol("cameraShakeStarted"))) started->send(this);
    // One draw serves all cameras, so they shake equally long. With the range (0.3, 1.0) and a
    // random fraction of 0.5 the burst lasts 0.3 + 0.5 * 0.7 = 0.65 seconds.
    const f32 duration = durationRange.x + static_cast<f32>(randomFraction()) * (durationRange.y - durationRange.x);
    ActionManager& actions = ActionManager::instance();
    // Each camera needs its own action objects, because the shake action is bound to one camera.
    // The null pointer closes the argument list, and the casts give every argument the same
    // ActionBase pointer type.
    for (Camera2D* camera : RenderManager::instance().cameras())
        actions.runSequence(
            static_cast<Actions::ActionBase*>(new Actions::ShakeCamera(camera, duration, startMagnitude, endMagnitude)),
            static_cast<Actions::ActionBase*>(new Actions::SendEvent(nullptr, "cameraShakeStopped", this)),
            static_cast<Actions::ActionBase*>(nullptr));
    // Written as a negated comparison so that NaN ends the chain too, like zero and negative
    // pauses. After that only an activation, a round start or the "shake" property brings another
    // burst.
    if (!(pauseRange.x > 1e-6f)) return;
    const f32 pause = pauseRange.x + static_cast<f32>(randomFraction()) * (pauseRange.y - pauseRange.x);
    // A scene unload deletes every task: make it again rather than lose the
    // next burst.
    TaskManager& tasks = TaskManager::instance();
    if (!tasks.isValid(m_burstTask)) m_burstTask = (new Task0<void, ShakeCamera>(this, &ShakeCamera::shake))->handle();
    // The delay counts from the start of this burst, so its duration is added to make the pause
    // begin at its end. A pause of 7.5 and a duration of 0.65 seconds put the next burst 8.15
    // seconds from now.
    tasks.schedule(m_burstTask, false, false, pause + duration);
}

// Copying the values leaves a running burst and an already scheduled one alone: shake() reads the
// ranges and magnitudes when it runs, so they count from the next burst on.
void ShakeCamera::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    durationRange = own->durationRange;
    pauseRange = own->pauseRange;
    startMagnitude = own->startMagnitude;
    endMagnitude = own->endMagnitude;
    autoStart = own->autoStart;
    if (reinit) onInitStage(nullptr, 1);
}

void ShakeCamera::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->durationRange = durationRange;
    own->pauseRange = pauseRange;
    own->startMagnitude = startMagnitude;
    own->endMagnitude = endMagnitude;
    own->autoStart = autoStart;
}

Component::Def* ShakeCamera::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ShakeCamera::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
