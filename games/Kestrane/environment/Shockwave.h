#pragma once
// An expanding blast. Every fixed step the node's scale grows by
// expansionVelocity per second of scaled time and its fixtures are rebuilt
// at the new size; every contact of the wave's body is turned from a
// collision into a push away from the centre, and a living node ("alive")
// that carries one of damageTags takes damage / distance as Ballistic
// damage at the end of the frame. The wave ends, its node deactivated,
// once it is wider or taller than its end marker: the first child, which
// is detached from the growing transform at start and so keeps the
// largest size. A wave without children has a marker of size 0 and ends
// in its first step.
//
//   <Box2dBody bodyType="kinematic"/><Box2dFixture pathNode="ring" sensor="0"/>
//   <Shockwave expansionVelocity="20" force="40" damageTags="enemy"/>
//
// A contact that the fixture's node filter rejects collides normally. The
// marker, body, fixture and the victims of pending hits are held by
// handle; the hits still pending when the wave goes are cancelled.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Box2dFixture;
class Node;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Shockwave : public TUL::Component {
    TUL_COMPONENT(Shockwave, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 expansionVelocity = 10.0f;
        TUL::f32 fallOffFactor = 10.0f;
        TUL::f32 force = 10.0f;
        TUL::f32 damage = 1000.0f;
        std::vector<TUL::FixedSymbol> damageTags;
    };

    // Below this distance from the centre a body gets no push.
    static constexpr TUL::f32 centreEpsilon = 1.1920929e-7f;

    Shockwave() : TUL::Component(&s_componentType) {}

    // Stage 2 binds body, fixture, contacts and the end marker.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels the hits still pending.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    const std::vector<TUL::FixedSymbol>& damageTags() const { return m_damageTags; }
    void setDamageTags(const std::vector<TUL::FixedSymbol>& tags);
    TUL::u64 damageTagMask() const { return m_damageTagMask; }

    // Phase 4: one step of growth.
    void update(TUL::u32 phase);
    void onContact(const TUL::ContactInfo& contact);
    // "damage" on the node: the amount as Ballistic damage.
    void sendDamage(TUL::Node* node, TUL::f32 amount);
    // The run of a pending hit: nothing when the node is gone.
    void sendPendingDamage(TUL::PoolHandle node, TUL::f32 amount);

    TUL::Node* endMarker() const;
    TUL::Box2dBody* body() const;
    TUL::Box2dFixture* fixture() const;

    TUL::f32 expansionVelocity = 10.0f;
    TUL::f32 force = 10.0f;
    TUL::f32 fallOffFactor = 10.0f;
    TUL::f32 damage = 1000.0f;

private:
    void cancelPending();

    std::vector<TUL::FixedSymbol> m_damageTags;
    TUL::u64 m_damageTagMask = 0;
    TUL::PoolHandle m_endMarker;
    TUL::PoolHandle m_fixture;
    TUL::PoolHandle m_body;
    std::vector<TUL::PoolHandle> m_pendingHits;
};

} // namespace TulvarGames
