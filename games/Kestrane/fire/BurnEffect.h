#pragma once
// Shows a node's burning and takes control away while it burns. On
// "onIgnition" of its node it chars every plain SpriteRenderer of the
// subtree (a dark blend colour), starts the particles of the direct children
// "fireEffect" and "smokeEffect", switches off the node's bird flight, dive,
// creature brain and bird animator, and gives a dynamic body a random spin.
// "onExtinction" undoes all of it but the spin: sprites turn plain white and
// the four components active, whatever they were before. It keeps no state:
// each event applies the look afresh, and "onReignition" changes nothing.
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TulvarGames {

class BurnEffect : public TUL::Component {
    TUL_COMPONENT(BurnEffect, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        // Offered to levels and the editor; nothing depends on it.
        TUL::FixedSymbol groupWhileOnFire = TUL::FixedSymbol("dead");
    };

    BurnEffect() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void applyBurning(bool burning);

    TUL::FixedSymbol groupWhileOnFire = TUL::FixedSymbol("dead");
};

} // namespace TulvarGames
