#pragma once
// Gives a resting creature some life: while its brain state lasts it draws
// one of up to five idle animations at random, announces the draw with the
// node event "idleChanged", and draws again after a random interval. It
// plays nothing itself: the creature's animation state machine follows it
// by name, through an event transition on "idleChanged" and property
// transitions on "picked1" ... "picked5" of this component.
//
//   <PickIdleAnimationBehaviour state="resting" animationCount="3" intervalRange="2 8"/>
//
// Its timer is made once and kept across later Defs (a template change, an
// undo), and destroyed at release, so no run outlives the component.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class PickIdleAnimationBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(PickIdleAnimationBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::u32 animationCount = 3;
        TUL::V2f intervalRange{2.0f, 8.0f};
    };

    PickIdleAnimationBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stages 0 and 1 make the timer when none is held; stage 1 clears the pick.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Destroys the timer.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Active, and a pick at once.
    void enter(void* previousState) override;
    // Inactive, no pick, the timer stopped.
    void leave(void* nextState) override;

    // A draw (with "idleChanged") unless there are no animations, then the
    // next one scheduled after an interval.
    void pick();
    // The animation number, 1 ... count, for one rand() value: its largest
    // value would give count + 1, an animation that does not exist, and is
    // kept at count. 0 for no animations.
    static TUL::u32 pickFromDraw(TUL::i32 draw, TUL::u32 count);

    bool picked1() const { return picked == 1; }
    bool picked2() const { return picked == 2; }
    bool picked3() const { return picked == 3; }
    bool picked4() const { return picked == 4; }
    bool picked5() const { return picked == 5; }
    TUL::PoolHandle pickTask() const { return m_pickTask; }

    TUL::u32 animationCount = 3;
    TUL::u32 picked = 0;
    TUL::V2f intervalRange{2.0f, 8.0f};

private:
    void makeTask();
    TUL::PoolHandle m_pickTask;
};

} // namespace TulvarGames
