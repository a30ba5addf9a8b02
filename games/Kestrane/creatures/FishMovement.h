#pragma once
// STAND-IN for the fish's swimming movement until the creature behaviours
// land (type name kept): only its presence on a node counts, which makes a
// buoyant body take its dive damping on "enterSwim".
#include "componentsystem/Component.h"

namespace TulvarGames {

class FishMovement : public TUL::Component {
    TUL_COMPONENT(FishMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    FishMovement() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
