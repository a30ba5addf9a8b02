#pragma once
// Pushes the bodies of the nodes inside a trigger of its node, each time
// the trigger reports them staying: radially away from the field's pivot
// (toward it with a negative force), or along a fixed direction given in
// degrees. A radial push grows from nothing at the pivot to full strength
// at minDistance; any push fades as the body's speed along it approaches
// minVelocity. The push is a force at the centre of mass, per unit of model
// mass with massIndependent.
//
//   <Box2dFixture pathNode="area"/>
//   <Trigger/>
//   <ForceField force="30" minDistance="2" minVelocity="12"/>
//   <ForceField radial="false" angle="90" force="20"/>
//
// No update phase: stage 3 switches the trigger's stay event on and joins
// it. The trigger name is read at that binding only. Derived fields
// override applyTo.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;
class Trigger;

class ForceField : public Component {
    TUL_COMPONENT(ForceField, Component)
public:
    struct Def : Component::Def {
        f32 force = 0.0f;
        f32 angle = 0.0f;
        f32 minVelocity = 0.0f;
        f32 minDistance = 0.0f;
        bool radial = true;
        bool massIndependent = true;
        Symbol trigger;
    };

    ForceField() : ForceField(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Pushes the node's body once; the trigger's stay event calls it.
    virtual void applyTo(Node* node);
    // A further hook for derived fields; nothing calls it yet.
    virtual void reserved() {}

    // The trigger bound at stage 3 while it lives, or null.
    Trigger* boundTrigger() const;

    // Strength; a radial field's sign picks outward (+) or inward (-).
    f32 force = 0.0f;
    // Direction of a directional field, degrees counter-clockwise from +x.
    f32 angle = 0.0f;
    // Speed along the push at which it has faded away; 0 or less: no fading.
    f32 minVelocity = 0.0f;
    // Radius within which a radial push grows from 0; 0 or less: full everywhere.
    f32 minDistance = 0.0f;
    bool radial = true;
    bool massIndependent = true;
    Symbol trigger;

protected:
    explicit ForceField(const ComponentType* type) : Component(type) {}

private:
    void bindTrigger();

    PoolHandle m_trigger;
};

} // namespace TUL
