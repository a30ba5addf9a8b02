#pragma once
// Switches the texture, frame and visibility of its node's sprite renderer
// whenever a keyframe of kind "Sprite" is reached, and blends the renderer's
// draw colour between keyframes that ask for it. Nothing of a track shows
// before its first keyframe.
//
// The renderer is the node's first component that is a sprite renderer of
// any kind (a sprite, a label), bound at stage 2 and held by its handle.
// Without one the animator applies nothing, captures its kind's default
// keyframe, and still plays (its clock, loop and "animationFinished" run).
#include "components/animation/NodeAnimator.h"
#include "memory/PoolHandle.h"

namespace TUL {

class SpriteRendererBase;

class SpriteAnimator : public NodeAnimator {
    TUL_COMPONENT(SpriteAnimator, NodeAnimator)
public:
    struct Def : NodeAnimator::Def {};

    SpriteAnimator() : NodeAnimator(&s_componentType) {}

    // Stage 0: kind Sprite, no renderer; stage 2: binds the renderer.
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void applyBlend(f32 currentWeight, f32 nextWeight) override;
    void capturePose(Animation::Keyframe& out) override;
    // Only with a renderer.
    void update(u32 phase) override;
    // Visibility, texture (when the keyframe names one) and frame (when it
    // is not negative) of the current keyframe.
    void onKeyframeChanged() override;

    // The bound renderer while it lives; null otherwise.
    SpriteRendererBase* renderer() const;

private:
    PoolHandle m_renderer;
};

} // namespace TUL
