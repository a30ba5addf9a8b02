#pragma once
// What every joint kind holds alike: its live Box2D joint, of the kind's
// Box2D class, and the definition it is made from, which also keeps the
// kind's saved values. A kind derives from Box2dJointKind with its Box2D
// classes and adds only what is its own; Box2dAnchoredJointKind adds the
// anchor accessors of the base for a definition with local anchors.
//
// Box2dMotorJointKind adds what the hinge and the slider share: a limit and
// a motor switched in the definition and on a live joint at once, a limit
// pair that Box2D takes only in order, and the live joint's speed.
#include <utility>
#include "components/box2d/Box2dJoint.h"
#include "core/Node.h"
#include "platform/Logger.h"

namespace TUL {

template <class LiveJoint, class JointDef> class Box2dJointKind : public Box2dJoint {
public:
    void onInitStage(const Component::Def* def, u32 stage) override {
        Box2dJoint::onInitStage(def, stage);
        if (stage == 0) m_joint = nullptr;
    }
    // The joint goes while the definition still holds what the listeners of
    // "jointDestroyed" may read; then the definition takes Box2D's defaults
    // of the kind, type code included, so a pooled component starts clean.
    void release() override {
        destroyJoint(false);
        m_def = JointDef();
        Box2dJoint::release();
    }

    // Destroyed with its pool while its joint is still in the world: the
    // joint stays there, owned by nobody (see Box2dBody).
    ~Box2dJointKind() override {
        if (m_joint && m_joint->GetUserData().pointer == reinterpret_cast<uintptr_t>(static_cast<Box2dJoint*>(this)))
            m_joint->GetUserData().pointer = 0;
    }

    void setJoint(b2Joint* joint) override { m_joint = static_cast<LiveJoint*>(joint); }
    b2Joint* joint() override { return m_joint; }
    const b2Joint* joint() const override { return m_joint; }
    b2JointDef* jointDef() override { return &m_def; }
    const b2JointDef* jointDef() const override { return &m_def; }

protected:
    explicit Box2dJointKind(const ComponentType* type) : Box2dJoint(type) {}

    LiveJoint* m_joint = nullptr;
    JointDef m_def;
};

// A kind whose definition holds local anchors A and B (every kind but the
// gear).
template <class LiveJoint, class JointDef>
class Box2dAnchoredJointKind : public Box2dJointKind<LiveJoint, JointDef> {
    using Kind = Box2dJointKind<LiveJoint, JointDef>;

public:
    V2f anchorA() const override { return this->anchorOut(m_def.localAnchorA); }
    void setAnchorA(const V2f& anchor) override {
        this->storeAnchor(m_def.localAnchorA, anchor, this->m_anchorAInWorld, this->bodyAComponent());
    }
    V2f anchorB() const override { return this->anchorOut(m_def.localAnchorB); }
    void setAnchorB(const V2f& anchor) override {
        this->storeAnchor(m_def.localAnchorB, anchor, this->m_anchorBInWorld, this->bodyBComponent());
    }

protected:
    explicit Box2dAnchoredJointKind(const ComponentType* type) : Kind(type) {}

    // Mirrors the local anchors asked for, across the body's vertical axis
    // (horizontal) or its horizontal one.
    void mirrorAnchors(bool horizontal, bool anchorA, bool anchorB) {
        if (anchorA) Box2dJoint::mirrorVector(m_def.localAnchorA, horizontal);
        if (anchorB) Box2dJoint::mirrorVector(m_def.localAnchorB, horizontal);
    }

    using Kind::m_def;
};

// `Lower` and `Upper` are the definition's limit fields (angles of a hinge,
// translations of a slider).
template <class LiveJoint, class JointDef, f32 JointDef::*Lower, f32 JointDef::*Upper>
class Box2dMotorJointKind : public Box2dAnchoredJointKind<LiveJoint, JointDef> {
    using Kind = Box2dAnchoredJointKind<LiveJoint, JointDef>;

public:
    f32 jointSpeed() const override { return m_joint ? m_joint->GetJointSpeed() : 0.0f; }
    bool limitEnabled() const override { return m_def.enableLimit; }
    void setLimitEnabled(bool on) override {
        m_def.enableLimit = on;
        if (m_joint) m_joint->EnableLimit(on);
    }
    f32 lowerLimit() const override { return m_def.*Lower; }
    f32 upperLimit() const override { return m_def.*Upper; }
    // Nothing for an inverted pair, which Box2D aborts on.
    void setLimits(f32 lower, f32 upper) override {
        if (lower > upper) return;
        m_def.*Lower = lower;
        m_def.*Upper = upper;
        if (m_joint) m_joint->SetLimits(lower, upper);
    }
    bool motorEnabled() const override { return m_def.enableMotor; }
    void setMotorEnabled(bool on) override {
        m_def.enableMotor = on;
        if (m_joint) m_joint->EnableMotor(on);
    }

protected:
    explicit Box2dMotorJointKind(const ComponentType* type) : Kind(type) {}

    // A definition whose limits came inverted (a level's lower limit above
    // its upper one; the single setters take either while a definition is
    // read) gives the live joint the pair in order, which is the range the
    // two values bound; Box2D's solver fights itself over an inverted pair.
    // The definition keeps the values as they came, so a save writes back
    // what was loaded.
    const b2JointDef* prepareDef(b2JointDef& def) override {
        const auto& own = static_cast<const JointDef&>(def);
        if (!(own.*Lower > own.*Upper)) return &def;
        TUL_LOG_ERROR("%s on \"%s\": lower limit %g above upper limit %g; the joint takes them swapped",
                      this->getType() ? this->getType()->className : "joint",
                      this->getNode() ? this->getNode()->name().c_str() : "", static_cast<double>(own.*Lower),
                      static_cast<double>(own.*Upper));
        m_ordered = own;
        std::swap(m_ordered.*Lower, m_ordered.*Upper);
        return &m_ordered;
    }

    using Kind::m_def;
    using Kind::m_joint;

private:
    JointDef m_ordered;
};

} // namespace TUL
