#pragma once
// The brains of four mammal animal, each the game brain with its animal
// tags and a few transitions (and states) of its own. What a state makes
// the creature do is up to the behaviours bound to it in the level.
//   - LynxBrain: "accomplished" while its Grabber has a target; panics only
//     when critically hurt with its "preyTrigger" empty; with a
//     CreaturesObserver it turns "cautious" before an intruder carrying a
//     weapon unless it is above it, and returns to "alarm" once the
//     intruder is unarmed or it is attackArmedIntruderHeight above it (the
//     height as it was when the transitions were built).
//   - RabbitBrain: rests by default; with a Trigger "fleeTrigger" it panics
//     while something is inside; picked up it goes "grabbed" and stays so
//     until released near the ground; "mated" and "reunited" end its
//     accomplishment and its alarm.
//   - SquirrelBrain: "accomplished" while its Grabber has a target,
//     "defend" while the player is its intruder and its
//     "shardObserverTrigger" is empty; tested in every fixed step.
//   - StagBrain: the game brain's machine unchanged.
//
//   <RabbitBrain/> <Trigger name="fleeTrigger"/> <FleeBehaviour state="panic"/>
//
// A test whose component the node lacks never holds; each such class is
// logged once.
#include "Kestrane/creatures/GameBrain.h"

namespace TulvarGames {

class LynxBrain : public GameBrain {
    TUL_COMPONENT(LynxBrain, GameBrain)
public:
    struct Def : GameBrain::Def {
        TUL::f32 attackArmedIntruderHeight = 15.0f;
    };

    LynxBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;

    TUL::f32 attackArmedIntruderHeight = 15.0f;
    // Only with a CreaturesObserver on the node.
    TUL::State* cautious = nullptr;
};

class RabbitBrain : public GameBrain {
    TUL_COMPONENT(RabbitBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    RabbitBrain() : GameBrain(&s_componentType) {}

    // Stage 1 makes "grabbed"; stage 4 makes "resting" the default.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;

    TUL::State* grabbed = nullptr;
};

class SquirrelBrain : public GameBrain {
    TUL_COMPONENT(SquirrelBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    SquirrelBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;
};

class StagBrain : public GameBrain {
    TUL_COMPONENT(StagBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    StagBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
};

} // namespace TulvarGames
