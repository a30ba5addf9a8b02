#pragma once
// STAND-IN for the bird's fold (dive) movement until the bird issues land
// (type and property names kept): the two drop values that carrying scales,
// each with the saved value it is scaled from. Reading a definition saves
// the values. "isAboveClouds", which the sky-drop zones set, is kept in
// the definition too.
#include "componentsystem/Component.h"

namespace TulvarGames {

class BirdFoldMovement : public TUL::Component {
    TUL_COMPONENT(BirdFoldMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxDropVelocity = 120.0f;
        TUL::f32 dropAcceleration = 30.0f;
        bool isAboveClouds = false;
    };

    BirdFoldMovement() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::f32 savedMaxDropVelocity = 120.0f;
    TUL::f32 savedDropAcceleration = 30.0f;

private:
    void afterRead() {
        savedMaxDropVelocity = maxDropVelocity;
        savedDropAcceleration = dropAcceleration;
    }

public:
    TUL::f32 maxDropVelocity = 120.0f;
    TUL::f32 dropAcceleration = 30.0f;
    bool isAboveClouds = false;
};

} // namespace TulvarGames
