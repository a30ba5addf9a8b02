#pragma once
// Walks a bird that stands on the ground: along the ground's surface in the
// direction the pilot asks for, off the ground when the pilot points away
// from it, and pressed onto it always. It acts only in a state named
// "landed", which the bird's own machine does not build: a level adds it as
// a dynamic state where birds are to walk.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TulvarGames {

class BirdGroundMovement : public TUL::Component {
    TUL_COMPONENT(BirdGroundMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 walkSpeed = 40.0f;
        TUL::f32 walkAcceleration = 2.0f;
        TUL::f32 downwardForce = 15.0f;
        TUL::f32 takeOffForce = 25.0f;
        TUL::f32 postureFactor = 400.0f;
        TUL::f32 postureVelocityFactor = 0.1f;
        TUL::f32 airPostureTime = 0.4f;
    };

    BirdGroundMovement() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // One fixed step (phase 8). The siblings are looked up anew each step;
    // a node that lacks one of them gets no force.
    void update(TUL::u32 phase);

    TUL::f32 walkSpeed = 40.0f;
    TUL::f32 walkAcceleration = 2.0f;
    TUL::f32 downwardForce = 15.0f;
    TUL::f32 takeOffForce = 25.0f;
    // Kept and saved for the levels that set them; the walk reads none.
    TUL::f32 postureFactor = 400.0f;
    TUL::f32 postureVelocityFactor = 0.1f;
    TUL::f32 airPostureTime = 0.4f;
};

} // namespace TulvarGames
