#pragma once
// The CPU particle emitter: a fixed pool of particle records that the
// system fills at a rate, in a burst or for a limited duration, placing
// each new particle by a spawn shape inside the component's size (the
// spawn area). Every fixed step it ages the live particles and removes the
// dead; once per frame it asks whether any camera sees its node, and it
// emits only while one does (or while needsCamera is off).
//
// The system never moves a particle: affectors on the same node change
// them after the fixed steps, renderers on the same node draw them.
//
// Live particles are slots 0 .. particleCount() - 1. With keepOrder they are
// also chained oldest to newest: head, then `next` until -1.
#include <vector>
#include "components/fluid/ForceGrid.h"
#include "components/motion/GeometryShape.h"
#include "components/motion/Spatial2d.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Path;

// One slot of a particle system. Plain data: slots are copied whole when a
// dead particle's place is taken by the last live one.
struct Particle {
    // World position with the system's useNodeWorldPosition, else in the
    // node's local space.
    V2f position{0.0f, 0.0f};
    V2f velocity{0.0f, 0.0f};
    // Degrees.
    f32 rotation = 0.0f;
    // Degrees per second.
    f32 angularVelocity = 0.0f;
    V2f scale{0.0f, 0.0f};
    f32 mass = 0.0f;
    // Factor applied to velocity (and rotation) per movement step.
    f32 damping = 0.0f;
    // Seconds; FLT_MAX is endless.
    f32 lifetime = 0.0f;
    f32 age = 0.0f;
    color4f color{0.0f, 0.0f, 0.0f, 0.0f};
    // Texture frame; renderers take its whole part.
    f32 frame = 0.0f;
    // Spawn-order chain: the next older and the next newer slot, -1 = none.
    i32 prev = -1;
    i32 next = -1;
};

// What a fading affector sets: the value that goes from `base` at the
// particle's birth to `target` at the end of its life, at its age.
template <class T> T blendByAge(const Particle& p, const T& base, const T& target) {
    const f32 t = p.age / p.lifetime;
    return target * t + base * (1.0f - t);
}

class ParticleSystem : public Spatial2d {
    TUL_COMPONENT(ParticleSystem, Spatial2d)
public:
    struct Def : Spatial2d::Def {
        bool enabled = true;
        f32 emissionRate = 30.0f;
        Geometry::Shape shape = Geometry::Point;
        f32 angle = 0.0f;
        f32 angleRange = 0.0f;
        f32 speed = 1.0f;
        f32 speedRange = 0.0f;
        V2f scale{1.0f, 1.0f};
        f32 scaleRange = 1.0f;
        f32 mass = 1.0f;
        f32 massRange = 0.0f;
        f32 lifetime = 1.0f;
        f32 lifetimeRange = 0.0f;
        f32 duration = 0.0f;
        color4f color{1.0f, 1.0f, 1.0f, 0.7f};
        bool centrifugal = false;
        f32 angularVelocity = 0.0f;
        f32 angularVelocityRange = 0.0f;
        V2f force{0.0f, 0.0f};
        bool needsCamera = true;
        bool useNodeWorldPosition = true;
        Symbol startEventName;
        bool activeIsEnable = false;
        bool keepOrder = false;
        bool burst = false;
        ForceType forceType = ForceType::combinedForce;
        f32 forceSpawnThreshold = 1.0f;
        f32 forceFactor = 4.0f;
    };

    // Quotas above this many slots lower the emission rate instead.
    static constexpr i32 maxQuota = 301;

    ParticleSystem() : ParticleSystem(&s_componentType) {}

    // 0 clears the emission settings and the camera flag; 1 drops every
    // particle; 2 binds the node's path, sizes the quota and emits a
    // pending burst; 3 binds the scene's force grid.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // With activeIsEnable, (de)activation switches emission instead.
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 16 (every fixed step): ageing, removal and emission. Phase 64
    // (every frame): the camera test.
    void update(u32 phase);

