#pragma once
// Makes an object burn away: when the fire on its node goes out (its time
// ran out or it was put out), the node is destroyed at once, with its
// subtree; a node that has a parent is left alone.
#include "componentsystem/Component.h"

namespace TulvarGames {

class DestroyedByFire : public TUL::Component {
    TUL_COMPONENT(DestroyedByFire, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    DestroyedByFire() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onExtinction(void* payload);
};

} // namespace TulvarGames
