#pragma once
// Makes the tip of a jointed physical chain reach for a target. The
// component sits on the node that marks the tip; its links are the node's
// ancestors that carry a revolute joint and a body. The chain is solved on a
// parallel hierarchy of plain "shadow" nodes that mirror the links, so that
// no body is ever moved directly: the solve only says how far each link must
// turn (its accumulated rotation), and the joints' motors do the turning
// inside the simulation.
//
// Two links are solved in closed form (the bend direction chosen by the
// joint limits); any other number by cyclic coordinate descent, a bounded
// number of passes per step.
//
// A link is an ancestor with a revolute joint, a body and a physics
// animator; the update takes the animators under locked remote control and
// writes each one's joint target. An ancestor that lacks one of the three
// is passed over like one without a joint.
//
// Everything the chain refers to is held by pool handle and checked at each
// use: a target that is gone is no target, and a chain with a part gone
// drives nothing. The shadows belong to the component: they are made in a
// scope no level or save file is written from, and destroyed at release.
#include <vector>

#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dBody;
class Box2dRevoluteJoint;
class Node;
class PhysicsAnimator;

class InverseKinemator : public Component {
    TUL_COMPONENT(InverseKinemator, Component)
public:
    struct Def : Component::Def {
        u32 maxIterations = 1;
        i32 stopAtBranch = 0;
        f32 minImprovementFactor = 1.5f;
        f32 rotationCorrection = 0.3f;
        f32 sqrMinTargetDistance = 0.001f;
        f32 desiredRootAngle = 3.4028235e38f;
        Symbol target;
    };

    // Entry 0 is the end effector (shadow only); then one entry per link
    // from the tip toward the root.
    struct ChainEntry {
        // How far the solver wants this link turned relative to its current
        // pose; 0 at the start of each solve.
        f32 accumulatedRotation = 0.0f;
        PoolHandle shadow;
        PoolHandle body;
        PoolHandle animator;
        PoolHandle joint;
        f32 squaredBoneLength = 0.0f;
        // From the link's pivot to the pivot of the next entry toward the tip.
        f32 boneLength = 0.0f;
        // Direction of the bone minus the link node's own rotation, taken when
        // the chain is built.
        f32 restAngle = 0.0f;

        Node* shadowNode() const;
        Box2dBody* bodyComponent() const;
        PhysicsAnimator* animatorComponent() const;
        Box2dRevoluteJoint* jointComponent() const;
    };

    InverseKinemator() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    Symbol target() const { return m_target; }
    // Resolved relative to the component's node ("parent.", "root." and
    // "owner." forms work); the empty path gives no target.
    void setTarget(Symbol path);
    // A new target (not null, once the chain is built) releases the link
    // animators from remote control: they replay their animation or go
    // idle until the next update takes them again. No target leaves them
    // holding their last joint targets.
    void setTargetNode(Node* node);
    // The target when it still lives, or null.
    Node* targetNode() const;

    // Puts the posture target back into the remote-control record of every
    // link animator that keeps its posture.
    void restorePostures();

    // Syncs the shadows with the link bodies and computes each link's
    // accumulated rotation toward the point.
    void solve(const V2f& targetPoint);

    const std::vector<ChainEntry>& chain() const { return m_chain; }
    f32 chainLength() const { return m_chainLength; }
    // True while every part of the chain (shadows, bodies, animators,
    // joints) lives.
    bool chainIntact() const;

    // The two-link solution for the bend sign f (+1 or −1): joint angles of
    // the root (0) and middle (1) joints, the point it reaches, and whether a
    // joint limit clamped it.
    bool solveTwoBones(f32 a0, f32 a1, f32 bend, f32 base, f32 angles[2], V2f& reached);
    // Clamps the root (0) and middle (1) joint angles into their joints'
    // enabled limits; true when one was clamped.
    bool clampToJointLimits(f32 angles[2]);
    // One CCD pass from link i toward the root.
    void ccdStep(u32 i, const V2f& targetPoint);

    u32 maxIterations = 1;
    i32 stopAtBranch = 0;
    f32 minImprovementFactor = 1.5f;
    f32 rotationCorrection = 0.3f;
    f32 sqrMinTargetDistance = 0.001f;
    f32 desiredRootAngle = 3.4028235e38f;

private:
    void buildChain();
    void destroyShadows();
    void syncShadows();
    void solveTwoLinks(const V2f& targetPoint, const V2f& root, const V2f& d, f32 dist);
    void drawChain();

    f32 m_chainLength = 0.0f;
    Symbol m_target;
    PoolHandle m_targetNode;
    std::vector<ChainEntry> m_chain;
};

} // namespace TUL
