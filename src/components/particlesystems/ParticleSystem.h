#pragma once
// STAND-IN for the CPU particle system until the particles land: the
// emission times (lifetime, lifetimeRange and duration, in seconds), the
// particles' scale, colour and angle (degrees) and the emitter switch,
// which effects made from templates (the sliver indicator, the crash
// feathers) are timed, sized and coloured by. It emits and draws nothing;
// the particles, affectors and renderers come with the real one.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class ParticleSystem : public Component {
    TUL_COMPONENT(ParticleSystem, Component)
public:
    struct Def : Component::Def {
        f32 lifetime = 1.0f;
        f32 lifetimeRange = 0.0f;
        f32 duration = 0.0f;
        V2f scale{1.0f, 1.0f};
        bool enabled = true;
        color4f color{1.0f, 1.0f, 1.0f, 0.7f};
        f32 angle = 0.0f;
    };

    ParticleSystem() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Starts or stops emission; enabling starts the emission anew.
    void applyEnabled(bool on);
    // The emission starts over (here: its duration counts from now).
    void resetEmission();
    // Enabled and active, and within the emission duration since the last
    // start (an emitter without a duration emits nothing here).
    bool isEmitting() const;

    f32 lifetime = 1.0f;
    f32 lifetimeRange = 0.0f;
    f32 duration = 0.0f;
    V2f scale{1.0f, 1.0f};
    bool enabled = true;
    color4f color{1.0f, 1.0f, 1.0f, 0.7f};
    f32 angle = 0.0f;

private:
    // Game time of the last start of the emission.
    f64 m_emissionStart = 0.0;
};

} // namespace TUL
