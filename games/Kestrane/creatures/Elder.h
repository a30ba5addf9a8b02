#pragma once
// The elder's animation states: "idle", "look", "sleep" and "wakeUp",
// without transitions of their own. The elder always starts asleep;
// everything else is asked for from outside through "currentState", and
// each state announces its entry on the node ("enterSleep" ...), never
// its exit.
#include "components/animation/AnimationStateMachine.h"

namespace TulvarGames {

class Elder : public TUL::AnimationStateMachine {
    TUL_COMPONENT(Elder, TUL::AnimationStateMachine)
public:
    struct Def : TUL::AnimationStateMachine::Def {};

    Elder() : TUL::AnimationStateMachine(&s_componentType) {}

    // Stage 2 registers the four states; stage 4, after the base's, makes
    // "sleep" the default and enters it.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase) override;
};

} // namespace TulvarGames
