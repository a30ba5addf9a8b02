#pragma once
// Tunes the physics of a whole skeleton from one place: the motor force of
// every joint a physics animator drives (falling off geometrically with the
// depth below this node), the animators' speed limits and sway, the
// fixtures' material and collision bits and the bodies' gravity scale. It
// covers its node and every descendant down to (not including) the next
// node with a configurator of its own.
//
// No per-frame work: the settings are applied at the start, at every
// property write and Def read once started, and when a save is written
// (which also drops a force override). Negative material and gravity
// values (a density of 0 or less) leave the parts their own values.
//
// Whatever the settings, the motor force limit handed to a joint is finite
// and at least 0.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"

namespace TUL {

class Node;

class PhysicsConfigurator : public Component {
    TUL_COMPONENT(PhysicsConfigurator, Component)
public:
    struct Def : Component::Def {
        f32 swayFactor = 0.2f;
        f32 maxForce = 30.0f;
        f32 maxVelocity = 10.0f;
        f32 fallOff = 0.2f;
        f32 density = -1.0f;
        f32 friction = -1.0f;
        f32 restitution = -1.0f;
        f32 gravityScale = -1.0f;
        FixedSymbolArray collisionCategories;
        FixedSymbolArray collisionMask;
    };

    PhysicsConfigurator() : Component(&s_componentType) {}

    // Stage 4: applies the tree and listens to the save events.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override { Component::release(); }
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void setSwayFactor(f32 value);
    void setMaxVelocity(f32 value);
    void setFallOff(f32 value);
    void setDensity(f32 value);
    void setFriction(f32 value);
    void setRestitution(f32 value);
    void setGravityScale(f32 value);
    // The saved force, and the force in use with it.
    void setSavedMaxForce(f32 value);
    // An override: the force in use only.
    void setMaxForce(f32 value);
    // The force in use back to the saved one.
    void resetMaxForce();
    void setCollisionCategories(FixedSymbolArray names);
    void setCollisionMask(FixedSymbolArray names);

    f32 swayFactor() const { return m_swayFactor; }
    f32 maxForce() const { return m_currentMaxForce; }
    f32 savedMaxForce() const { return m_savedMaxForce; }
    f32 maxVelocity() const { return m_maxVelocity; }
    f32 fallOff() const { return m_fallOff; }
    f32 density() const { return m_density; }
    f32 friction() const { return m_friction; }
    f32 restitution() const { return m_restitution; }
    f32 gravityScale() const { return m_gravityScale; }
    FixedSymbolArray collisionCategories() const;
    FixedSymbolArray collisionMask() const;

    // Configures the node (at that depth below this configurator's node)
    // and its subtree.
    void configureTree(Node* node, u32 depth);

private:
    // Re-applies the tree once started.
    void applyIfStarted();
    void onSaveEvent(void*) { resetMaxForce(); }

    f32 m_swayFactor = 0.2f;
    f32 m_currentMaxForce = 30.0f;
    f32 m_savedMaxForce = 30.0f;
    f32 m_maxVelocity = 10.0f;
    f32 m_fallOff = 0.2f;
    f32 m_density = -1.0f;
    f32 m_friction = -1.0f;
    f32 m_restitution = -1.0f;
    f32 m_gravityScale = -1.0f;
    u16 m_categoryBits = 0;
    bool m_categoriesNone = false;
    u16 m_maskBits = 0;
    bool m_maskNone = false;
};

} // namespace TUL
