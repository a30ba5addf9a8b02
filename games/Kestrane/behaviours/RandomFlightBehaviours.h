#pragma once
// Two ways for a flying creature to move by a chain of random targets,
// handed to the node's FlyToPosition: one on entering the brain state and
// one at each "stopMoving" (an arrival, or no way on while moving).
//
// - FlyToRandomPositionBehaviour roams: each target lies a random distance
//   ahead along the flight direction (the body's velocity, +x at rest),
//   turned by a random angle. Its speed factor is set once a route that
//   reaches the target has been planned ("routed").
// - ZigZagFromTargetBehaviour flees: each target lies a random distance
//   away from the intruder along the line from the intruder through the
//   bird, turned by a random angle; the speed factor is set with each
//   target. Without an intruder it sets nothing and waits.
//
//   <FlyToRandomPositionBehaviour state="routine" speed="0.5" curveAngleRange="-45 45"/>
//   <ZigZagFromTargetBehaviour state="alarm" speed="1.5"/>
//
// Leaving keeps the last target and speed factor: a configure behaviour
// of the next state (or nothing) decides what comes after. Angles are
// degrees, positive turns counter-clockwise. The FlyToPosition (exact type)
// and the body are held by handle; a missing one is logged once and the
// draw that needs it sets no target.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class FlyToPosition;

class FlyToRandomPositionBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(FlyToRandomPositionBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 speed = 1.0f;
        TUL::V2f curveAngleRange{-90.0f, 90.0f};
        TUL::V2f targetDistanceRange{5.0f, 20.0f};
    };

    FlyToRandomPositionBehaviour() : TUL::Behaviour(&s_componentType) {}

    // The base's stages; stage 2 binds the FlyToPosition and the body.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Switches on, listens to "stopMoving" and "routed", draws a target.
    void enter(void* previousState) override;
    // Switches off and stops listening; target and speed factor stay.
    void leave(void* nextState) override;

    void pickTarget();
    void onStopMoving(void*) { pickTarget(); }
    // The speed factor, when the route just planned reaches its target.
    void onRouted(void*);

    TUL::f32 speed = 1.0f;
    TUL::V2f curveAngleRange{0.0f, 0.0f};
    TUL::V2f targetDistanceRange{0.0f, 0.0f};

private:
    FlyToPosition* flyToPosition();

    TUL::PoolHandle m_flyToPosition;
    TUL::PoolHandle m_body;
    bool m_reportedNoFlight = false;
    bool m_reportedNoBody = false;
};

class ZigZagFromTargetBehaviour : public TUL::IntruderBehaviour {
    TUL_COMPONENT(ZigZagFromTargetBehaviour, TUL::IntruderBehaviour)
public:
    struct Def : TUL::IntruderBehaviour::Def {
        TUL::f32 speed = 1.0f;
        TUL::V2f curveAngleRange{-30.0f, 30.0f};
        TUL::V2f targetDistanceRange{5.0f, 20.0f};
    };

    ZigZagFromTargetBehaviour() : TUL::IntruderBehaviour(&s_componentType) {}

    // The base's stages (the WorldView at stage 2); stage 2 binds the
    // FlyToPosition.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Switches on, draws a target, then listens to "stopMoving".
    void enter(void* previousState) override;
    void leave(void* nextState) override;
    // The type joins no phase; nothing to do.
    void update(TUL::u32 /*phase*/) override {}

    // The angle is drawn first, also without an intruder.
    void pickTarget();
    void onStopMoving(void*) { pickTarget(); }

    TUL::f32 speed = 1.0f;
    TUL::V2f curveAngleRange{0.0f, 0.0f};
    TUL::V2f targetDistanceRange{0.0f, 0.0f};

private:
    FlyToPosition* flyToPosition();

    TUL::PoolHandle m_flyToPosition;
    bool m_reportedNoFlight = false;
};

} // namespace TulvarGames
