#pragma once
// Makes a flying creature drop onto its target with folded wings: each
// fixed step after the physics step the pilot's "isFolding" is on exactly
// while the FlyToPosition's target is in direct sight, more than 5 units
// away and within maxDropAngle degrees of straight down. The bird's
// movement and state machine turn the folded pilot into the dive; this
// moves nothing itself, and overrules any other writer of the flag within
// one step while it is active.
//
//   <Drop maxDropAngle="30"/>
//
// The FlyToPosition and the Pilot (exact types) are held by handle; without
// either the step writes nothing and it is logged once.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class FlyToPosition;
class Pilot;

class Drop : public TUL::Component {
    TUL_COMPONENT(Drop, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxDropAngle = 20.0f;
    };

    Drop() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets the siblings; stage 2 binds them.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);

    // Whether the pilot folds for a target at offset d from the node.
    bool foldsFor(const TUL::V2f& d) const;

    TUL::f32 maxDropAngle = 20.0f;

private:
    TUL::PoolHandle m_flyToPosition;
    TUL::PoolHandle m_pilot;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
