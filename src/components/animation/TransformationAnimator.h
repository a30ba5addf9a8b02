#pragma once
// Moves, scales, shears and rotates its node, blending continuously between
// keyframes of kind "Transformation". Positions are where the node's pivot
// shall be (in the parent's space, in world space for a root): a node with
// an offset pivot is placed by its pivot and its origin follows. Rotations
// blend the shorter way round.
#include "components/animation/NodeAnimator.h"

namespace TUL {

class TransformationAnimator : public NodeAnimator {
    TUL_COMPONENT(TransformationAnimator, NodeAnimator)
public:
    struct Def : NodeAnimator::Def {};

    TransformationAnimator() : NodeAnimator(&s_componentType) {}

    // Stage 0: kind Transformation.
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void applyBlend(f32 currentWeight, f32 nextWeight) override;
    void capturePose(Animation::Keyframe& out) override;
};

} // namespace TUL
