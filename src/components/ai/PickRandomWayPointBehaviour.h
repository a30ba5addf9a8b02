#pragma once
// stand-in: the way-point behaviour that sends a creature to a random way
// point of one group. Until it lands it only keeps the group it is given.
#include "components/ai/Behaviour.h"

namespace TUL {

class PickRandomWayPointBehaviour : public Behaviour {
    TUL_COMPONENT(PickRandomWayPointBehaviour, Behaviour)
public:
    struct Def : Behaviour::Def {
        Symbol group;
    };

    PickRandomWayPointBehaviour() : Behaviour(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    Symbol group;
};

} // namespace TUL
