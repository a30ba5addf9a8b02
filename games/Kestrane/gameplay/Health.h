#pragma once
// STAND-IN for the health of players and creatures until the gameplay
// components land: the current health and its maximum, the alive state and
// the invincible flag, which the game-wide queries and the progress file
// read, and the critical and low tests the brains take transitions on.
// Damage, death and healing come with the real component.
#include "components/ai/HealthBase.h"

namespace TulvarGames {

class Health : public TUL::HealthBase {
    TUL_COMPONENT(Health, TUL::HealthBase)
public:
    struct Def : TUL::HealthBase::Def {
        TUL::f32 health = 100.0f;
        TUL::f32 maxHealth = 100.0f;
        bool invincible = false;
    };

    Health() : HealthBase(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isAlive() const override { return alive; }
    bool isCritical() const override { return health <= maxHealth * criticalThresholdFactor; }
    bool isLow() const override { return health < maxHealth * lowThresholdFactor; }
    // The getters of the read-only properties.
    bool critical() const { return isCritical(); }
    bool low() const { return isLow(); }
    bool isInvincible() const { return invincible; }
    // Stores the flag and sends the node event "invincible" or "vincible".
    void setInvincible(bool on);

    TUL::f32 health = 100.0f;
    TUL::f32 maxHealth = 100.0f;
    bool alive = true;
    bool invincible = false;
    // Shares of maxHealth at or below which health is critical, and below
    // which it is low.
    TUL::f32 criticalThresholdFactor = 0.2f;
    TUL::f32 lowThresholdFactor = 0.5f;
};

} // namespace TulvarGames
