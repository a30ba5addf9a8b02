#pragma once
// Makes a bird creature wander through the air: it keeps handing the node's
// flying navigation random targets ahead of the bird, curving off its
// direction of flight. A target holds for a random time or until reached.
// With a trigger volume named, the bird that leaves it is sent back to its
// centre. While grabbed or following something it stops picking, and starts
// again when it recovers from the stun or stops following.
//
// A navigation that answers within the request reports "routed" inside the
// pick; such a report does not pick again (a bird whose every target is
// unreachable would recurse without end): the running pick already
// schedules the next one.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class FlyToPosition;

class RandomFlight : public TUL::Component {
    TUL_COMPONENT(RandomFlight, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f keepTargetRange{0.3f, 2.0f};
        TUL::V2f curveAngleRange{-90.0f, 90.0f};
        TUL::V2f targetDistanceRange{5.0f, 20.0f};
        TUL::Symbol keepInsideTrigger;
    };

    RandomFlight() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);

    void pickTarget();
    void returnIntoTrigger();

    void onTriggerExit(void* node);
    void onTriggerEnter(void* node);
    void onCaught(void* payload);
    void onFreed(void* payload);
    void onRouted(void* navigate);

    FlyToPosition* flyToPosition() const;
    TUL::Node* trigger() const;

    TUL::V2f keepTargetRange{0.3f, 2.0f};
    TUL::V2f curveAngleRange{-90.0f, 90.0f};
    TUL::V2f targetDistanceRange{5.0f, 20.0f};
    TUL::Symbol keepInsideTrigger;

    bool outsideTrigger = false;
    bool isFree = true;

    TUL::PoolHandle newTargetTask() const { return m_newTargetTask; }
    TUL::PoolHandle returnTask() const { return m_returnTask; }

private:
    TUL::PoolHandle m_flyToPosition;
    TUL::PoolHandle m_newTargetTask;
    TUL::PoolHandle m_returnTask;
    TUL::PoolHandle m_trigger;
    bool m_picking = false;
};

} // namespace TulvarGames
