#pragma once
// The base of every joint component: one Box2D joint between two bodies of
// Box2dBody components. It finds the bodies (by name, by the node
// hierarchy, or the world's static body), keeps the anchors in game units
// and converts them into the bodies' frames, creates, re-creates and
// destroys the Box2D joint (always through Box2dAdapter) and reports each
// lost joint with the node event "jointDestroyed" (payload: the component).
//
//   Box2dJoint* joint = ...;                  // any kind
//   joint->setMotorSpeed(2.0f);               // neutral on kinds without motor
//   joint->recreate(true);                    // rebuild with fresh anchors
//
// Every accessor a kind may need is virtual here with a neutral answer, so
// grabbing, mirroring and the editor reach any joint through this class.
// The kinds hold their live joint and definition through Box2dJointKind.h.
// The bodies are kept as pool handles and their b2Body is taken at each
// use: a body that is gone means no joint, never a stale pointer. A gear
// that couples a joint is destroyed before that joint goes.
//
// Lengths and anchors are game units; motor, speed and reaction values are
// Box2D's own. Main thread only.
#include <vector>
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;

class Box2dJoint : public Component {
    TUL_ABSTRACT_COMPONENT(Box2dJoint, Component)
public:
    struct Def : Component::Def {
        Symbol bodyA;
        Symbol bodyB;
        V2f anchorA{0.0f, 0.0f};
        V2f anchorB{0.0f, 0.0f};
        bool collideConnected = false;
        bool autoCreate = true;
        bool isDestroyed = false;
        bool attachToParent = true;
        bool attachToWorld = true;
        Symbol anchorNode;
        f32 maxMotorForce = 0.0f;
    };

    // The engine's fixed steps per second: the inverse time step of the
    // reaction values.
    static constexpr f32 stepsPerSecond = 180.0f;

    explicit Box2dJoint(const ComponentType* type) : Component(type) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    // ---- Kind operations (neutral in the base) ---------------------------------
    // Puts temporary values back before the save game writes node data.
    virtual void beforeSave();
    // Anchor B from the node's pivot or anchor node; anchor A on the same
    // world point when the kind shares its anchor.
    virtual void configureAnchors();
    virtual void setJoint(b2Joint* joint) = 0;
    virtual b2Joint* joint() = 0;
    virtual const b2Joint* joint() const = 0;
    virtual b2JointDef* jointDef() = 0;
    virtual const b2JointDef* jointDef() const = 0;
    virtual void setAnchorAInWorld(bool inWorld) { m_anchorAInWorld = inWorld; }
    virtual void setAnchorBInWorld(bool inWorld) { m_anchorBInWorld = inWorld; }
    virtual V2f anchorA() const { return V2f(0.0f, 0.0f); }
    virtual void setAnchorA(const V2f& /*anchor*/) {}
    virtual V2f anchorB() const { return V2f(0.0f, 0.0f); }
    virtual void setAnchorB(const V2f& /*anchor*/) {}
    virtual f32 savedMaxMotorForce() const { return 0.0f; }
    virtual void setSavedMaxMotorForce(f32 /*force*/) {}
    virtual void setMaxMotorForce(f32 /*force*/) {}
    virtual f32 maxMotorForce() const { return 0.0f; }
    virtual void restoreMaxMotorForce() {}
    virtual f32 jointPosition() const { return 0.0f; }
    virtual f32 jointSpeed() const { return 0.0f; }
    // Makes the Box2D joint when both bodies are there. A live joint is kept
    // and nothing is made (recreate rebuilds). Asked for while the world
    // steps, the whole creation waits in the adapter's queue and finds its
    // bodies right after the step, when bodies made in that step exist.
    virtual void createJoint(bool configure);
    virtual void mirror(bool /*horizontal*/, bool /*mirrorAnchorA*/, bool /*mirrorAnchorB*/, bool /*mirrorAngles*/) {}
    virtual void onTransformEdited();
    virtual void onRotationEdited() { onTransformEdited(); }
    virtual bool limitEnabled() const { return false; }
    virtual void setLimitEnabled(bool /*on*/) {}
    virtual f32 lowerLimit() const { return 0.0f; }
    virtual void setLowerLimit(f32 /*value*/) {}
    virtual f32 upperLimit() const { return 0.0f; }
    virtual void setUpperLimit(f32 /*value*/) {}
    virtual void setLimits(f32 /*lower*/, f32 /*upper*/) {}
    virtual bool motorEnabled() const { return false; }
    virtual void setMotorEnabled(bool /*on*/) {}
    virtual f32 motorSpeed() const { return 0.0f; }
    virtual void setMotorSpeed(f32 /*speed*/) {}

    // ---- Bodies ------------------------------------------------------------------
    Symbol bodyA() const { return m_bodyAName; }
    Symbol bodyB() const { return m_bodyBName; }
    // Stores the name and, when it names (relative to the joint's node) a
    // node with a body, takes that body and the node's own name; otherwise
    // the body stays as it was.
    void setBodyA(Symbol name);
    void setBodyB(Symbol name);
    void setBodyANode(Node* node);
    void setBodyBNode(Node* node);
    void setBodyAFromBody(Box2dBody* body);
    void setBodyBFromBody(Box2dBody* body);
    // The body components while they live and have a b2Body; null otherwise.
    Box2dBody* bodyAComponent() const;
    Box2dBody* bodyBComponent() const;
    // The component of body B when `body` is body A, else of body A.
    Box2dBody* otherBody(const Box2dBody* body) const;
    const char* otherBodyName(const char* name) const;

