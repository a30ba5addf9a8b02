#pragma once
// The pilot of a walking creature: the base's switch, direction and grab
// wish, the jump and walk wishes, and three judgements of the horizontal
// direction that animation state machines take transitions on.
#include "components/ai/PilotBase.h"

namespace TUL {

class PilotGround : public PilotBase {
    TUL_COMPONENT(PilotGround, PilotBase)
public:
    struct Def : PilotBase::Def {
        bool isJumping = false;
        bool isWalking = false;
    };

    PilotGround() : PilotBase(&s_componentType) {}

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // From the direction's x only; all false while the pilot is off, and
    // for a zero or NaN x.
    bool isMoving() const { return isMovingLeft() || isMovingRight(); }
    bool isMovingLeft() const { return m_enabled && m_direction.x < 0.0f; }
    bool isMovingRight() const { return m_enabled && m_direction.x > 0.0f; }

    bool isJumping = false;
    bool isWalking = false;
    // The launch velocity of the jump asked for with isJumping.
    V2f requestedJump{0.0f, 0.0f};
};

} // namespace TUL
