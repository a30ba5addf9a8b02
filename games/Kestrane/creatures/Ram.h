#pragma once
// STAND-IN for the charging ram until the creature species land (type name
// kept): only its presence on a node counts, which lets that node's body
// smash a Crushable.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Ram : public TUL::Component {
    TUL_COMPONENT(Ram, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Ram() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
