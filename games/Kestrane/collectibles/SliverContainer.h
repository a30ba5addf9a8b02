#pragma once
// The sliver container (an altar's, or the HUD's count on the HUD's root)
// and the sliver dispenser: a unique-object container and a dispenser of
// the last consumed object, with no behaviour of their own. They are types
// of their own so that the HUD's counter and the goal direction find the
// sliver containers by type name ("SliverContainer").
#include "components/logic/UniqueObjectContainer.h"
#include "components/logic/UniqueObjectOnEvent.h"

namespace TulvarGames {

class SliverContainer : public TUL::UniqueObjectContainer {
    TUL_COMPONENT(SliverContainer, TUL::UniqueObjectContainer)
public:
    struct Def : TUL::UniqueObjectContainer::Def {};

    SliverContainer() : TUL::UniqueObjectContainer(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

class SliverDispenser : public TUL::DispenseUniqueObjectOnEvent {
    TUL_COMPONENT(SliverDispenser, TUL::DispenseUniqueObjectOnEvent)
public:
    struct Def : TUL::DispenseUniqueObjectOnEvent::Def {};

    SliverDispenser() : TUL::DispenseUniqueObjectOnEvent(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
