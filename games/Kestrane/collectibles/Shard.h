#pragma once
// The shard: a physical object of a level that the bird grabs, carries and
// lets go. Shard sits on the shard's own node (with its Box2dBody, its
// Grabable and perhaps a Burnable): it tags the node "shard", announces the
// shard ("shardCreated") on activation and once shortly after the level
// starts, tells when the player's character takes it ("shardTaken") or
// lets it go ("shardReleased"), and puts a burning shard out when it meets
// water ("waterExtinguish"). All events go out on the shard's own node.
//
// ShardCollision sits on nodes that react to shards (petrifiable
// creatures): every solved contact of its node's body with a shard gives
// "shardCollision", and a burning shard entering its "fireTrigger" gives
// "stunByFire" with the unit vector from the shard to the node.
//
// Both are driven by events only; neither is updated.
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class Shard : public TUL::Component {
    TUL_COMPONENT(Shard, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    // The game's tag bit named "shard".
    static constexpr TUL::u64 shardTag = GameTag::shard;

    Shard() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // "shardCreated" on the own node with the shard as payload.
    void announceCreated();
    // Handlers of "onAttach" and "onDetach" (payload: the grabbing node).
    void onAttached(TUL::Node* grabber);
    void onDetached(TUL::Node* grabber);
    // Handler of "onWaterEntered" and "onWaterfallEntered".
    void onWaterTouched();

    // The one-shot task that announces the shard after the start.
    TUL::PoolHandle announceTask() const { return m_announceTask; }

private:
    void connectEvents();
    // The grab events for a grabber that carries a PlayableCharacter.
    void reportGrab(TUL::Node* grabber, const char* event);

    TUL::PoolHandle m_announceTask;
};

class ShardCollision : public TUL::Component {
    TUL_COMPONENT(ShardCollision, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        bool burn = true;
    };

    ShardCollision() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Handler of "onPostSolveCollision".
    void onPostSolveContact(const TUL::ContactInfo& contact);
    // Handler of "fireTrigger_onEnter".
    void onFireTriggerEnter(TUL::Node* intruder);

    // Whether a burning shard stuns by fire; the collision report does not
    // depend on it.
    bool burn = true;
};

} // namespace TulvarGames
