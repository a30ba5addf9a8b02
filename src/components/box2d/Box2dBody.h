#pragma once
// The component that gives a node one Box2D rigid body: made at stage 0,
// configured from the Def, followed by its node after every fixed step
// (phase 16) and moved to its node when the editor moves the node. It is the
// guarded, unit-converting front of the body for the rest of the engine:
// positions, velocities, forces and impulses in game units (times the
// physics scale in Box2D), angles, torques, masses and dampings unconverted.
//
//   Box2dBody* body = node->getComponent<Box2dBody>();
//   body->applyImpulseAtCenter(V2f(0.0f, 3.0f), true);   // per unit of model mass
//   body->teleport(V2f(10.0f, 0.0f));                     // the whole model
//
// A physical node lives in world coordinates: from stage 2 on (unless the
// editor is paused for editing) its local position and rotation are world
// values. Changes of the world that Box2D refuses while it steps go through
// the adapter and happen right after the step. Without a world a component
// has no body and its operations do nothing. Main thread only.
#include <box2d/box2d.h>
#include <string>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class TickInterpolator;

class Box2dBody : public Component {
    TUL_COMPONENT(Box2dBody, Component)
public:
    struct Def : Component::Def {
        V2f position{0.0f, 0.0f};
        f32 angle = 0.0f;
        f32 gravityScale = 1.0f;
        V2f velocity{0.0f, 0.0f};
        f32 angularVelocity = 0.0f;
        f32 linearDamping = 0.0f;
        f32 angularDamping = 0.0f;
        bool awake = false;
        bool allowSleep = true;
        bool fixedRotation = false;
        bool bullet = false;
        b2BodyType bodyType = b2_dynamicBody;
        bool usePreSolveEvent = false;
        bool usePostSolveEvent = false;
        bool fixedPosition = false;
        bool ignoreModelCollision = true;
        f32 semipermeabilityAngle = -1.0f;
    };

    // The limit of a linear force or impulse component and of an angular
    // impulse, in physics units: beyond it a body only breaks the solver.
    static constexpr f32 forceLimit = 57005.0f;

    Box2dBody() : Component(&s_componentType) {}
    // A component destroyed with its pool while its body is still in the
    // world (the pools sized anew under a level that still stands) takes
    // itself out of the body's user data: the body stays, owned by nobody.
    ~Box2dBody() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    u32 applyActive(bool active) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // A component from the pool with that Def applied and no node.
    static Box2dBody* create(const Def* def);
    static Box2dBody* fromHandle(PoolHandle handle);

    // ---- The Box2D body -------------------------------------------------------
    b2Body* body() const { return m_b2Body; }
    b2Body* b2body() const { return m_b2Body; }
    // Stores the body and makes the component its user data.
    void setBody(b2Body* body);
    // Only the adapter and the world set it (no user data change).
    void attachB2Body(b2Body* body) { m_b2Body = body; }
    // The group word of the first fixture; 0 without one.
    u16 collisionGroup() const;

    // ---- Getters (game units) --------------------------------------------------
    V2f position() const;
    f32 angle() const;
    V2f velocity() const;
    f32 angularVelocity() const;
    f32 velocityLength() const;
    V2f massCenter() const;
    f32 mass() const;
    f32 modelMass() const { return m_modelMass; }
    bool isFalling() const { return velocity().y < 0.0f; }
    f32 gravityScale() const;
    f32 linearDamping() const;
    f32 angularDamping() const;
    bool awake() const;
    bool allowSleep() const;
    bool fixedRotation() const;
    bool bullet() const;
    b2BodyType bodyType() const;
    bool usePreSolveEvent() const { return !m_preSolveEvent.empty(); }
    bool usePostSolveEvent() const { return !m_postSolveEvent.empty(); }
    // The key of the node event record the contact listener sends; the
    // empty symbol when switched off.
    Symbol preSolveEventKey() const { return m_preSolveEvent; }
    Symbol postSolveEventKey() const { return m_postSolveEvent; }
    bool moved() const { return m_moved; }
    f32 savedLinearDamping() const { return m_savedLinearDamping; }
    f32 savedAngularDamping() const { return m_savedAngularDamping; }
    f32 savedGravityScale() const { return m_savedGravityScale; }
    // The bound tick interpolator when it still lives, or null.
    TickInterpolator* interpolator() const;

