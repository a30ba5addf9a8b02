#pragma once
// Joint tests on a real world: bodies on nodes (optionally under a parent),
// joints applied from a definition as a level load does, and the set-up
// stages run on every node.
#include <box2d/box2d.h>
#include "components/box2d/Box2dDistanceJoint.h"
#include "components/box2d/Box2dGearJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/box2d/PhysicsTestSupport.h"

namespace KestraneTest {

class JointFixture : public PhysicsFixture {
public:
    void SetUp() override {
        PhysicsFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
    }
    void TearDown() override {
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        PhysicsFixture::TearDown();
    }

    // A node at the position (local to the parent when given) with a body
    // of that type and a small box; the node joins its parent first, so
    // the body binds to its world pose.
    static TUL::Box2dBody* bodyAt(const char* name, TUL::V2f position, TUL::Node* parent = nullptr,
                                  b2BodyType type = b2_dynamicBody, TUL::f32 angle = 0.0f) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        node->setPosition(position);
        node->setRotation(angle);
        refreshPaths(node);
        auto* body =
            static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        body->setBodyType(type);
        addBox(node, TUL::V2f(0.25f, 0.25f), 1.0f);
        return body;
    }
    // A joint of the kind on the node with the definition applied (stage
    // 1) and bound (stage 2); the definition stays its kept definition.
    template <class J> static J* addJoint(TUL::Node* node, const typename J::Def& def = typename J::Def()) {
        auto* joint = add<J>(node);
        joint->readDef(&def, true);
        joint->setOwnDef(new typename J::Def(def));
        node->raiseComponentStage(joint);
        return joint;
    }
    // The level is complete (stage 3), then started (stage 4).
    static void startScene() {
        TUL::Node::setStageForAllNodes(3);
        TUL::Node::setStageForAllNodes(4);
    }
    static void completeScene() { TUL::Node::setStageForAllNodes(3); }

    // Counts "jointDestroyed" on the node while the counter lives.
    struct DestroyedCounter {
        DestroyedCounter(TUL::Node* node) : event(TUL::EventManager::instance().getNodeEvent(node, "jointDestroyed")) {
            event->connect(this, [](void* l, void* payload) {
                auto* self = static_cast<DestroyedCounter*>(l);
                ++self->count;
                self->last = static_cast<TUL::Box2dJoint*>(payload);
            });
        }
        ~DestroyedCounter() { event->disconnect(this); }
        TUL::Event* event;
        int count = 0;
        TUL::Box2dJoint* last = nullptr;
    };

    static void expectNear(TUL::V2f actual, TUL::V2f expected, TUL::f32 tolerance = 1e-5f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
    }
    static void step(int count = 1) {
        for (int i = 0; i < count; ++i) TUL::Box2dManager::step(1.0f / 180.0f);
    }
};

} // namespace KestraneTest
