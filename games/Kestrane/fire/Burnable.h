#pragma once
// STAND-IN for a node's burning state until the fire components land: the
// flag "isBurning" (set through setBurning) with "onIgnition" when it turns
// on and "onExtinction" (payload: the Burnable) when it turns off, so that
// shards can be lit and put out. The burn timer, reignition and the Def
// values of the real one come with it.
#include "componentsystem/Component.h"

namespace TulvarGames {

class Burnable : public TUL::Component {
    TUL_COMPONENT(Burnable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool isBurning = false;
    };

    Burnable() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool burning() const { return isBurning; }
    // Only a change is announced.
    void setBurning(bool burning);

    bool isBurning = false;
};

} // namespace TulvarGames
