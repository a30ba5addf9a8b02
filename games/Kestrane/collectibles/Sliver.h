#pragma once
// STAND-IN for the slivers until the collectibles land: whether a dispenser
// has just emitted the sliver (set by the dispenser, cleared when the
// sliver's scene starts), which the character's sliver indicator reads to
// skip slivers in flight. Collecting and the pick-up effects come with the
// real one.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Sliver : public TUL::Component {
    TUL_COMPONENT(Sliver, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Sliver() : TUL::Component(&s_componentType) {}

    // Stage 4 clears the dispensed flag.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool dispensed = false;
};

// STAND-IN for the incals until the collectibles land: a marker whose
// activation and node position the sliver indicator reads.
class Incal : public TUL::Component {
    TUL_COMPONENT(Incal, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Incal() : TUL::Component(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
