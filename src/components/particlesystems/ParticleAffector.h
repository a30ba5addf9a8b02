#pragma once
// The base of the CPU particle affectors: components on the node of a
// particle system that change its live particles once per frame (motion,
// size, colour, frames). The base binds the node's first particle system
// (derived types too) at stage 2 and keeps it until the next stage 0; an
// affector whose system is missing or gone leaves everything alone.
//
// Each concrete affector has a non-virtual update that its pool calls.
// Affectors of one phase run pool after pool in type registration order,
// so the family's types register in one fixed order (see
// queueParticleAffectorTypes), whatever order the linker puts their files
// in.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {

class ParticleSystem;

class ParticleAffector : public Component {
    TUL_ABSTRACT_COMPONENT(ParticleAffector, Component)
public:
    struct Def : Component::Def {};

    explicit ParticleAffector(const ComponentType* type) : Component(type) {}

    // Stage 0 forgets the system; stage 2 binds the node's first one.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Re-applying a Def runs stage 1 only: the bound system stays.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The bound system while it lives; null otherwise.
    ParticleSystem* particleSystem() const;

protected:
    PoolHandle m_particleSystem;
};

// Queues the registration of every particle affector type, in the order
// their pools are to run within a phase, once per process. Each file of
// the family calls it from its static initialisation before it registers
// its own types, so the first of them to initialise fixes the order.
bool queueParticleAffectorTypes();

} // namespace TUL
