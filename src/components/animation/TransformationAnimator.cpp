/*
 * Reads a node's transform into a keyframe and writes a blend of two keyframes back to it. Both
 * directions use the pivot's position in the parent's space, so a captured pose can be played back
 * unchanged. applyBlend has to set scale, shear and rotation before the position, because these
 * move the pivot relative to the node's origin.
 */
#include "components/animation/TransformationAnimator.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TransformationAnimator, UpdatePhase::FrameInterpolation)

void TransformationAnimator::registerProperties() {}

void TransformationAnimator::onInitStage(const Component::Def* def, u32 stage) {
    NodeAnimator::onInitStage(def, stage);
    if (stage == 0)
        kind = AnimationType::Transformation;
}

Component::Def* TransformationAnimator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TransformationAnimator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void TransformationAnimator::capturePose(Animation::Keyframe& out) {
    if (!m_node)
        return;
    out.setScale(m_node->scale());
    out.setShear(m_node->shear());
    out.setRotation(m_node->rotation());
    const V2f pivot = m_node->pivotWorldPosition();
    Node* parent = m_node->parent();
    out.setPosition(parent ? parent->worldToLocal(pivot) : pivot);
}

void TransformationAnimator::applyBlend(f32 a, f32 b) {
    if (!m_node)
        return;
    const Animation::Keyframe& c = *currentKeyframe();
    const Animation::Keyframe& n = *nextKeyframe();
    // The setters invalidate the node's transform and mark it changed for
    // its children and parents.
    m_node->setScale(a * c.scale() + b * n.scale());
    m_node->setShear(a * c.shear() + b * n.shear());
    // Uses only b, which equals the weighted sum when a + b is 1. In degrees, going from 170 to
    // -170 differs by -340, which wraps to 20, so halfway lies 180 and not 0.
    m_node->setRotation(c.rotation() + b * wrapAngle(n.rotation() - c.rotation()));
    const V2f p = a * c.position() + b * n.position();
    // Without an offset the pivot is the origin, and p can be set directly.
    if (m_node->pivot() == V2f(0.0f, 0.0f)) {
        m_node->setPosition(p);
        return;
    }
    Node* parent = m_node->parent();
    const V2f pivotWorld = m_node->pivotWorldPosition();
    if (parent) {
        // The way from pivot to origin, taken in world space with the new rotation and scale.
        // Added to the wanted pivot position, it gives the origin, which then goes back into the
        // parent's space.
        const V2f offset = m_node->worldPosition() - pivotWorld;
        m_node->setPosition(parent->worldToLocal(parent->localToWorld(p) + offset));
    } else {
        // A root's position is already in world space. With the origin at 5, the pivot at 7 and p
        // at 10, the origin moves to 8 and the pivot lands on 10.
        m_node->setPosition(m_node->position() + p - pivotWorld);
    }
}

} // namespace TUL
