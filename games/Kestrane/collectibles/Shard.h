#pragma once
// STAND-IN for the shards until the gameplay components land: a marker
// whose activation and node position the sliver direction reads.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Shard : public TUL::Component {
    TUL_COMPONENT(Shard, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Shard() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
