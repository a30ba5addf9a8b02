#pragma once
// Particle affectors that let the level's wind act on the particles of a
// CPU particle system, once a frame (engine namespace, kept with the wind
// gameplay). They change velocities, sizes, ages and alphas; a movement
// affector on the same node moves the particles afterwards.
//
//   ForceGridMover   steers every particle towards the force under it and
//                    points it along its motion; may fade particles and cut
//                    their lives short by the strength of that force.
//   ForceGridScaler  sizes particles by the force under them, fades them
//                    in and out with it, pushes them along it, and removes
//                    them where it is weak.
//   ForceGridPusher  launches each new particle with the force under it,
//                    removes those born outside the grid or in weak force,
//                    and fades every particle in and out over its life.
//
// Particle positions go to the grid as they are: in world coordinates only
// when the system keeps them so (useNodeWorldPosition).
//
// The grid is bound at stage 3 (the first live one of the scene) and held
// by pool handle, as is the system: both can go before the affector.
#include "components/fluid/ForceGrid.h"
#include "components/particlesystems/ParticleAffector.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class ForceGridAffector : public ParticleAffector {
    TUL_ABSTRACT_COMPONENT(ForceGridAffector, ParticleAffector)
public:
    struct Def : ParticleAffector::Def {
        ForceType forceType = ForceType::combinedForce;
    };

    explicit ForceGridAffector(const ComponentType* type) : ParticleAffector(type) {}

    // The base's stages; stage 3 binds the scene's first live grid (once:
    // a grid made later is not seen).
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    // The bound grid while it lives; null otherwise.
    ForceGrid* forceGrid() const;
    // The cell's force of the chosen type; (0, 0) for an unknown type.
    V2f cellForce(const ForceGrid::Cell& cell) const;

    ForceType forceType = ForceType::combinedForce;

protected:
    PoolHandle m_forceGrid;
};

class ForceGridMover : public ForceGridAffector {
    TUL_COMPONENT(ForceGridMover, ForceGridAffector)
public:
    struct Def : ForceGridAffector::Def {
        f32 forceFactor = 4.0f;
        bool influenceAlpha = false;
        f32 killThreshold = 0.1f;
        f32 velocityInterpolationFactor = 0.8f;
    };

    ForceGridMover() : ForceGridAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128. The pass ends at the first particle outside the grid.
    void update(u32 phase);

    f32 forceFactor = 4.0f;
    f32 velocityInterpolationFactor = 0.8f;
    bool influenceAlpha = false;
    f32 killThreshold = 0.1f;
};

class ForceGridScaler : public ForceGridAffector {
    TUL_COMPONENT(ForceGridScaler, ForceGridAffector)
public:
    struct Def : ForceGridAffector::Def {
        f32 scaleFactor = 1.0f;
    };

    ForceGridScaler() : ForceGridAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128.
    void update(u32 phase);

    f32 scaleFactor = 1.0f;
};

class ForceGridPusher : public ForceGridAffector {
    TUL_COMPONENT(ForceGridPusher, ForceGridAffector)
public:
    struct Def : ForceGridAffector::Def {
        f32 forceFactor = 4.0f;
    };

    ForceGridPusher() : ForceGridAffector(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 128. Without a grid nobody is launched; the fade still runs.
    void update(u32 phase);

    f32 forceFactor = 4.0f;
};

} // namespace TUL
