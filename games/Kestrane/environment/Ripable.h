#pragma once
// Tears the joint of its node off when it is strained too far: the Box2D
// joint goes (the joint component stays), the node announces "rip" and the
// component switches itself off.
//
// Force mode (the default): after every physics step the joint rips as
// soon as its reaction force is longer than maxForce or its reaction
// torque beyond ±maxTorque (0 or less switches a test off).
//
// Grab mode (mustBeGrabbed): the joint tears only while a grabber holds a
// Grabable at or below the node. Each time the held joint runs into its
// stop (a revolute joint at either limit, a prismatic joint near its lower
// limit) counts as a hit, announced as "hitLimit" (payload: the f32 angle
// or translation); the hit numbered limitHitCount rips it. Between two
// hits the joint must move back from the stop by limitThreshold.
//
//   <node name="lid"><Box2dRevoluteJoint .../><Ripable mustBeGrabbed="true" limitHitCount="3"/></node>
//
// The callback "rip" tears the joint at once in either mode.
#include "Kestrane/GameTags.h"
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dJoint;
class Node;
} // namespace TUL

namespace TulvarGames {

class Ripable : public TUL::Component {
    TUL_COMPONENT(Ripable, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxTorque = -1.0f;
        TUL::f32 maxForce = -1.0f;
        TUL::f32 limitThreshold = 0.2f;
        TUL::u32 limitHitCount = 3;
        bool mustBeGrabbed = false;
    };

    static constexpr TUL::u64 ripableTag = GameTag::ripable;

    Ripable() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void update(TUL::u32 phase);

    void rip();

    bool mustBeGrabbed() const { return m_mustBeGrabbed; }
    // Switching the mode later watches the Grabables of the whole tree of
    // the node's topmost ancestor.
    void setMustBeGrabbed(bool on);
    // Kept squared; a negative value (test off) as it comes.
    TUL::f32 maxForce() const;
    void setMaxForce(TUL::f32 value);

    // Joins (or leaves) "onAttach" and "onDetach" of every node at or below
    // the start that carries a Grabable; nothing before init stage 2.
    void connectGrabables(TUL::Node* start, bool connect);
    void onGrabbed(void* grabberNode);
    void onReleased(void* grabberNode);

    // The joint component bound at init stage 4, while it lives.
    TUL::Box2dJoint* joint() const;

    TUL::f32 maxTorque = -1.0f;
    TUL::f32 maxForceSquared = -1.0f;
    TUL::f32 limitThreshold = 0.2f;
    TUL::u32 limitHitCount = 3;
    TUL::u32 hitCount = 0;
    bool atLimit = false;
    bool atUpperLimit = false;
    bool grabbed = false;
    // The joint's upper minus lower limit, taken at the start of each grab.
    TUL::f32 limitRange = 0.0f;

private:
    void hit(TUL::f32 value);

    bool m_mustBeGrabbed = false;
    // A handle: the joint component may be removed first.
    TUL::PoolHandle m_joint;
};

} // namespace TulvarGames
