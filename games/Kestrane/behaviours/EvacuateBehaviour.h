#pragma once
// Moves a creature out of the way to a free spot near it. While its brain
// state lasts it searches, once per fixed step, the points of a circle
// around the creature, alternating right and left of straight up in steps
// of 0.1 radian, for one that the node's Pathfinder finds passable and
// that a straight ray from the creature reaches without meeting level
// geometry or a dynamic object (soft obstacles don't count). The first
// such spot becomes the Navigate's target, without path finding; when a
// whole circle fails, the next step tries one 10 units wider, back to the
// first circle past 1000. "foundTarget" tells whether a spot was chosen.
//
//   <EvacuateBehaviour state="panic" startDistance="10"/>
//
// The Navigate and the Pathfinder are held by handle. Without a Pathfinder
// no spot is passable (as with one that has no grid); without a fixture of
// its own the ray ignores no group; without a Navigate nothing is searched.
#include "components/ai/Behaviour.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Navigate;
class Pathfinder;
} // namespace TUL

namespace TulvarGames {

class EvacuateBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(EvacuateBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 startDistance = 10.0f;
        TUL::f32 distance = 10.0f;
    };

    // Cells cheaper than this around a spot make it passable.
    static constexpr TUL::f32 passableCost = 110.0f;
    // What the ray meets: "environment" and "dynamic".
    static constexpr TUL::u16 blockingCategories = 34;
    static constexpr TUL::f32 circleStep = 10.0f;
    static constexpr TUL::f32 largestCircle = 1000.0f;

    EvacuateBehaviour() : TUL::Behaviour(&s_componentType) {}

    // Stage 3 binds the Navigate (derived types count) and the Pathfinder
    // (exactly), and starts the angles over.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Active, searching from the first circle; the angles go on.
    void enter(void* previousState) override;
    // Inactive; the Navigate's path finding as saved, its target kept.
    void leave(void* nextState) override;

    // Phase 8, while active.
    void update(TUL::u32 /*phase*/) { searchStep(); }
    // The rest of the current circle, until a free spot; or the circle
    // widened for the next step.
    void searchStep();
    // The candidate angle for the k-th try of a circle: +0.1, -0.2, +0.3 ...
    static TUL::f32 candidateAngle(TUL::i32 k);

    bool foundTarget() const { return m_foundTarget; }
    TUL::i32 angleIndex() const { return m_angleIndex; }
    // The bound Navigate and Pathfinder while they live.
    TUL::Navigate* navigate() const;
    TUL::Pathfinder* pathfinder() const;

    TUL::f32 startDistance = 10.0f;
    TUL::f32 distance = 10.0f;

private:
    bool isFree(const TUL::V2f& from, const TUL::V2f& to) const;

    TUL::PoolHandle m_pathfinder;
    TUL::PoolHandle m_navigate;
    TUL::u32 m_navigateType = 0;
    bool m_foundTarget = false;
    TUL::i32 m_angleIndex = 0;
};

} // namespace TulvarGames
