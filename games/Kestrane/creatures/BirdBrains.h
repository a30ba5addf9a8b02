#pragma once
// The brains of three bird animal: the game brain with the animal tags
// and a few transitions.
//   - BuzzardBrain: leaves "resting" on "flyAway", "alarm" for
//     "accomplished" on "dashHit", back on "readyToAttack", and back to
//     its routine when no longer suspicious. With a CreaturesObserver (that
//     exact type) and a BirdDashMovement it attacks a mammal from above:
//     "attackFromAbove" while it is no more than H/2 above the mammal and
//     can dash, back to "alarm" once more than H above it, unable to dash,
//     or without a mammal as intruder; H is the dash's maxDistance when
//     the transitions were built.
//   - DawBrain: "flyAway" ends its rest; "accomplished" while its Grabber
//     has a target, its routine again once it has none.
//   - RobinBrain: "flyAway" ends its rest.
//
//   <DawBrain/> <Grabber/> <ApproachIntruderBehaviour state="alarm"/>
#include "Kestrane/creatures/GameBrain.h"

namespace TulvarGames {

class BuzzardBrain : public GameBrain {
    TUL_COMPONENT(BuzzardBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    BuzzardBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;

    // Only with a CreaturesObserver and a BirdDashMovement on the node.
    TUL::State* attackFromAbove = nullptr;
};

class DawBrain : public GameBrain {
    TUL_COMPONENT(DawBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    DawBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;
};

class RobinBrain : public GameBrain {
    TUL_COMPONENT(RobinBrain, GameBrain)
public:
    struct Def : GameBrain::Def {};

    RobinBrain() : GameBrain(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void addDefaultTransitions() override;
};

} // namespace TulvarGames
