#pragma once
// STAND-IN for the size affector until the particle affectors land: the
// type and its "targetSize" exist so that levels load and the bird's fire
// can be sized by property; it only stores what is written and changes no
// particle.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {

class SizeAffector : public Component {
    TUL_COMPONENT(SizeAffector, Component)
public:
    struct Def : Component::Def {
        V2f targetSize{1.0f, 1.0f};
    };

    SizeAffector() : Component(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;
    void update(u32) {}

    V2f targetSize{1.0f, 1.0f};
};

} // namespace TUL
