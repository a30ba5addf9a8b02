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
#include "componentsystem/ComponentManager.h"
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

// Affector types that live outside the engine (the game's force-grid
// affectors) and still run ahead of the engine's own: their registration
// is kept here and made, in the order given, by one callback that heads
// the family's list. Static initialisation of the two libraries comes in
// no fixed order, but the init list runs only after all of it, so the
// types take their place whichever file starts first. Once per callback.
bool queueLeadingParticleAffectorType(void (*registerType)());

} // namespace TUL

// Defines the type record and the registration of a component class whose
// type is to register through queueLeadingParticleAffectorType (in place of
// TUL_REGISTER_COMPONENT / TUL_REGISTER_ABSTRACT_COMPONENT). The file's own
// static initialisation then calls registerComponentTypeOnce of its classes
// in the order they are to run.
#define TUL_DEFINE_LEADING_ABSTRACT_AFFECTOR(ClassName)                                               \
    constinit ::TUL::ComponentType ClassName::s_componentType(#ClassName, &ClassName::BaseClass::s_componentType); \
    void ClassName::registerComponentType() { ::TUL::ComponentRegistration::registerAbstract<ClassName>(); } \
    bool ClassName::registerComponentTypeOnce() {                                                  \
        return ::TUL::queueLeadingParticleAffectorType(&ClassName::registerComponentType);         \
    }

#define TUL_DEFINE_LEADING_AFFECTOR(ClassName, phaseMask)                                             \
    constinit ::TUL::ComponentType ClassName::s_componentType(#ClassName, &ClassName::BaseClass::s_componentType); \
    ::TUL::ComponentPool<ClassName>* ClassName::s_pool = nullptr;                                  \
    void ClassName::registerComponentType() {                                                      \
        ::TUL::ComponentRegistration::registerConcrete<ClassName>(phaseMask);                      \
    }                                                                                              \
    bool ClassName::registerComponentTypeOnce() {                                                  \
        return ::TUL::queueLeadingParticleAffectorType(&ClassName::registerComponentType);         \
    }
