#pragma once
// Limits the distance between two points of two bodies to a maximum length
// (a Box2D distance joint without lower limit or spring). Placed on the
// first link of a chain of hinged links it configures itself at stage 4:
// body A is the last link's, anchor A the chain's end point, and the
// maximum length the chain's length times the stretch factor. Every fixed
// step (phase 8) it reports "ropeRip" to both ends when the bodies are
// pulled too far apart or the reaction is too strong; what rips is up to
// the listeners.
//
// The maximum length is given and read back in game units without the
// stretch factor; Box2D gets length x stretch factor x physics scale.
#include "components/box2d/Box2dJointKind.h"

namespace TUL {

// The rope's own definition record, with the defaults ropes always had.
struct Box2dRopeJointDef : b2JointDef {
    Box2dRopeJointDef() { type = e_ropeJoint; }
    b2Vec2 localAnchorA{-1.0f, 0.0f};
    b2Vec2 localAnchorB{1.0f, 0.0f};
    f32 maxLength = 0.0f;  // physics units, stretch factor included
};

class Box2dRopeJoint : public Box2dAnchoredJointKind<b2DistanceJoint, Box2dRopeJointDef> {
    TUL_COMPONENT(Box2dRopeJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        f32 stretchFactor = 1.0f;
        f32 ripStretchFactor = 0.0f;
        f32 ripReactionForce = 0.0f;
        f32 maxLength = 1.0f;  // game units, before the stretch factor
        bool autoConfigure = true;
    };

    Box2dRopeJoint() : Box2dAnchoredJointKind(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // A self-configuring rope waits for stage 4; the anchors are never
    // taken from the node's pivot here.
    void createJoint(bool configure) override;
    // Anchor A when asked, anchor B always.
    void mirror(bool horizontal, bool mirrorAnchorA, bool mirrorAnchorB, bool mirrorAngles) override;

    // Game units without the stretch factor; a live joint takes it at once.
    f32 maxLength() const { return m_maxLength; }
    void setMaxLength(f32 length);
    // What Box2D holds to (physics units).
    f32 physicsMaxLength() const { return m_def.maxLength; }
    // The rip check, once per fixed step.
    void update(u32 phase);
    b2DistanceJoint* ropeJoint() const { return m_joint; }

    f32 stretchFactor = 1.0f;
    f32 ripStretchFactor = 0.0f;
    f32 ripReactionForce = 0.0f;
    bool autoConfigure = true;

protected:
    const b2JointDef* prepareDef(b2JointDef& def) override;

private:
    // Body A, the anchors and the length from the chain of hinges that
    // starts at the rope's own node.
    void configureFromChain();
    void rip();

    b2DistanceJointDef m_made;
    f32 m_maxLength = 0.0f;
};

} // namespace TUL
