#pragma once
// The stun state of a physical creature or of the player's bird: it turns a
// hit into a knock-back.
//
// The node event "stun" (a Damage record) marks the component stunned,
// tags the node "stunned", sets the body's damping and keeps an impulse
// pending. The node's state machine and brain watch the read-only property
// "stunned"; when the machine enters its stunned (or water-damage) state
// ("enterStunned", "enterWaterDamage") the named parts of the creature get
// their stun filters, the gravity scale becomes 1 and the pending impulse
// is applied once. Leaving that state ("exitStunned", "exitWaterDamage",
// "exitDead") puts the physics back, unless the state entered is "dead".
// "recover" and "revive" end the stun. Before a save, a living creature's
// parts get their level filters back so that the saved definitions carry
// them.
//
// The handlers run whether the component is active or not. Main thread only.
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class State;
} // namespace TUL

namespace TulvarGames {

struct Damage;
class Health;

class Stunnable : public TUL::Component {
    TUL_COMPONENT(Stunnable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 hitImpulse = 40.0f;
        TUL::f32 angularDamping = 3.0f;
        TUL::f32 linearDamping = 3.0f;
        TUL::f32 angularImpulse = 15.0f;
        TUL::SymbolArray worldColliders;
        TUL::SymbolArray worldExcluders;
        TUL::f32 deathImpulseAmplifier = 10.0f;
    };

    // The game's "Tags" bits and "CollisionCategory" bits used here.
    static constexpr TUL::u64 playerTag = GameTag::player;
    static constexpr TUL::u64 aliveTag = GameTag::alive;
    static constexpr TUL::u64 underwaterTag = GameTag::underwater;
    static constexpr TUL::u64 stunnedTag = GameTag::stunned;
    static constexpr TUL::u16 environmentCategory = 2;
    static constexpr TUL::u16 dynamicCategory = 32;
    static constexpr TUL::u16 worldBits = environmentCategory | dynamicCategory;

    Stunnable() : TUL::Component(&s_componentType) {}

    // Stage 0: not stunned, nothing pending; stage 2: binds the Health and
    // the body and joins its events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // stun with the component's factors times the record's values.
    void onStun(const Damage& damage);
    // A negative (or NaN) damping leaves the body's damping as it is. A
    // later stun before the impulse was applied replaces it.
    void stun(TUL::V2f impulse, TUL::f32 angularImpulse, TUL::f32 linearDamping, TUL::f32 angularDamping);
    // Not stunned, tag "stunned" removed.
    void recover();
    void enterStunPhysics();
    void applyPendingImpulse();
    // `entered`: the state the machine goes to; null counts as not "dead".
    void exitStunPhysics(const TUL::State* entered);
    void restoreFiltersOnSave();
    // On the node below this one named by the path and on its subtree,
    // children first: the first fixture of each gets the bits added (and
    // its filter applied again).
    void modifyFilters(TUL::Symbol path, TUL::u16 categoryBits, TUL::u16 maskBits, TUL::u16 excludeBits);
    // The same traversal; the fixtures get their defined filters back.
    void resetFilters(TUL::Symbol path);

    bool stunned() const { return m_stunned; }
    TUL::V2f cachedPosition() const { return m_cachedPosition; }
    TUL::f32 hitImpulse() const { return m_hitImpulse; }
    void setHitImpulse(TUL::f32 value) { m_hitImpulse = value; }
    TUL::f32 angularImpulse() const { return m_angularImpulse; }
    void setAngularImpulse(TUL::f32 value) { m_angularImpulse = value; }
    bool hasPendingImpulse() const { return m_pending; }
    // The bound body and Health while they live; null otherwise.
    TUL::Box2dBody* body() const;
    Health* health() const;

    TUL::f32 angularDamping = 3.0f;
    TUL::f32 linearDamping = 3.0f;
    TUL::SymbolArray worldColliders;
    TUL::SymbolArray worldExcluders;
    TUL::f32 deathImpulseAmplifier = 10.0f;

private:
    void onStunEvent(void* payload);
    void onExitEvent(void* payload);
    void subscribe();

    TUL::f32 m_hitImpulse = 40.0f;
    TUL::f32 m_angularImpulse = 15.0f;
    bool m_stunned = false;
    bool m_pending = false;
    bool m_reportedNoBody = false;
    bool m_reportedEmptyPayload = false;
    TUL::V2f m_pendingImpulse{0.0f, 0.0f};
    TUL::f32 m_pendingAngularImpulse = 0.0f;
    TUL::V2f m_cachedPosition{0.0f, 0.0f};
    TUL::PoolHandle m_health;
    TUL::PoolHandle m_body;
};

} // namespace TulvarGames
