#pragma once
// The pedestal where shards are delivered. Its trigger "attractTo" reports
// every body that comes near; while the zone is enabled it pulls each shard
// among them (a node with a Shard component; other bodies are left alone)
// towards the child node "attractTo" with a force and a damping that rises
// as the shard closes in. A shard that arrives there slowly and held by
// nobody is given a slot of the progress circle (the child "progressCircle"
// of "attractTo") and pulled into it; once it sits there it is filed as a
// shard of the pedestal's container, switched off and its element lit.
// When the pedestal holds the shards the game asks for ("shardsInArea" in
// section "game", 3 without it), "pedestalFull" follows after timeToFinish.
//
//   <node name="pedestal">
//     <UniqueObject/><Trigger name="attractTo"/><ShardDropZone enabled="1"/>
//     <node name="attractTo"><node name="progressCircle"><ShardProgressCircle/></node></node>
//     <node name="overlay"><SpriteRenderer/></node>
//   </node>
//
// Global events, payload the zone: "pedestalActive", "pedestalInactive",
// "shardReturned" (also on the stored shard's node) and "pedestalFull".
//
// Bodies are kept by their component's handle: a shard can be destroyed
// (burnt, crushed) while it is pulled, and its entry is then dropped as if
// it had left.
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
class SpriteRenderer;
} // namespace TUL

namespace TulvarGames {

class ShardProgressCircle;

class ShardDropZone : public TUL::Component {
    TUL_COMPONENT(ShardDropZone, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f dampingRange{1.0f, 5.0f};
        TUL::f32 torqueFactor = 10.0f;
        TUL::f32 timeToFinish = 2.0f;
        TUL::f32 timeToInactivate = 0.0f;
        TUL::f32 timeToNextLevel = 5.0f;
        bool enabled = false;
        TUL::V2f velocityThresholds{2.0f, 0.5f};
        TUL::V2f forceFactors{100.0f, 50.0f};
        TUL::V2f distanceThresholds{5.0f, 5.0f};
        TUL::f32 daytimeDelta = 1.0f;
        TUL::f32 daytimeFadeDuration = 5.0f;
    };

    enum class Mode { ToAttractPoint, ToSlot };
    struct AttractedBody {
        TUL::PoolHandle body;
        TUL::u32 slot = 0;
        Mode mode = Mode::ToAttractPoint;
    };

    ShardDropZone() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    // Active only while enabled as well.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: the pull, the hand-over to a slot and the storing.
    void update(TUL::u32 phase);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    TUL::f32 daytimeFadeDuration() const { return m_daytimeFadeDuration; }
    void setDaytimeFadeDuration(TUL::f32 seconds);
    TUL::u32 numShardsStored() const;
    void debugMerge();

    void onAttractEnter(TUL::Node* node);
    void onAttractExit(TUL::Node* node);

    // Pulls the body towards the target (world) with that force and sets
    // its damping by the distance; returns the distance.
    TUL::f32 attract(TUL::Box2dBody* body, TUL::V2f target, TUL::f32 forceFactor);
    // The force factor the pull takes for that body: the given one, or for
    // a body that a grabber holds, no more than its own weight asks for.
    TUL::f32 pullOn(const TUL::Box2dBody* body, TUL::f32 forceFactor) const;

    const std::vector<AttractedBody>& attracted() const { return m_attracted; }
    TUL::u32 shardsInArea() const { return m_shardsInArea; }

    TUL::V2f forceFactors{100.0f, 50.0f};
    TUL::V2f dampingRange{1.0f, 5.0f};
    TUL::f32 timeToInactivate = 0.0f;
    TUL::f32 torqueFactor = 10.0f;
    TUL::f32 timeToFinish = 2.0f;
    TUL::f32 timeToNextLevel = 5.0f;
    TUL::V2f velocityThresholds{2.0f, 0.5f};
    TUL::V2f distanceThresholds{5.0f, 5.0f};
    TUL::f32 daytimeDelta = 1.0f;

private:
    void store(TUL::Box2dBody* body, TUL::u32 slot);
    // The first slot that holds no stored shard and is given to no shard
    // on its way in.
    TUL::u32 freeSlot() const;
    TUL::Node* slotNode(TUL::u32 slot) const;
    ShardProgressCircle* circle() const;
    TUL::SpriteRenderer* overlay() const;
    void dropGoneBodies();

    TUL::u32 m_shardsInArea = 3;
    TUL::f32 m_daytimeFadeDuration = 5.0f;
    bool m_enabled = false;
    TUL::PoolHandle m_attractPoint;
    TUL::PoolHandle m_progressCircle;
    TUL::PoolHandle m_overlay;
    std::vector<AttractedBody> m_attracted;
    // The slots lit by the shards stored since the level began; those
    // stored before it fill the first slots, as the ring shows them.
    std::vector<TUL::u32> m_filledSlots;
};

} // namespace TulvarGames
