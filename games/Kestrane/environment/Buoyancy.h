#pragma once
// Lifts a body while it is in water, gives it a splash when it first dives
// in and eases its linear damping after the splash; the bird (or fish) gets
// its dive damping when its machine switches to the under-water (swimming)
// state, and one water flap per dive (`canFlap`).
//
// It hears of water through "onWaterEntered" and "onWaterLeft" on its own
// node, whose payload is the Water; levels route the water's own
// "waterEntered" and "waterLeft" there:
//
//   <EventDemux listenToEvents="waterEntered" sendEvent="onWaterEntered"/>
//   <EventDemux listenToEvents="waterLeft" sendEvent="onWaterLeft"/>
//   <Buoyancy maxBuoyancyForce="40" alignRotation="1"/>
//
// Depth is measured against the earliest-entered water the body has not
// left. The component is active only while the body is in some water.
// Waters, body and machine are held by handle: any can go first.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class AnimationStateMachine;
class Box2dBody;
class State;
} // namespace TUL

namespace TulvarGames {

class BirdStateMachine;
class Water;

class Buoyancy : public TUL::Component {
    TUL_COMPONENT(Buoyancy, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxBuoyancyForce = 50.0f;
        bool massIndependentForce = true;
        TUL::f32 maxBuoyancyDepth = 15.0f;
        TUL::f32 minBuoyancyFactor = 0.2f;
        TUL::f32 splashImpulse = 50.0f;
        TUL::f32 splashDamping = 1.0f;
        TUL::V2f diveDamping{1.0f, -1.0f};
        bool alignRotation = false;
        TUL::f32 rotateTo = 0.0f;
    };

    Buoyancy() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    // Active only when asked to be and inside some water.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: the lift and the turn of one fixed step.
    void update(TUL::u32 phase);
    void step();

    void onWaterEntered(Water* water);
    void onWaterLeft(Water* water);
    // "enterUnderWater" or "enterSwim"; the state left, or null.
    void applyDiveDamping(TUL::State* left);
    void onEnterWaterflap();

    bool isInsideWater() const { return m_isInsideWater; }
    TUL::f32 currentDepth() const { return m_currentDepth; }
    bool aboveMaxBuoyancyDepth() const { return m_currentDepth < maxBuoyancyDepth; }
    TUL::f32 currentDepthPercent() const;
    bool canFlap() const;

    // The waters the body is in, the reference (depth) one last; those
    // that went meanwhile are left out.
    std::vector<Water*> waters() const;
    TUL::Box2dBody* body() const;
    BirdStateMachine* birdStateMachine() const;
    bool hasFishMovement() const { return m_hasFishMovement; }
    TUL::PoolHandle dampingAction() const { return m_dampingAction; }

    TUL::f32 maxBuoyancyForce = 50.0f;
    bool massIndependentForce = true;
    TUL::f32 maxBuoyancyDepth = 15.0f;
    TUL::f32 minBuoyancyFactor = 0.2f;
    TUL::f32 splashImpulse = 50.0f;
    TUL::f32 splashDamping = 1.0f;
    TUL::V2f diveDamping{1.0f, -1.0f};
    bool alignRotation = false;
    TUL::f32 rotateTo = 0.0f;

private:
    void bindSiblings();
    void subscribe();
    void leaveAllWater();
    Water* referenceWater() const;

    std::vector<TUL::PoolHandle> m_waters;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_birdStateMachine;
    bool m_hasBirdStateMachine = false;
    bool m_hasFishMovement = false;
    bool m_isInsideWater = false;
    bool m_flapAvailable = true;
    bool m_reportedNoBody = false;
    TUL::f32 m_currentDepth = 0.0f;
    TUL::PoolHandle m_dampingAction;
};

} // namespace TulvarGames
