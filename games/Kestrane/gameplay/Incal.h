#pragma once
// A marker: while the component is active its node is one of the targets
// that the player's call indicator may point at (with the slivers and the
// shards). It has no properties and does nothing by itself; the indicator
// walks the type's pool and asks each Incal whether it is active.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Incal : public TUL::Component {
    TUL_COMPONENT(Incal, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Incal() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
