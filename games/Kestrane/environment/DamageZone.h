#pragma once
// Hurts whatever enters its node's trigger: the intruder's topmost node
// takes one hit at the entry, or, with a positive delay, a first hit after
// the delay and then one every interval for as long as it stays. Each hit
// is a Damage of the zone's kind with a push away from the zone: along the
// first solid contact normal between the zone's body and the victim's body
// recorded since the last hit, else along the line from the zone's pivot.
// The player (tag "player") takes amountPlayerFactor of the amount.
//
//   <Box2dBody/><Box2dFixture pathNode="area"/><Trigger/>
//   <DamageZone damageType="Fire" delay="0.2" interval="0.5"/>
//
// When the zone moves with what the player's bird holds or held last, or
// the victim is that object, "playerDealtDamage" goes first, on the zone's
// node and globally. A zone without a trigger logs once and stays inert.
// Intruders, recorded normals and the player's grabber are held by handle:
// a victim that dies before its pending hit loses its entry, and a normal
// never reaches another node that takes the dead one's slot.
#include <map>
#include "Kestrane/GameState.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class NodeFilter;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Grabber;

class DamageZone : public TUL::Component {
    TUL_COMPONENT(DamageZone, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 interval = 0.1f;
        TUL::f32 amount = 1.0f;
        TUL::f32 recoverDuration = 0.5f;
        TUL::f32 invincibleDuration = 0.5f;
        TUL::f32 linearImpulse = 1.0f;
        TUL::f32 angularImpulse = 1.0f;
        TUL::f32 delay = -1.0f;
        Damage::Type damageType = Damage::Ballistic;
        TUL::f32 amountPlayerFactor = 1.0f;
    };

    DamageZone() : TUL::Component(&s_componentType) {}

    // Stage 2: body and pre-solve normals; stage 3: trigger and filter;
    // stage 4: the player's grabber.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Cancels and frees every pending hit.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    virtual void recordContactNormal(const TUL::ContactInfo& contact);

    void onEnter(TUL::Node* node);
    void onLeave(TUL::Node* node);
    // One hit on the node's topmost node.
    void applyDamage(TUL::Node* node);
    // The run of a pending hit: the node that entered and the topmost node
    // its entry is filed under.
    void applyPendingDamage(TUL::PoolHandle node, TUL::PoolHandle root);

    Grabber* playerGrabber() const;
    // The pending hit's task of the topmost node; null handle without one.
    TUL::PoolHandle pendingDamageOf(TUL::Node* root) const;
    std::size_t pendingCount() const { return m_pendingDamage.size(); }
    std::size_t recordedNormalCount() const { return m_contactNormals.size(); }
    bool ownBodyDynamic() const { return m_ownBodyDynamic; }

    TUL::f32 interval = 0.1f;
    TUL::f32 amount = 1.0f;
    TUL::f32 recoverDuration = 0.5f;
    TUL::f32 invincibleDuration = 0.5f;
    TUL::f32 linearImpulse = 1.0f;
    TUL::f32 angularImpulse = 1.0f;
    Damage::Type damageType = Damage::Ballistic;
    TUL::f32 delay = -1.0f;
    TUL::f32 amountPlayerFactor = 1.0f;

private:
    void cancelAll();
    void reschedule(TUL::PoolHandle root);
    TUL::NodeFilter* nodeFilter() const;

    TUL::PoolHandle m_playerGrabber;
    bool m_ownBodyDynamic = false;
    bool m_reportedNoTrigger = false;
    // Keyed by node handle: a handle names one node for its whole life.
    std::map<TUL::PoolHandle, TUL::V2f> m_contactNormals;
    std::map<TUL::PoolHandle, TUL::PoolHandle> m_pendingDamage;
    TUL::PoolHandle m_nodeFilter;
};

} // namespace TulvarGames
