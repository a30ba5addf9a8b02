#pragma once
// Makes a physics shape soft for fast bodies. A body whose speed at its
// first contact is at least velocityThreshold passes into the shape and is
// pushed out again along the direction it came in, at minExitVelocity,
// with its sideways motion and its spin damped; a slower one collides as
// usual for as long as it stays. The judgement is forgotten when the body's
// node leaves the Trigger of the same node ("onExit").
//
//   <Box2dBody bodyType="0"/><Box2dFixture name="leaves" pathNode="canopy"/>
//   <Trigger sensorizeFixture="0"/>
//   <CanopyPusher fixture="leaves" velocityThreshold="5"/>
//
// Records are kept by the body component's handle: a body destroyed inside
// the canopy leaves with a null node, and a body that later takes its slot
// must be judged afresh.
#include <map>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
class NodeFilter;
struct ContactInfo;
} // namespace TUL

namespace TulvarGames {

class CanopyPusher : public TUL::Component {
    TUL_COMPONENT(CanopyPusher, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 normalForce = 10.0f;
        TUL::f32 tangentForce = 5.0f;
        TUL::f32 velocityThreshold = 5.0f;
        TUL::f32 minExitVelocity = 2.0f;
        TUL::f32 normalOffset = 2.0f;
        bool massIndependent = true;
        TUL::f32 angularDamping = 10.0f;
        TUL::Symbol fixture;
    };

    // What the first contact of a body decided.
    struct Record {
        // Unit length, from the canopy towards the body.
        TUL::V2f normal{0.0f, 0.0f};
        bool slow = false;
    };

    CanopyPusher() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Pre-solve of a contact of the canopy's body, inside the Box2D step:
    // changes forces, dampings and the contact's enabled flag only.
    virtual void onPreSolveCollision(const TUL::ContactInfo& info);
    void onBodyLeft(TUL::Node* node);

    // The force a pushed body gets for its velocity: along the record's
    // normal and across it (game units).
    TUL::V2f pushForce(const TUL::V2f& normal, const TUL::V2f& velocity) const;

    const std::map<TUL::PoolHandle, Record>& pushedBodies() const { return m_pushedBodies; }
    TUL::NodeFilter* nodeFilter() const;

    TUL::f32 normalForce = 10.0f;
    TUL::f32 tangentForce = 5.0f;
    TUL::f32 velocityThreshold = 5.0f;
    TUL::f32 minExitVelocity = 2.0f;
    TUL::f32 normalOffset = 2.0f;
    bool massIndependent = true;
    TUL::f32 angularDamping = 10.0f;
    TUL::Symbol fixture;

private:
    void push(const Record& record, const TUL::ContactInfo& info, TUL::Box2dBody* other) const;
    void dropGoneBodies();

    TUL::PoolHandle m_nodeFilter;
    std::map<TUL::PoolHandle, Record> m_pushedBodies;
};

} // namespace TulvarGames