    bool collideConnected() const { return jointDef()->collideConnected; }
    void setCollideConnected(bool on) { jointDef()->collideConnected = on; }
    bool anchorAInWorld() const { return m_anchorAInWorld; }
    bool anchorBInWorld() const { return m_anchorBInWorld; }
    // World positions (game units) of the anchors; (0, 0) without the body.
    V2f anchorAWorld() const;
    V2f anchorBWorld() const;

    // ---- Reactions (physics units, per fixed step) ---------------------------------
    V2f reactionForce() const;
    f32 reactionForceLen() const;
    f32 reactionTorque() const;

    // ---- Creation and destruction ------------------------------------------------------
    // Destroys a live joint ("jointDestroyed" unless the level unloads),
    // optionally the component with it; marks the joint destroyed either way.
    void destroyJoint(bool removeComponent);
    // Destroys a live joint and creates it again (whatever autoCreate and
    // isDestroyed say).
    void recreate(bool configure);
    // Box2D destroyed the joint with one of its bodies: forget it and report
    // it; isDestroyed stays, so the joint may be made again later.
    void jointGoodbye();
    void destroy() { destroyJoint(false); }
    void recreateCallback() { recreate(true); }
    // Only the adapter and the world set it.
    void attachJoint(b2Joint* joint) { setJoint(joint); }

    // Fields (reflected as properties).
    bool autoCreate = true;
    bool isDestroyed = false;
    bool attachToParent = true;
    bool attachToWorld = true;
    Symbol anchorNode;

protected:
    // While the world steps: queues createJoint(configure) to run right
    // after the step and answers true; a destruction asked for meanwhile
    // cancels it. Every kind's createJoint starts with it.
    bool deferCreation(bool configure);
    // Whether the creation running now belongs to the set-up stages (also
    // when it waited for a step to end meanwhile).
    bool creatingForSetUp() const { return m_creatingForSetUp || initStage() < 4; }
    // Body A from the world's static body when it has no body component and
    // useWorld is set (a body component whose b2Body is not made yet is
    // never replaced); false when a body is still missing.
    bool resolveBodiesForCreation(bool useWorld);
    // Creates the joint from the definition (bodies taken from the handles
    // at the moment of creation); isDestroyed false once it exists.
    void makeJoint();
    // The definition Box2D gets, prepared right before the creation (both
    // b2Bodies set in `def`); null refuses the creation.
    virtual const b2JointDef* prepareDef(b2JointDef& def) { return &def; }
    // Destroys the live joint and makes it again without configuring the
    // anchors, gears on it included (mirroring).
    void rebuild(bool configure);
    // Anchor conversion: game units in, the definition's local anchor
    // (physics units) out; a world position needs the body, and is stored
    // unconverted without it.
    void storeAnchor(b2Vec2& local, const V2f& anchor, bool inWorld, const Box2dBody* body) const;
    static V2f anchorOut(const b2Vec2& local);
    // Negates x (horizontal) or y of a local point or direction.
    static void mirrorVector(b2Vec2& v, bool horizontal);
    // The joint component of the handle while it lives; null otherwise.
    static Box2dJoint* liveJointOf(PoolHandle handle);
    // Loses the live joint the way Box2D takes it: gears first, then the
    // joint through the adapter, then the event. isDestroyed stays.
    void loseJoint();
    // Destroys every gear joint that couples this component's live joint;
    // the gear components are appended to `lost` (may be null).
    void dropGears(std::vector<PoolHandle>* lost);
    // Lets go of the live joint (gears on it first) without destroying it:
    // the joint it was, or null without one.
    b2Joint* detachJoint();
    static void restoreGears(const std::vector<PoolHandle>& gears);
    void sendJointDestroyed();

    PoolHandle m_bodyAHandle;
    PoolHandle m_bodyBHandle;
    Symbol m_bodyAName;
    Symbol m_bodyBName;
    bool m_anchorAInWorld = false;
    bool m_anchorBInWorld = false;
    bool m_sharedAnchor = false;
    bool m_bodyBFromOwnNode = true;
    // Counts destructions: a creation queued before one is dropped.
    u32 m_destroySerial = 0;
    bool m_creatingForSetUp = false;

private:
    // What the operations of body A and body B do alike, on one side's
    // handle and name.
    void resolveBody(PoolHandle& handle, Symbol& name, Symbol wanted);
    static void takeBody(PoolHandle& handle, Symbol& name, Box2dBody* body);
    static Box2dBody* liveBody(PoolHandle handle);
    static V2f anchorInWorld(const Box2dBody* body, const V2f& anchor);

    void onSaveEvent(void* payload);
    void onSpawned(void* payload);
    void onTransformEvent(void* payload);
    void onRotationEvent(void* payload);
    void connectSaveEvents();
    void connectNodeEvent(const char* name, void (*handler)(void*, void*));
};

} // namespace TUL
