#pragma once
// stand-in: a creature that lives in a housing, named by the housing node's
// full path. Only the name is here; the creatures' life around their
// housing comes later.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TulvarGames {

class Dweller : public TUL::Component {
    TUL_COMPONENT(Dweller, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol housingName;
    };

    Dweller() : TUL::Component(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol housingName;
};

} // namespace TulvarGames