    // ---- Plain setters ----------------------------------------------------------
    void setBodyType(b2BodyType type);
    void setBullet(bool on);
    void setFixedRotation(bool on);
    void setAllowSleep(bool on);
    void setAwake(bool on);
    // The base value and the value in force.
    void setSavedLinearDamping(f32 damping);
    void setSavedAngularDamping(f32 damping);
    void setSavedGravityScale(f32 scale);
    // Overrides: the value in force only.
    void setLinearDamping(f32 damping);
    void setAngularDamping(f32 damping);
    void resetLinearDamping();
    void resetAngularDamping();
    // The three values in force back to the base values (before a save).
    void resetOverrides();
    void setUsePreSolveEvent(bool on);
    void setUsePostSolveEvent(bool on);

    // ---- Guarded setters: a non-finite input is reported and changes nothing ----
    void setPosition(V2f position);
    // Does not wake the body.
    void setAngle(f32 radians);
    // Nothing on a static body; wakes only for a non-zero velocity.
    void setVelocity(V2f velocity);
    void setAngularVelocity(f32 velocity);

    // ---- Forces (dynamic bodies only; they wake it) ------------------------------
    // A linear input passes when each converted component is finite and at
    // most forceLimit in magnitude, an angular impulse the same, a torque
    // when finite. massIndependent multiplies by the model mass (torques and
    // angular impulses by the inertia) after the check.
    void applyImpulseAtCenter(V2f impulse, bool massIndependent);
    void applyImpulseAtLocalPosition(V2f impulse, V2f localPosition, bool massIndependent);
    void applyForce(V2f force, V2f worldPoint, bool massIndependent);
    void applyForceAtCenter(V2f force, bool massIndependent);
    void applyForceAtLocalPosition(V2f force, V2f localPosition, bool massIndependent);
    void applyTorque(f32 torque, bool massIndependent);
    void applyAngularImpulse(f32 impulse, bool massIndependent);

    // ---- Mass, groups, angles -----------------------------------------------------
    // This body's mass plus the model masses of the bodies of its direct
    // child nodes (a child without body ends the descent).
    void computeModelMass();
    // Mass data anew, then the model mass from the root's body.
    void updateModelMass();
    // A fresh collision group for the fixtures of the subtree whose bodies
    // ignore model collision; nothing for a body without fixtures.
    void assignUniqueCollisionGroup();
    void normalizeAngle(bool recursive);

    // Phase 16, right after the world's step.
    void update(u32 phase);

    // ---- Node and body -------------------------------------------------------------
    void syncNodeFromBody();
    void syncBodyFromNode(bool children, bool parents);
    // The node's position, rotation and scale into its Node::Def, marked as
    // template overrides.
    void storeTransformInDef(bool children, bool parents);
    // Moves the node and the bodies of its model to the position.
    void teleport(const V2f& position);
    void attachChildBodies();
    void detachChildBodies();

    // ---- Subtree setters -------------------------------------------------------------
    void setBodyTypeRecursive(b2BodyType type);
    // An override: the saved value stays.
    void setGravityScaleRecursive(f32 scale);
    // This body and the bodies of the direct child nodes only.
    void resetGravityScale();
    void setVelocityRecursive(V2f velocity);
    void setAngularVelocityRecursive(f32 velocity);
    // Every body of the subtree, this node's included, derived types too.
    void setActiveRecursive(bool active);

    // ---- Queries -------------------------------------------------------------------
    // The model's rotational inertia about the point (game units), in
    // physics units, with the gravity term of a body held at the point.
    f32 inertiaAbout(const V2f& point);
    f32 inertiaAboutPoint(const V2f& point) const;
    bool testPoint(const V2f& point) const;

    // Member properties.
    bool fixedPosition = false;
    bool ignoreModelCollision = true;
    f32 semipermeabilityAngle = -1.0f;

protected:
    // For kinds of body that derive from this one.
    explicit Box2dBody(const ComponentType* type) : Component(type) {}

private:
    template <class F> void forDirectChildBodies(F&& apply) const;
    // The body when it is dynamic, else null (forces leave others alone).
    b2Body* dynamicBody() const;
    void onGlobalSave(void* payload);
    // Stage 2: world placement of the node, the body at it, the interpolator,
    // the model mass and the save events.
    void bindToNode();
    // Whether a refused input is the body's first in this level (the one
    // that is logged), and the node the log line names.
    bool firstRefusalInLevel();
    std::string refusedNodeName() const;

    b2Body* m_b2Body = nullptr;
    PoolHandle m_interpolator;
    Symbol m_preSolveEvent;
    Symbol m_postSolveEvent;
    bool m_moved = false;
    // A refusal of this body was logged (its address is the level's key).
    bool m_refusalSaid = false;
    bool m_lastAwake = false;
    f32 m_modelMass = 0.0f;
    f32 m_savedLinearDamping = 0.0f;
    f32 m_savedAngularDamping = 0.0f;
    f32 m_savedGravityScale = 1.0f;
};

} // namespace TUL
