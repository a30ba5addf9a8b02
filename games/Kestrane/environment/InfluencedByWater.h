#pragma once
// Marks a node as one that water acts on, with the factor and the local
// point of that influence. Pure data: other parts of the game (and level
// data) read "InfluencedByWater" / "influence" and "localOffset".
//
//   <InfluencedByWater influence="0.5" localOffset="0 -0.2"/>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TulvarGames {

class InfluencedByWater : public TUL::Component {
    TUL_COMPONENT(InfluencedByWater, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 influence = 1.0f;
        TUL::V2f localOffset{0.0f, 0.0f};
    };

    InfluencedByWater() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::f32 influence = 1.0f;
    TUL::V2f localOffset{0.0f, 0.0f};
};

} // namespace TulvarGames