    // ---- Control ------------------------------------------------------------
    // Drops every live particle and restarts the emission clock; re-arms
    // the burst.
    void resetEmission();
    void reset() { resetEmission(); }
    // Switching emission on also drops the live particles.
    void applyEnabled(bool on);
    void setEnabled(bool on) { applyEnabled(on); }
    void enable() { applyEnabled(true); }
    void disable() { applyEnabled(false); }
    bool isEmitting() const;
    // The rate emitted at now; the quota follows once the system is set up.
    void setEmissionRate(f32 rate);
    // The rate as the level sets it (kept apart from the rate in force).
    void setSavedEmissionRate(f32 rate);
    void setLifetime(f32 seconds);
    void setLifetimeRange(f32 seconds);
    void setDuration(f32 seconds);
    // Subscribes to the global event of that name and switches emission
    // off until it comes.
    void setStartEventName(Symbol name);
    void onStartEvent(void* payload);

    i32 particleCount() const { return static_cast<i32>(m_particleCount); }
    u32 liveCount() const { return m_particleCount; }
    i32 quota() const { return m_quota; }
    bool enabled() const { return m_enabled; }
    f32 emissionRate() const { return m_emissionRate; }
    f32 savedEmissionRate() const { return m_savedEmissionRate; }
    f32 lifetime() const { return m_lifetime; }
    f32 lifetimeRange() const { return m_lifetimeRange; }
    f32 duration() const { return m_duration; }
    Symbol startEventName() const { return m_startEventName; }
    f32 elapsed() const { return m_elapsed; }
    f32 emissionAccumulator() const { return m_emissionAccumulator; }
    i32 head() const { return m_head; }
    i32 tail() const { return m_tail; }
    bool burstPending() const { return m_burstPending; }
    // Slots in the particle array (never fewer than the quota).
    u32 slotCount() const { return static_cast<u32>(m_particles.size()); }
    Particle* particles() { return m_particles.data(); }
    const Particle* particles() const { return m_particles.data(); }

    // The bound path and force grid while they live; null otherwise.
    Path* path() const;
    ForceGrid* forceGrid() const;

    // ---- Emission (one fixed step's work, in pieces) ------------------------
    // Recomputes the quota from rate, lifetime and duration; growing the
    // array empties the system.
    void updateQuota();
    // How many particles this emission spawns (spends the accumulator).
    i32 emitCount();
    // Spawns this emission's particles.
    void emit();
    // Writes the spawn offset (and, for Forcegrid, mass and velocity) of the
    // shape into the particle; false when the shape refuses the spawn.
    bool placeParticle(Particle& particle);

    // Fields the affectors and renderers read (and the game writes).
    bool activeIsEnable = false;
    bool visibleToCamera = false;
    bool needsCamera = true;
    bool useNodeWorldPosition = true;
    bool centrifugal = false;
    bool keepOrder = false;
    bool burst = false;
    f32 angle = 0.0f;
    f32 angleRange = 0.0f;
    f32 speed = 1.0f;
    f32 speedRange = 0.0f;
    V2f scale{1.0f, 1.0f};
    f32 scaleRange = 1.0f;
    f32 mass = 1.0f;
    f32 massRange = 0.0f;
    color4f color{1.0f, 1.0f, 1.0f, 0.7f};
    f32 angularVelocity = 0.0f;
    f32 angularVelocityRange = 0.0f;
    Geometry::Shape shape = Geometry::Point;
    ForceType forceType = ForceType::combinedForce;
    f32 forceSpawnThreshold = 1.0f;
    f32 forceFactor = 4.0f;
    // The constant force the movement affectors apply; unused here.
    V2f force{0.0f, 0.0f};

protected:
    explicit ParticleSystem(const ComponentType* type) : Spatial2d(type) {}

private:
    // Phase 16.
    void step();
    // Takes the particle in the slot out (and out of the spawn-order chain)
    // and moves the last live one into its place.
    void removeAt(u32 index);
    // A point on the path's segments (the closing one of a closed path
    // too); (0, 0) without a path or points.
    V2f pointOnPath() const;

    i32 m_quota = 0;
    u32 m_particleCount = 0;
    f32 m_elapsed = 0.0f;
    f32 m_emissionAccumulator = 0.0f;
    std::vector<Particle> m_particles;
    bool m_enabled = true;
    bool m_burstPending = false;
    f32 m_lifetime = 1.0f;
    f32 m_lifetimeRange = 0.0f;
    f32 m_emissionRate = 30.0f;
    f32 m_savedEmissionRate = 30.0f;
    f32 m_duration = 0.0f;
    Symbol m_startEventName;
    i32 m_head = -1;
    i32 m_tail = -1;
    // Held by handle: the grid and the path can go before the system.
    PoolHandle m_forceGrid;
    PoolHandle m_path;
};

} // namespace TUL
