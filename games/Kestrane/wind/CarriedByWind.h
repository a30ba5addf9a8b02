#pragma once
// STAND-IN for the wind's hold on a node until the force grid and wind
// land (type name kept): the wind force that the node's wind component
// applied in the last step, which the bird's flight and dive read. It is a
// plain field that tests set; nothing computes or applies it yet.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TulvarGames {

class CarriedByWind : public TUL::Component {
    TUL_COMPONENT(CarriedByWind, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    CarriedByWind() : TUL::Component(&s_componentType) {}

    // Stage 0: no wind.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::V2f appliedForce{0.0f, 0.0f};
};

} // namespace TulvarGames
