#pragma once
// STAND-IN for the capacitor bipole until event logic lands: a charge
// between two limits, given its initial value when a definition is applied
// with re-initialisation, which the music debug view shows. Charging,
// leaking and the threshold events come with the real one.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class CapacitorBipole : public Component {
    TUL_COMPONENT(CapacitorBipole, Component)
public:
    struct Def : Component::Def {
        V2f limits{-10.0f, 10.0f};
        f32 initialCharge = 0.0f;
    };

    CapacitorBipole() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32 actualCharge() const { return m_actualCharge; }

    V2f limits{-10.0f, 10.0f};
    f32 initialCharge = 0.0f;

private:
    f32 m_actualCharge = 0.0f;
};

} // namespace TUL
