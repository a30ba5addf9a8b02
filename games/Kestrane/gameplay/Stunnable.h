#pragma once
// STAND-IN for the stun component of creatures and birds until the
// gameplay components land: only the read-only "stunned" that the brains
// read. What stuns and for how long comes with the real component.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Stunnable : public TUL::Component {
    TUL_COMPONENT(Stunnable, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    Stunnable() : TUL::Component(&s_componentType) {}

    // Stage 0: not stunned (a pooled component may come back stunned).
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isStunned() const { return stunned; }

    bool stunned = false;
};

} // namespace TulvarGames
