#pragma once
// Couples two existing joints with a ratio: the hinge (or else the slider)
// on the node of body A and the one on the node of body B. It is made at
// stage 4, once those joints exist, and only while both live. A coupled
// joint that goes takes the gear with it first ("jointDestroyed"); a joint
// that is rebuilt (an edit, a mirror) makes its gears again afterwards.
#include "components/box2d/Box2dJointKind.h"

namespace TUL {

class Box2dGearJoint : public Box2dJointKind<b2GearJoint, b2GearJointDef> {
    TUL_COMPONENT(Box2dGearJoint, Box2dJoint)
public:
    struct Def : Box2dJoint::Def {
        f32 ratio = 1.0f;
    };

    Box2dGearJoint() : Box2dJointKind(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void createJoint(bool configure) override;

    f32 ratio() const { return m_def.ratio; }
    void setRatio(f32 ratio);
    b2GearJoint* gearJoint() const { return m_joint; }
    // The coupled components of the last creation (null when gone).
    Box2dJoint* firstJoint() const;
    Box2dJoint* secondJoint() const;

protected:
    const b2JointDef* prepareDef(b2JointDef& def) override;

private:
    b2GearJointDef m_made;
    PoolHandle m_first;
    PoolHandle m_second;
};

} // namespace TUL
