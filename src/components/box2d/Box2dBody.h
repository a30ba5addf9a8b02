#pragma once
// STAND-IN for the physics body component until the physics components
// land: only what the body actions and the physics world use. It owns a
// b2Body (dynamic, at its node's position, made at stage 0 through the
// adapter when a world exists, destroyed at release) and the pre-/post-solve
// event records; the dampings are plain values, and forces are summed so
// that callers can see what was applied.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"

class b2Body;

namespace TUL {

class Box2dBody : public Component {
    TUL_COMPONENT(Box2dBody, Component)
public:
    Box2dBody() : Component(&s_componentType) {}

    void onInitStage(const Def* def, u32 stage) override;
    void release() override;

    // The Box2D body; null before it is made (or without a world).
    b2Body* b2body() const { return m_b2Body; }
    // Only the adapter sets it.
    void attachB2Body(b2Body* body) { m_b2Body = body; }

    // On: the node events "onPreSolveCollision" / "onPostSolveCollision",
    // which the contact listener sends for this body's contacts; off: none.
    void setUsePreSolveEvent(bool on);
    bool usePreSolveEvent() const { return !m_preSolveEvent.empty(); }
    void setUsePostSolveEvent(bool on);
    bool usePostSolveEvent() const { return !m_postSolveEvent.empty(); }
    // The event record's key; the empty symbol when switched off.
    Symbol preSolveEventKey() const { return m_preSolveEvent; }
    Symbol postSolveEventKey() const { return m_postSolveEvent; }

    // Box2D's mass data again from the fixtures (through the adapter, so
    // right after the step when the world steps).
    void updateModelMass();
    // Gives the fixture components of the node and its descendants whose
    // body has ignoreModelCollision one fresh collision group; nothing when
    // this body has no fixture.
    void assignUniqueCollisionGroup();
    bool ignoreModelCollision = true;

    // Applies the force (game units) at the centre of mass of a dynamic
    // body; with massIndependent it is an acceleration, multiplied by the
    // body's mass. A component beyond +-57005 or not a number is refused
    // with the log line "instable force (%f | %f)"; other body types are left
    // alone.
    void applyForceAtCenter(const V2f& force, bool massIndependent);

    // Moves the body to its node's world transform; with children also the
    // bodies of the descendant nodes, with parents also those of the
    // ancestors. (No body here: the calls are counted per body.)
    void syncBodyFromNode(bool children, bool parents);
    // Copies the node's position, scale and rotation into the node's
    // definition (when it has one) and marks them as template overrides;
    // the same recursion.
    void storeTransformInDef(bool children, bool parents);

    // The body's origin in game units, and its linear velocity in game
    // units per second. (No body here: plain values that tests set.)
    V2f position() const { return m_position; }
    V2f velocity() const { return m_velocity; }
    void setPosition(const V2f& position) { m_position = position; }
    void setVelocity(const V2f& velocity) { m_velocity = velocity; }

    f32 linearDamping() const { return m_linearDamping; }
    void setLinearDamping(f32 damping) { m_linearDamping = damping; }
    f32 angularDamping() const { return m_angularDamping; }
    void setAngularDamping(f32 damping) { m_angularDamping = damping; }

    f32 modelMass = 1.0f;
    bool dynamic = true;
    // The sum of the forces applied so far, and how many were.
    V2f appliedForce{0.0f, 0.0f};
    u32 forceCount = 0;
    u32 syncCount = 0;

private:
    template <class F> void forEachBody(bool children, bool parents, F&& apply);

    V2f m_position{0.0f, 0.0f};
    V2f m_velocity{0.0f, 0.0f};
    b2Body* m_b2Body = nullptr;
    Symbol m_preSolveEvent;
    Symbol m_postSolveEvent;
    f32 m_linearDamping = 0.0f;
    f32 m_angularDamping = 0.0f;
};

} // namespace TUL
