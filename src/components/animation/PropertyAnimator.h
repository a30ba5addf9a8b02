#pragma once
// Sends a node event and sets a reflected property whenever a keyframe of
// kind "Property" is reached; it blends nothing.
//
// A keyframe's path is a property path seen from the animator's node:
// "owner:SpriteRenderer/visible" (a component of exactly that type, the
// first one, or the one of the name in parentheses) or "door/position" (a
// property of the node itself). The value is the property's own text form;
// a callback property is invoked instead. A node, component type,
// component or property that does not exist, or a missing value text, sets
// nothing; the keyframe's event is sent all the same.
#include "components/animation/NodeAnimator.h"

namespace TUL {

class PropertyAnimator : public NodeAnimator {
    TUL_COMPONENT(PropertyAnimator, NodeAnimator)
public:
    struct Def : NodeAnimator::Def {};

    PropertyAnimator() : NodeAnimator(&s_componentType) {}

    // Stage 0: kind Property.
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The current keyframe's event, then its property.
    void onKeyframeChanged() override;
};

} // namespace TUL
