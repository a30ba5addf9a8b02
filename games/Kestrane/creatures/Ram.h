#pragma once
// The ram's animal part. It remembers what has entered its notice area
// and, while it has such a target and charges sideways, stuns every node
// that runs into its hit area with a push of length 3 away from the ram.
// The charge itself is steered by others through the ground pilot; the ram
// only reads it. Its presence also lets its body smash a Crushable.
//
//   <Ram warningDuration="2" rammingDuration="3"/>
//   <PilotGround/>
//   noticeAreaTrigger: <Trigger name="noticeAreaTrigger" leaveEventName="noticeAreaTrigger.onLeave"/>
//   hitArea:           <Trigger name="hitAreaTrigger"/>   (enter names as sent to the ram's node)
//
// Its events: "noticeAreaTrigger_onEnter" sets the target, the notice
// area's "noticeAreaTrigger.onLeave" clears it (any leaving node), and
// "hitAreaTrigger_onEnter" stuns. The stunned node gets
// "stunByEnvironment" with the push (a V2f) as payload.
//
// The target and the pilot are held by handle: a target node that dies
// reads as none, a gone pilot stuns nothing.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
class PilotGround;
} // namespace TUL

namespace TulvarGames {

class Ram : public TUL::Component {
    TUL_COMPONENT(Ram, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 warningDuration = 2.0f;
        TUL::f32 rammingDuration = 3.0f;
    };

    Ram() : TUL::Component(&s_componentType) {}

    // Stage 3 binds the pilot, forgets the target and joins the events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The live target node, or null.
    TUL::Node* currentTarget() const;
    // Its name, or the empty name.
    TUL::Symbol currentTargetName() const;
    TUL::PilotGround* pilot() const;

    // Stuns the node when there is a target and the pilot charges sideways.
    void stunTest(TUL::Node* node);
    // The push away from the ram for a node at that position.
    TUL::V2f pushFor(TUL::V2f position) const;

    // Stored and saved; the ram's own work reads neither.
    TUL::f32 warningDuration = 2.0f;
    TUL::f32 rammingDuration = 3.0f;

private:
    void onNoticeEnter(void* payload);
    void onNoticeLeave(void* payload);
    void onHitEnter(void* payload);

    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_target;
};

} // namespace TulvarGames
