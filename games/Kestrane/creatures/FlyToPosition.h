#pragma once
// stand-in: the flying creatures' navigation, as far as its users need it
// today: a Navigate (so "usePathFinder" and navigateTo are the
// Navigate's), whether it turns hard, and the distance it keeps from the
// target it flies to. The flight itself is not here yet.
#include "components/ai/Navigate.h"

namespace TulvarGames {

class FlyToPosition : public TUL::Navigate {
    TUL_COMPONENT(FlyToPosition, TUL::Navigate)
public:
    struct Def : TUL::Navigate::Def {};

    FlyToPosition() : TUL::Navigate(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isTurningHard() const { return turningHard; }
    TUL::f32 getWaitingDistance() const { return waitingDistance; }
    // Sets the current and the saved distance alike.
    void setSavedWaitingDistance(TUL::f32 distance) {
        waitingDistance = distance;
        savedWaitingDistance = distance;
    }

    bool turningHard = false;
    TUL::f32 waitingDistance = 0.0f;
    TUL::f32 savedWaitingDistance = 0.0f;
};

} // namespace TulvarGames
