#pragma once
// STAND-IN for the mammals' ground movement until the creature species land
// (type name kept): only its read-only "canMove", which chasing behaviours
// read by name before they plan a route. The real component clears it
// while the mammal may not walk; here the holder sets it.
#include "componentsystem/Component.h"

namespace TulvarGames {

class MammalMovement : public TUL::Component {
    TUL_COMPONENT(MammalMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    MammalMovement() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool canMove() const { return m_canMove; }
    void setCanMove(bool can) { m_canMove = can; }

private:
    bool m_canMove = true;
};

} // namespace TulvarGames
