#pragma once
// The game's own achievements: small components that watch the events of
// their node's root (grabs, throws, dash hits, water) and unlock their
// store achievement once a situation of the game has happened. All of them
// ask the store first and do nothing once it reports the achievement
// unlocked (AchievementOnEvent alone unlocks on every firing of its event);
// one that is unlocked when the scene starts listens to nothing at all.
//
// Three of them always unlock a fixed achievement, whatever id the level
// gives them; the others unlock the id of their definition.
#include "components/logic/Achievement.h"
#include "core/Types.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Grabber;

// Unlocks whenever its event fires or its "trigger" callback is invoked.
class AchievementOnEvent : public TUL::Achievement {
    TUL_COMPONENT(AchievementOnEvent, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    AchievementOnEvent() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;
};

// The player lifts the held node more than 30 units above where it took
// hold of it, while the node's root is alive.
class LynxTeaserAchievement : public TUL::Achievement {
    TUL_COMPONENT(LynxTeaserAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    static constexpr TUL::f32 liftHeight = 30.0f;
    LynxTeaserAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);
    void onAttach(void* grabbingNode);
    void onDetach(void* grabbingNode);

    bool isTracking = false;
    TUL::f32 attachHeight = 0.0f;
};

// The node, in water, sinks more than `depth` below where it entered,
// while its root is alive.
class DeepSeaDiverAchievement : public TUL::Achievement {
    TUL_COMPONENT(DeepSeaDiverAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {
        TUL::f32 depth = 65.0f;
    };
    DeepSeaDiverAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);
    void onWaterEntered(void*);
    void onWaterLeft(void*);

    TUL::f32 depth = 65.0f;
    bool inWater = false;
    TUL::f32 entryHeight = 0.0f;
};

// The creature falls straight out of a grab and the player catches it
// before the fall ends.
class CatchThrownRabbitAchievement : public TUL::Achievement {
    TUL_COMPONENT(CatchThrownRabbitAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    CatchThrownRabbitAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onEnterFall(void* leftState);
    void onExitFall(void* enteredState);
    void onEnterGrabbed(void*);

    bool wasThrown = false;
};

// The node's dash hits a lynx.
class BuzzardHitsLynxAchievement : public TUL::Achievement {
    TUL_COMPONENT(BuzzardHitsLynxAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    BuzzardHitsLynxAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onDashHit(void* hitNode);
};

// A spawned node's dash kills a lynx (the hit's damage has already been
// dealt when "dashHit" arrives).
class SpawnedBuzzardKillsLynxAchievement : public TUL::Achievement {
    TUL_COMPONENT(SpawnedBuzzardKillsLynxAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    SpawnedBuzzardKillsLynxAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onDashHit(void* hitNode);
};

// The node's grabber takes hold of something the player holds right then.
// The player's grabber is looked up when the grab happens, so a player
// node replaced since the scene started is still the one asked.
class FeederAchievement : public TUL::Achievement {
    TUL_COMPONENT(FeederAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    FeederAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onTargetGrabbed(void*);
};

// The node's grabber takes hold of a live buzzard, or its dash hits a daw.
class DawFightsBuzzardAchievement : public TUL::Achievement {
    TUL_COMPONENT(DawFightsBuzzardAchievement, TUL::Achievement)
public:
    struct Def : TUL::Achievement::Def {};
    DawFightsBuzzardAchievement() : TUL::Achievement(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onTargetGrabbed(void*);
    void onDashHit(void* hitNode);
};

} // namespace TulvarGames
