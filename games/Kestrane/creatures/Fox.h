#pragma once
// The fox's animal part and its hiding places.
//
// Fox carries the fox's tuning values as properties (stored and saved; its
// own work reads none of them), publishes four read-only values about its
// surroundings and pins its body while it sits:
// - aimedBush: the nearest FoxHole under 1000 units at set-up (the earlier
//   hole in pool order on a tie), or the empty name;
// - numberOfShards: what lies in all the holes' triggers, summed at each
//   read;
// - playerIsNear and aimedShard: false and the empty name (nothing sets
//   them);
// - the body turns static on "enterSitdown" and dynamic again on
//   "exitSitup", queued while the world steps (the events may come from a
//   contact handler).
//
// FoxHole marks a bush: a node with a Trigger whose contents foxes count.
//
//   <Fox respawnDelay="3" foxSitDistance="7"/>
//   bush: <FoxHole/> <Trigger/> <Box2dFixture .../>
//
// Holes, the aimed bush and the triggers are held by handle: a hole or bush
// that goes first is skipped or reads as none.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
class Trigger;
} // namespace TUL

namespace TulvarGames {

class FoxHole : public TUL::Component {
    TUL_COMPONENT(FoxHole, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    FoxHole() : TUL::Component(&s_componentType) {}

    // Stage 3 binds the node's trigger.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32) {}

    // The bound trigger while it lives, or null.
    TUL::Trigger* trigger() const;

private:
    TUL::PoolHandle m_trigger;
};

class Fox : public TUL::Component {
    TUL_COMPONENT(Fox, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 respawnDelay = 3.0f;
        TUL::f32 hiddenInBushDistance = 5.0f;
        TUL::f32 minShardOutsideBushDistance = 10.0f;
        TUL::f32 foxSitDistance = 7.0f;
        TUL::V2f jumpAngleRestriction{20.0f, 80.0f};
        TUL::f32 jumpDistance = 15.0f;
    };

    Fox() : TUL::Component(&s_componentType) {}

    // Stage 3: the body, the events, the holes, the nearest bush, active.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32) {}

    TUL::Symbol aimedBushName() const;
    TUL::Symbol aimedShardName() const;
    TUL::i32 numberOfShards() const;
    bool isPlayerNear() const { return playerIsNear; }
    // The live aimed bush node, or null.
    TUL::Node* aimedBush() const;
    // The listed holes, by handle, in pool order.
    const std::vector<TUL::PoolHandle>& foxHoles() const { return m_holes; }

    TUL::f32 respawnDelay = 3.0f;
    TUL::f32 hiddenInBushDistance = 5.0f;
    TUL::f32 minShardOutsideBushDistance = 10.0f;
    TUL::f32 foxSitDistance = 7.0f;
    TUL::V2f jumpAngleRestriction{20.0f, 80.0f};
    TUL::f32 jumpDistance = 15.0f;
    bool playerIsNear = false;

private:
    TUL::Box2dBody* body() const;
    void aimAtNearestHole();
    void onNoticeLeave(void*) { playerIsNear = false; }
    void onSitDown(void*);
    void onStandUp(void*);
    void onIgnored(void*) {}

    TUL::PoolHandle m_body;
    std::vector<TUL::PoolHandle> m_holes;
    TUL::PoolHandle m_aimedBush;
    TUL::PoolHandle m_aimedShard;
};

} // namespace TulvarGames
