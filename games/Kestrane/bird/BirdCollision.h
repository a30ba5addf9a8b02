#pragma once
// STAND-IN for the bird's ground collision until the bird's flight lands
// (type and property names kept): the two readings the bird's state
// machine takes transitions on, whether there is ground below the bird and
// whether it flies head first into it. They are plain fields that tests
// write; the rays that find the ground come with the real component.
#include "componentsystem/Component.h"

namespace TulvarGames {

class BirdCollision : public TUL::Component {
    TUL_COMPONENT(BirdCollision, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    BirdCollision() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool hasGroundCollision() const { return groundCollision; }
    bool isHardHeaded() const { return hardHeaded; }

    bool groundCollision = false;
    bool hardHeaded = false;
};

} // namespace TulvarGames
