#pragma once
// The hit points of the player's bird and of any creature that carries it:
// the current health, its maximum, the shares of the maximum below which
// the health counts as low and as critical, and an invincibility flag.
//
// Every hit reaches it as the node event "damage" (a Damage record), every
// healing as "heal" (an f32) and a revival as "revive", all on its own node
// and only while the component is active. It reports each change on its
// node ("damaged", "healed", "healthLow", "healthCritical" ...) and keeps
// the node's tag "alive" in step. A node that also carries a DamageDirector
// leaves the reaction to a death to the director; any other node is told
// "die" at the next task run.
//
// Main thread only; listeners run inside damage and heal and may call back.
#include "Kestrane/GameTags.h"
#include "components/ai/HealthBase.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

struct Damage;

class Health : public TUL::HealthBase {
    TUL_COMPONENT(Health, TUL::HealthBase)
public:
    struct Def : TUL::HealthBase::Def {
        TUL::f32 healthMax = 3.0f;
        TUL::f32 health = 1.0f;
        TUL::f32 criticalThresholdFactor = 0.1f;
        TUL::f32 lowThresholdFactor = 0.25f;
    };

    // The coins that make one life.
    static constexpr TUL::f32 coinsPerLife = 80.0f;
    // The game's "Tags" bit named "alive".
    static constexpr TUL::u64 aliveTag = GameTag::alive;

    Health() : HealthBase(&s_componentType) {}

    // Stage 3: the starting health, the director lookup, the invincibility
    // task and the tag; stage 4: the low and critical announcements.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and frees the invincibility task first.
    void release() override;
    // Joins "damage", "heal" and "revive" while active (from stage 3 on).
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // critical uses <=, low uses <.
    bool isCritical() const override { return health <= healthMax * criticalThresholdFactor; }
    bool isLow() const override { return health < healthMax * lowThresholdFactor; }
    bool isAlive() const override { return health > 0.0f; }
    bool critical() const { return isCritical(); }
    bool low() const { return isLow(); }
    bool alive() const { return isAlive(); }
    bool invincible() const { return m_invincible; }
    // The game-wide coin count.
    TUL::f32 coins() const;
    TUL::f32 coinsMax() const { return coinsPerLife; }
    bool hasDamageDirector() const { return m_hasDamageDirector; }
    TUL::PoolHandle invincibilityTask() const { return m_invincibilityTask; }

    // Takes d.amount unless dead or invincible (a negative amount heals,
    // past the maximum too).
    void damage(const Damage& d);
    // Up to the maximum; does not bring back the tag "alive".
    void heal(TUL::f32 amount);
    // A Scratch hit of 1000: an invincible Health survives it.
    void kill();
    // Full health, invincibility cleared without "vincible", tag "alive".
    void revive();
    // Stores the flag and sends "invincible" or "vincible" (payload: the
    // node) on every call.
    void setInvincible(bool on);
    // Invincible now, and vincible again `seconds` of game time later;
    // a dead Health gets no end and stays invincible until revived.
    void setInvincibleFor(TUL::f32 seconds);

    TUL::f32 health = 1.0f;
    TUL::f32 healthMax = 3.0f;
    TUL::f32 criticalThresholdFactor = 0.1f;
    TUL::f32 lowThresholdFactor = 0.25f;

private:
    void onDamageEvent(void* payload);
    void onHealEvent(void* payload);
    void onReviveEvent(void* payload);
    void subscribe(bool on);
    // Released (or never attached): a listener inside damage or heal may
    // have removed the component.
    bool gone() const { return !m_node || state() == 0; }
    // Level logic can send these events with nothing: a line the first time.
    void reportEmptyPayload(const char* event);

    bool m_invincible = false;
    bool m_hasDamageDirector = false;
    bool m_reportedEmptyPayload = false;
    TUL::PoolHandle m_invincibilityTask;
};

} // namespace TulvarGames
