#pragma once
// The affectors that move particles. The system only gives each particle
// its start: MovementAffector integrates every particle once a frame under
// the system's constant force; SkipAheadMovementAffector makes one long
// step a set time after the scene starts (an effect that should look
// already spread out); VelocityStretchAffector turns each particle along
// its velocity and stretches it with its speed (sparks, rain).
#include "components/particlesystems/ParticleAffector.h"
#include "core/Types.h"

namespace TUL {

// One movement step of length dt over the live particles: velocity from
// the force and the damping, position from the new velocity, rotation from
// the angular velocity.
void moveParticles(ParticleSystem& system, f32 dt);

class SkipAheadMovementAffector : public ParticleAffector {
    TUL_COMPONENT(SkipAheadMovementAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 duration = 1.0f;
        f32 delay = 1.0f;
    };

    SkipAheadMovementAffector() : ParticleAffector(&s_componentType) {}

    // Stage 4 schedules the skip `delay` seconds of game time ahead.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Cancels a skip still waiting, so that it never reaches a freed slot.
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // One movement step of `duration` seconds over the particles alive now.
    void skipAhead();
    PoolHandle skipTask() const { return m_task; }

    f32 duration = 1.0f;
    f32 delay = 1.0f;

private:
    PoolHandle m_task;
};

class MovementAffector : public ParticleAffector {
    TUL_COMPONENT(MovementAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {};

    MovementAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 256: one movement step of the frame's scaled time.
    void update(u32 phase);
};

class VelocityStretchAffector : public ParticleAffector {
    TUL_COMPONENT(VelocityStretchAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        f32 factor = 1.0f;
    };

    VelocityStretchAffector() : ParticleAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 256, after the movement: scale.y from the squared speed, the
    // rotation along the velocity.
    void update(u32 phase);

    f32 factor = 1.0f;
};

} // namespace TUL
