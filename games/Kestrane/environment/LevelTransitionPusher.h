#pragma once
// A force field at a level's exit that pushes, as the engine's force field
// does, only the bodies that move freely: a body that hangs on another
// body's joint chain, and any part of an object tree of which something is
// held by a grabber, are left alone, so the bird keeps what it carries.
//
//   <Box2dFixture pathNode="area" sensor="true"/><Trigger/>
//   <LevelTransitionPusher radial="false" angle="180" force="40"/>
#include "components/box2d/ForceField.h"

namespace TulvarGames {

class LevelTransitionPusher : public TUL::ForceField {
    TUL_COMPONENT(LevelTransitionPusher, TUL::ForceField)
public:
    struct Def : TUL::ForceField::Def {};

    LevelTransitionPusher() : TUL::ForceField(&s_componentType) {}

    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void applyTo(TUL::Node* node) override;
};

} // namespace TulvarGames
