#pragma once
// What a fish is doing, as animation states whose enter and exit events
// drive its movement and steering:
//
//   alive                    dead
//     inAir  swim  panic  finning
//
// A fish starts in "inAir". The node's tag "underwater" (set and cleared by
// water volumes) takes it from "inAir" or "panic" to "swim", losing it from
// "swim" or "finning" back to "inAir"; a fin stroke ("fin" on the node)
// takes "swim" to "finning" until the torso's animation has finished; its
// Health turning not "alive" takes it to "dead", which nothing leaves.
// "panic" is entered only by setting "currentState".
//
//   <FishStateMachine/>
//   <Health/>
//
// The torso's animator (a NodeAnimator on the direct child "torso") and the
// Health are bound once, when the states are built; without them their
// transitions never fire (logged once), so a fish without Health never dies
// of it and "finning" waits for an animation that isn't there. Both are
// read by handle.
#include "components/animation/AnimationStateMachine.h"

namespace TulvarGames {

class FishStateMachine : public TUL::AnimationStateMachine {
    TUL_COMPONENT(FishStateMachine, TUL::AnimationStateMachine)
public:
    struct Def : TUL::AnimationStateMachine::Def {};

    FishStateMachine() : TUL::AnimationStateMachine(&s_componentType) {}

    // Stage 2 (after the base's) builds the states and transitions; stage 4
    // (after the base's) makes "inAir" the default state and enters it.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase) override;

private:
    void buildStates();

    bool m_built = false;
};

} // namespace TulvarGames
