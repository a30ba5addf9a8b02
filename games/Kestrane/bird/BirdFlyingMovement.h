#pragma once
// STAND-IN for the bird's flying movement until the bird issues land (type
// and property names kept): the three movement values that carrying scales
// (maximum velocity, maximum glide velocity, flap impulse), each with the
// saved value it is scaled from. Reading a definition saves the values.
// The two flags the bird's state machine reads ("idleAirFlap",
// "hasGlideVelocity") are plain fields that tests write until the real
// flight works them out.
#include "componentsystem/Component.h"

namespace TulvarGames {

class BirdFlyingMovement : public TUL::Component {
    TUL_COMPONENT(BirdFlyingMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxVelocity = 60.0f;
        TUL::f32 maxGlideVelocity = 80.0f;
        TUL::f32 impulse = 10.0f;
    };

    BirdFlyingMovement() : TUL::Component(&s_componentType) {}

    // Stage 0 clears the two flags.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void setMaxVelocity(TUL::f32 value) { maxVelocity = value; }
    bool idleAirFlap() const { return idleAirFlapOn; }
    bool hasGlideVelocity() const { return glideVelocityOn; }

    TUL::f32 savedMaxVelocity = 60.0f;
    TUL::f32 savedMaxGlideVelocity = 80.0f;
    TUL::f32 savedImpulse = 10.0f;

private:
    void afterRead() {
        savedMaxVelocity = maxVelocity;
        savedMaxGlideVelocity = maxGlideVelocity;
        savedImpulse = impulse;
    }

public:
    TUL::f32 maxVelocity = 60.0f;
    TUL::f32 maxGlideVelocity = 80.0f;
    TUL::f32 impulse = 10.0f;
    bool idleAirFlapOn = false;
    bool glideVelocityOn = false;
};

} // namespace TulvarGames
