#pragma once
// STAND-IN for the creature brain until the simple creature brain lands
// (type name kept): a component without behaviour, so that levels can carry
// it and the fire's burn effect can switch its "active" off and on.
#include "componentsystem/Component.h"

namespace TulvarGames {

class CreatureBrain : public TUL::Component {
    TUL_COMPONENT(CreatureBrain, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    CreatureBrain() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
