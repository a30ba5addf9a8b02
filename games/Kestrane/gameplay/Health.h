#pragma once
// STAND-IN for the health of players and creatures until the gameplay
// components land: the current health and its maximum, the alive state and
// the invincible flag, which the game-wide queries and the progress file
// read. Damage, death and healing come with the real component; its base
// HealthBase is a stand-in too, until the brains bring theirs.
#include "componentsystem/Component.h"

namespace TulvarGames {

class HealthBase : public TUL::Component {
    TUL_ABSTRACT_COMPONENT(HealthBase, TUL::Component)
public:
    struct Def : TUL::Component::Def {};
    explicit HealthBase(const TUL::ComponentType* type) : TUL::Component(type) {}
};

class Health : public HealthBase {
    TUL_COMPONENT(Health, HealthBase)
public:
    struct Def : HealthBase::Def {
        TUL::f32 health = 100.0f;
        TUL::f32 maxHealth = 100.0f;
        bool invincible = false;
    };

    Health() : HealthBase(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    bool isAlive() const { return alive; }
    bool isInvincible() const { return invincible; }
    // Stores the flag and sends the node event "invincible" or "vincible".
    void setInvincible(bool on);

    TUL::f32 health = 100.0f;
    TUL::f32 maxHealth = 100.0f;
    bool alive = true;
    bool invincible = false;
};

} // namespace TulvarGames
