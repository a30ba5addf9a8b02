#pragma once
// STAND-IN for the CPU particle system until the particles land: the
// emission times (lifetime, lifetimeRange and duration, in seconds), the
// particles' scale and the emitter switch, which effects made from
// templates (the sliver indicator) are timed and sized by. It emits and
// draws nothing; the particles, affectors and renderers come with the real
// one.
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
    };

    ParticleSystem() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 lifetime = 1.0f;
    f32 lifetimeRange = 0.0f;
    f32 duration = 0.0f;
    V2f scale{1.0f, 1.0f};
    bool enabled = true;
};

} // namespace TUL
