#pragma once
// Test doubles of creature components that the game does not have
// yet, shared by the tests that need them (type names kept, so that the
// code under test finds them by name).
#include "componentsystem/Component.h"

namespace KestraneTest {

// The creature species' flying navigation, as far as the bird's machine and
// the fire-shy creature use it: whether it turns hard, and the distance it
// keeps from its target.
class FlyToPosition : public TUL::Component {
    TUL_COMPONENT(FlyToPosition, TUL::Component)
public:
    FlyToPosition() : TUL::Component(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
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

} // namespace KestraneTest
