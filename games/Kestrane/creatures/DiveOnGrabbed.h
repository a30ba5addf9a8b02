#pragma once
// STAND-IN for the creature behaviour that dives when grabbed, until the
// creature behaviours land (type name kept): only its presence on a
// grabbed node counts, which makes the grabber's "canDragTarget" false.
#include "componentsystem/Component.h"

namespace TulvarGames {

class DiveOnGrabbed : public TUL::Component {
    TUL_COMPONENT(DiveOnGrabbed, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    DiveOnGrabbed() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
