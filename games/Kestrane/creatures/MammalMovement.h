#pragma once
// STAND-IN for the mammals' ground movement until the creature species land
// (type name kept): only its read-only "canMove", which chasing behaviours
// read by name before they plan a route, and the ground readings that the
// mammals' state machines test ("isBraking", "nearGround",
// "nearGroundFront", "nearGroundRear", "groundAhead", "needsToJump"). The
// real component clears "canMove" while the mammal may not walk and
// measures the readings; here the holder (a test) writes them.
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

    // stand-in: the current and the saved walk speed ("walkSpeed" sets
    // both), which the movement configuration behaviour overrides and
    // restores; the real component walks at walkSpeed().
    TUL::f32 walkSpeed() const { return m_walkSpeed; }
    TUL::f32 savedWalkSpeed() const { return m_savedWalkSpeed; }
    void setSavedWalkSpeed(TUL::f32 speed) { m_walkSpeed = m_savedWalkSpeed = speed; }
    void setWalkSpeed(TUL::f32 speed) { m_walkSpeed = speed; }

    bool canMove() const { return m_canMove; }
    void setCanMove(bool can) { m_canMove = can; }

    bool isBraking = false;
    bool nearGround = false;
    bool nearGroundFront = false;
    bool nearGroundRear = false;
    bool groundAhead = false;
    bool needsToJump = false;

private:
    bool m_canMove = true;
    TUL::f32 m_walkSpeed = 10.0f;
    TUL::f32 m_savedWalkSpeed = 10.0f;
};

} // namespace TulvarGames
