/*
 * Advances the live particles of the bound system in place, each frame or once after a delay, and
 * shapes them by their velocity. Both movers go through the same step, moveParticles, and differ
 * in the time they pass and in what starts them: the pool's phase or a scheduled task. The step
 * writes the velocity that the stretch then reads in the same phase, which relies on the mover's
 * type being registered first. Without a live system they do nothing.
 */
#include "components/particlesystems/MovementAffectors.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "components/particlesystems/ParticleSystem.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

// Before this file's own registrations: the family's order is fixed there.
[[maybe_unused]] static const bool s_movementAffectorsAffectorTypesQueued = queueParticleAffectorTypes();

// No phase here: this type has no update, and its one step is started by the task from stage 4.
TUL_REGISTER_COMPONENT(SkipAheadMovementAffector, UpdatePhase::None)
TUL_REGISTER_COMPONENT(MovementAffector, UpdatePhase::FrameInterpolation)
TUL_REGISTER_COMPONENT(VelocityStretchAffector, UpdatePhase::FrameInterpolation)

void moveParticles(ParticleSystem& system, f32 dt) {
    const f32 fx = system.force.x * dt;
    const f32 fy = system.force.y * dt;
    Particle* particles = system.particles();
    const u32 count = system.liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // Emission gives a mass of at least 0.1, so the division holds as long as nothing sets it
        // to 0 later.
        const f32 m = p.mass;
        const f32 d = p.damping;
        // Damping is a factor per step, not per second. With force 10, mass 2, dt 0.1, velocity 4
        // and damping 0.5, the new velocity is 1 / 2 + 4 * 0.5 = 2.5, and the position below moves
        // by 0.25.
        p.velocity.x = fx / m + p.velocity.x * d;
        p.velocity.y = fy / m + p.velocity.y * d;
        p.position.x += p.velocity.x * dt;
        p.position.y += p.velocity.y * dt;
        p.rotation = p.rotation * d + p.angularVelocity * dt;
    }
}

// ---- SkipAheadMovementAffector -----------------------------------------------------------

void SkipAheadMovementAffector::registerProperties() {
    using S = SkipAheadMovementAffector;
    const PropertyRegistrar<Def> defs{"SkipAheadMovementAffector::Def"};
    defs.field<f32>(ValueType::F32, "duration", "step=0.01 max=50 min=0", &Def::duration, 1.0f);
    defs.field<f32>(ValueType::F32, "delay", "step=0.01 max=50 min=0", &Def::delay, 1.0f);
    const PropertyRegistrar<S> own{"SkipAheadMovementAffector"};
    own.field<f32>(ValueType::F32, "duration", "step=0.01 max=50 min=0", &S::duration, 1.0f);
    own.field<f32>(ValueType::F32, "delay", "step=0.01 max=50 min=0", &S::delay, 1.0f);
}

void SkipAheadMovementAffector::onInitStage(const Component::Def* def, u32 stage) {
    ParticleAffector::onInitStage(def, stage);
    if (stage == 0) {
        m_task = PoolHandle();
    } else if (stage == 4) {
        // One skip per start: one still waiting from an earlier start goes.
        TaskManager& tasks = TaskManager::instance();
        if (tasks.isValid(m_task))
            tasks.cancel(m_task, true);
        // The task holds a bare pointer to this component, which is why release has to cancel it.
        auto* task = new Task0<void, SkipAheadMovementAffector>(this, &SkipAheadMovementAffector::skipAhead);
        m_task = task->handle();
        // Stage 4 comes after the system is bound at stage 2. The delay is handed over here, while
        // duration is read only when the skip runs.
        tasks.schedule(m_task, true, false, delay);
    }
}

void SkipAheadMovementAffector::release() {
    TaskManager& tasks = TaskManager::instance();
    // After a finished run skipAhead has already cleared the handle, so nothing is left to cancel.
    if (tasks.isValid(m_task))
        tasks.cancel(m_task, true);
    m_task = PoolHandle();
    ParticleAffector::release();
}

void SkipAheadMovementAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    // Passing false keeps the base from running stage 1 before the fields below are copied. Stage
    // 1 does not schedule, so a re-applied Def starts no new skip.
    ParticleAffector::readDef(def, false);
    const auto& d = *static_cast<const Def*>(def);
    duration = d.duration;
    delay = d.delay;
    if (reinit)
        onInitStage(nullptr, 1);
}

void SkipAheadMovementAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    auto& d = *static_cast<Def*>(def);
    d.duration = duration;
    d.delay = delay;
}

// The base version would make a plain ParticleAffector::Def, which lacks the fields writeDef
// stores.
Component::Def* SkipAheadMovementAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* SkipAheadMovementAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SkipAheadMovementAffector::skipAhead() {
    // The task deletes itself after this run.
    m_task = PoolHandle();
    // The whole duration is one step: from rest with force 1, mass 1 and duration 2, the velocity
    // becomes 2 and the position moves by 4. Ages stay as they are.
    if (ParticleSystem* system = particleSystem())
        moveParticles(*system, duration);
}

// ---- MovementAffector --------------------------------------------------------------------

void MovementAffector::registerProperties() {}

// With no fields of its own to copy first, the base may run stage 1 itself.
void MovementAffector::readDef(const Component::Def* def, bool reinit) { ParticleAffector::readDef(def, reinit); }

Component::Def* MovementAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* MovementAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void MovementAffector::update(u32 /*phase*/) {
    // The frame's scaled time: 0 while the engine is paused.
    if (ParticleSystem* system = particleSystem())
        moveParticles(*system, static_cast<f32>(MotionClock::deltaTime()));
}

// ---- VelocityStretchAffector -------------------------------------------------------------

void VelocityStretchAffector::registerProperties() {
    using S = VelocityStretchAffector;
    const PropertyRegistrar<Def> defs{"VelocityStretchAffector::Def"};
    defs.field<f32>(ValueType::F32, "factor", "step=0.001 max=1 min=0", &Def::factor, 1.0f);
    const PropertyRegistrar<S> own{"VelocityStretchAffector"};
    own.field<f32>(ValueType::F32, "factor", "step=0.001 max=1 min=0", &S::factor, 1.0f);
}

void VelocityStretchAffector::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    ParticleAffector::readDef(def, false);
    factor = static_cast<const Def*>(def)->factor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void VelocityStretchAffector::writeDef(Component::Def* def) const {
    if (!def)
        return;
    ParticleAffector::writeDef(def);
    static_cast<Def*>(def)->factor = factor;
}

Component::Def* VelocityStretchAffector::createDef() const { return newDefOf<Def>(this); }

const Component::Def* VelocityStretchAffector::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void VelocityStretchAffector::update(u32 /*phase*/) {
    ParticleSystem* system = particleSystem();
    if (!system)
        return;
    // Starting from the system's height, not the particle's current one, keeps the stretch from
    // building up frame after frame.
    const f32 baseHeight = system->scale.y;
    const f32 timeScale = static_cast<f32>(MotionClock::engine().effectiveTimeScale());
    Particle* particles = system->particles();
    const u32 count = system->liveCount();
    for (u32 i = 0; i < count; ++i) {
        Particle& p = particles[i];
        // A stopped clock (time scale 0) would divide by 0: the particle
        // keeps the length it has.
        if (timeScale != 0.0f) {
            // Velocity (3, 4), factor 0.1 and base height 2 give 25 * 0.1 + 2 = 4.5 at time scale
            // 1, and 7 at time scale 0.5.
            const f32 stretched =
                (p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y) / timeScale * factor + baseHeight;
            // A huge speed or a tiny time scale can overflow; the particle then keeps its last
            // height.
            if (std::isfinite(stretched))
                p.scale.y = stretched;
        }
        // Turns the particle's y axis, the stretched one, along the velocity: straight up gives 0
        // degrees, right gives -90. This replaces the rotation moveParticles worked out.
        p.rotation = std::atan2(p.velocity.y, p.velocity.x) * 57.295776f - 90.0f;
    }
}

} // namespace TUL
