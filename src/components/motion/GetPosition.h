#pragma once
// Publishes its node's position as read-only properties for property links,
// conditions and event-driven setters: the local position, or the body's
// position for a node that had a body when the scene was bound.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;

class GetPosition : public Component {
    TUL_COMPONENT(GetPosition, Component)
public:
    GetPosition() : Component(&s_componentType) {}

    // Stage 0 forgets the body; stage 2 looks it up.
    void onInitStage(const Component::Def* def, u32 stage) override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    V2f position() const;
    f32 positionX() const { return position().x; }
    f32 positionY() const { return position().y; }

private:
    // The body is a sibling that can be removed before this component:
    // held by handle and checked at each read.
    PoolHandle m_body;
};

} // namespace TUL
