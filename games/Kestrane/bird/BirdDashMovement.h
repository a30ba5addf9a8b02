#pragma once
// STAND-IN for the bird's dash until the bird's dash and grabber land (type
// and property names kept): whether the bird may start a dash, which the
// bird's state machine reads. It is true from set-up stage 2, as the real
// one's is, and a plain field that tests write; the build-up, the impulse
// and the events come with the real component.
#include "componentsystem/Component.h"

namespace TulvarGames {

class BirdDashMovement : public TUL::Component {
    TUL_COMPONENT(BirdDashMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    BirdDashMovement() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool canDash() const { return dashAllowed; }

    bool dashAllowed = false;
};

} // namespace TulvarGames
