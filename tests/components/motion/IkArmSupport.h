#pragma once
// Jointed arms for the inverse-kinematics tests, on a real world stepped
// through the engine's fixed step: a static base at the origin, then
// segments one unit apart along x, each the child of the one before with a
// motorised hinge and a physics animator, and a tip node (no body) one unit
// beyond the last segment.
#include <cmath>
#include <gtest/gtest.h>
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/JointTestSupport.h"
#include "components/motion/InverseKinemator.h"
#include "components/motion/MotionEngineSupport.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {

// The component phases of the engine's frames, with the world stepped
// after each fixed step's logic phase as the program steps it.
class IkArmServices : public PhaseOnlyServices {
public:
    void stepPhysics(TUL::f32 dt) override { TUL::Box2dManager::step(dt); }
};

class IkArmFixture : public JointFixture {
protected:
    void SetUp() override {
        JointFixture::SetUp();
        // The editor off: no tool of its own stops the IK target.
        TUL::GUIManager::instance().editorEnabled = false;
        TUL::GUIManager::instance().setTool(1);
        engine.setClock([this] { return clock; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::MotionClock::setEngine(nullptr);
        TUL::GUIManager::instance().setTool(1);
        JointFixture::TearDown();
    }

    // One engine frame of the seconds (whole fixed steps of 1/180 s each).
    void frame(TUL::f64 seconds) {
        clock += seconds;
        engine.update();
    }

    // The segments, the tip and (when `kinemator`) the kinemator on the
    // tip; the scene is started. Motors of `torque`, animators without
    // force adaption and with `maxVelocity`.
    TUL::InverseKinemator* arm(TUL::u32 links, const TUL::InverseKinemator::Def& def = TUL::InverseKinemator::Def(),
                               TUL::Box2dRevoluteJoint::Def jointDef = TUL::Box2dRevoluteJoint::Def(),
                               bool kinemator = true) {
        static const char* const names[] = {"seg1", "seg2", "seg3", "seg4"};
        if (jointDef.maxMotorForce == 0.0f) jointDef.maxMotorForce = 100.0f;
        TUL::Node* parent = bodyAt("base", TUL::V2f(0.0f, 0.0f), nullptr, b2_staticBody)->getNode();
        for (TUL::u32 i = 0; i < links && i < 4; ++i) {
            TUL::Box2dBody* body = bodyAt(names[i], TUL::V2f(i == 0 ? 0.0f : 1.0f, 0.0f), parent);
            segments[i] = body;
            joints[i] = addJoint<TUL::Box2dRevoluteJoint>(body->getNode(), jointDef);
            animators[i] = animatorOn(body->getNode());
            parent = body->getNode();
        }
        tip = TUL::Node::create("tip", TUL::Symbol());
        parent->addChild(tip->handle());
        tip->setPosition(TUL::V2f(1.0f, 0.0f));
        refreshPaths(tip);
        TUL::InverseKinemator* kin = nullptr;
        if (kinemator) {
            kin = add<TUL::InverseKinemator>(tip);
            kin->readDef(&def, true);
        }
        startScene();
        return kin;
    }
    TUL::PhysicsAnimator* animatorOn(TUL::Node* node) const {
        TUL::PhysicsAnimator::Def def;
        def.forceAdaption = TUL::PhysicsAnimator::AdaptNone;
        def.maxVelocity = maxVelocity;
        def.preservePosture = preservePosture;
        auto* a = add<TUL::PhysicsAnimator>(node);
        a->readDef(&def, true);
        a->setOwnDef(new TUL::PhysicsAnimator::Def(def));
        node->raiseComponentStage(a);
        return a;
    }

    static TUL::f32 distance(const TUL::V2f& a, const TUL::V2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }
    // Where the tip of the simulated arm is: the tip rides on the last
    // segment's body.
    TUL::V2f bodyTip(TUL::u32 links) const {
        const b2Body* last = segments[links - 1]->b2body();
        const b2Vec2 p = last->GetWorldPoint(TUL::Box2dManager::toPhysics(TUL::V2f(1.0f, 0.0f)));
        return TUL::Box2dManager::fromPhysics(p);
    }
    // The target value of the record the animator drives its joint toward
    // under remote control.
    static TUL::f32 remoteTarget(const TUL::PhysicsAnimator* animator) { return animator->startPose.target(); }

    TUL::Box2dBody* segments[4] = {};
    TUL::Box2dRevoluteJoint* joints[4] = {};
    TUL::PhysicsAnimator* animators[4] = {};
    TUL::Node* tip = nullptr;
    TUL::f32 maxVelocity = 10.0f;
    bool preservePosture = false;

    TUL::f64 clock = 50.0;
    IkArmServices services;
    TUL::Tulvar engine{&services};
};

} // namespace KestraneTest
