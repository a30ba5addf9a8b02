#pragma once
// STAND-IN for the HUD's sliver container until the collectibles land: a
// unique-object container under its own type name, on the root node of the
// HUD's tree. Its activation, count, capacity and child "pulse" are read.
#include "components/logic/UniqueObjectContainer.h"

namespace TulvarGames {

class SliverContainer : public TUL::UniqueObjectContainer {
    TUL_COMPONENT(SliverContainer, TUL::UniqueObjectContainer)
public:
    struct Def : TUL::UniqueObjectContainer::Def {};

    SliverContainer() : TUL::UniqueObjectContainer(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
