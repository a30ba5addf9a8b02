#pragma once
// Ice: one component, two roles.
//
// On a petrifier (an ice creature) its trigger "petrifyTrigger" reports
// birds that touch it; a bird that can be frozen gets "petrifyKill" and the
// creature stops. A stunned petrifier freezes nobody; while it burns its
// capacitor runs and its uncharge speed swells and falls back once.
//
// On a victim (a bird) freeze turns it into a static ice block: a wider
// collision radius, static bodies, paused animation, the freeze effect and
// four growing crystals. unfreeze frees it once the minimum freeze time has
// passed: through "revive", a shard hit, another bird touching it, or the
// global "drcSwapStarted" for its character. After a release the victim
// cannot be frozen again for a while.
//
// Main thread only; the shard release runs in the fixed step after the
// physics step.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
} // namespace TUL

namespace TulvarGames {

class Petrify : public TUL::Component {
    TUL_COMPONENT(Petrify, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isPetrifier = false;
        // x: the shortest freeze; y: how long after a release no freeze
        // can start.
        TUL::V2f stateFreezeDurations{0.5f, 1.0f};
        TUL::f32 stunDuration = 5.0f;
        TUL::f32 petrifyMashDuration = 1.5f;
        TUL::f32 petrifyMashFactor = 2.0f;
    };

    static constexpr TUL::f32 frozenRadiusScale = 1.5f;
    static constexpr TUL::f32 crystalGrowth = 0.7f;
    // The largest pulse a level may ask for (the rows' own limits).
    static constexpr TUL::f32 maxMashDuration = 10.0f;
    static constexpr TUL::f32 maxMashFactor = 20.0f;

    Petrify() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void freeze(void* sender = nullptr);
    void unfreeze(void* sender);
    void revive() { unfreeze(nullptr); }
    void freezeCallback() { freeze(nullptr); }

    void onPetrifyTriggerEnter(TUL::Node* entering);
    void onShardCollision();
    void onPetrifierStunned();
    void onPetrifierStunEnded(void* enteredState);
    void onPetrifierBurning();
    void onSwapStarted(void* payload);
    void update(TUL::u32 phase);

    bool petrified() const { return m_petrified; }
    bool isPetrifyable() const;
    bool canHasFlail() const;
    TUL::f32 lockTime() const { return m_lockTime; }
    bool shardReleasePending() const { return m_shardRelease; }
    TUL::PoolHandle unchargeAction() const { return m_unchargeAction; }

    bool isPetrifier = false;
    TUL::V2f stateFreezeDurations{0.5f, 1.0f};
    TUL::f32 stunDuration = 5.0f;
    TUL::f32 petrifyMashDuration = 1.5f;
    TUL::f32 petrifyMashFactor = 2.0f;

private:
    TUL::Box2dBody* body() const;
    void stopBody();
    void scaleRadiusPath(TUL::f32 scale);
    void rebuildFixtures();
    void growCrystals();
    void subscribe();

    bool m_petrified = false;
    TUL::f32 m_lockTime = 0.0f;
    bool m_shardRelease = false;
    TUL::f32 m_crystalGrowthDuration = crystalGrowth;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_unchargeAction;
    // The uncharge speed the running pulse started from: a second burn
    // while it runs pulses from there, not from the raised value.
    TUL::f32 m_unchargeBase = 0.0f;
};

} // namespace TulvarGames
