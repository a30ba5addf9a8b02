#pragma once
// Makes a bird creature chase one node. Every fixed step it aims between
// the target's position and the point where it could meet the target, and
// hands the aim to the node's FlyToPosition. How far it leads is its own
// intelligence factor, drawn from intelligenceRange at every write of the
// range; while the target offers nothing to lead (at rest, or beyond
// reach), a mood angle drawn every moodIntervalTime within +-angleRange
// turns the aim about the bird. It publishes "targetReached" while the
// target is nearer than targetReachedDistance.
//
//   <FlyToPosition usePathFinder="false"/>
//   <CatchTarget intelligenceRange="0.3 0.9" accomplishOnTargetReached="true"/>
//
// While the node's brain follows ("enterFollow") it chases the player;
// "exitFollow" lets go. With accomplishOnTargetReached the node's
// CreatureBrain goes from "alarm" to "accomplished" on reaching the target
// and back on losing it.
//
// The target is held by handle: levels destroy what is chased (a spawned
// creature, a collected object), and a gone target counts as none, with
// targetReached false, until the target is set again.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class FlyToPosition;

class CatchTarget : public TUL::Component {
    TUL_COMPONENT(CatchTarget, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::Symbol target;
        TUL::f32 moodIntervalTime = 0.5f;
        TUL::V2f intelligenceRange{0.0f, 1.0f};
        TUL::f32 angleRange = 15.0f;
        TUL::f32 targetReachedDistance = 1.0f;
        TUL::f32 lookAheadFactor = 3.0f;
        bool accomplishOnTargetReached = false;
    };

    CatchTarget() : TUL::Component(&s_componentType) {}

    // Stage 0: no mood yet, not reached; stage 2 binds the FlyToPosition;
    // stage 3 couples the brain, joins the follow events and resolves the
    // target path.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 2: one chase step.
    void update(TUL::u32 phase);

    TUL::Symbol target() const { return m_target; }
    // The node of that full path becomes the target; none clears it.
    void setTarget(TUL::Symbol path);
    TUL::V2f intelligenceRange() const { return m_intelligenceRange; }
    // Stores the range and draws a new factor from it.
    void setIntelligenceFactor(TUL::V2f range);
    bool targetReached() const { return m_targetReached; }
    // The target while it lives.
    TUL::Node* targetNode() const;

    TUL::f32 intelligenceFactor = 0.0f;
    TUL::f32 moodAngle = 0.0f;
    TUL::f32 moodTimer = 0.0f;
    TUL::f32 moodIntervalTime = 0.5f;
    TUL::f32 angleRange = 15.0f;
    TUL::f32 targetReachedDistance = 1.0f;
    TUL::f32 lookAheadFactor = 3.0f;
    bool accomplishOnTargetReached = false;

private:
    FlyToPosition* flyToPosition() const;
    void coupleBrain();
    void onEnterFollow(void*);
    void onExitFollow(void*) { setTarget(TUL::Symbol()); }

    TUL::Symbol m_target;
    TUL::V2f m_intelligenceRange{0.0f, 1.0f};
    bool m_targetReached = false;
    TUL::PoolHandle m_targetNode;
    TUL::PoolHandle m_flyToPosition;
};

} // namespace TulvarGames
