#pragma once
// A bird whose grabber reaches around it through a sensor circle, and
// crates to grab, on the physics world of the bird body tests.
#include <functional>
#include <vector>
#include "BirdBodyTestSupport.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Trigger.h"

namespace KestraneTest {

inline constexpr TUL::u16 crateCategory = 32;

// A rope joint that only the grabber ties (never made at set-up).
inline TUL::Box2dRopeJoint::Def looseRope(const char* name) {
    using TUL::Box2dRopeJoint;
    Box2dRopeJoint::Def def;
    def.name = TUL::Symbol(name);
    def.autoConfigure = false;
    def.autoCreate = false;
    def.attachToParent = false;
    return def;
}

class GrabbingBirdFixture : public BirdBodyFixture {
protected:
    // A bird at (0, 50) whose trigger "grabberTrigger" is a sensor circle
    // of radius 2 around it; its own box meets no crate. `more` adds parts
    // before the state machine is made.
    BodyBird grabbingBird(const TulvarGames::Grabber::Def& grabberDef = TulvarGames::Grabber::Def(),
                          std::function<void(TUL::Node*, std::vector<TUL::Component*>&)> more = nullptr,
                          bool ownRope = true) {
        BirdBodyParts parts;
        parts.fold = parts.collision = false;
        parts.extras = [&](TUL::Node* node, std::vector<TUL::Component*>& made) {
            fixtureOf(node->getComponent<TUL::Box2dBody>())->setCollisionMaskBits(0xFFFF & ~crateCategory);
            TUL::Box2dFixture* area = addCircle(node, 2.0f, 0.0f);
            area->setName(TUL::Symbol("grabArea"));
            TUL::Trigger::Def trigger;
            trigger.name = TUL::Symbol("grabberTrigger");
            trigger.fixture = TUL::Symbol("grabArea");
            part<TUL::Trigger>(node, trigger, made);
            if (ownRope) part<TUL::Box2dRopeJoint>(node, looseRope("grabberJoint"), made);
            made.push_back(part<TulvarGames::Grabber>(node, grabberDef, made));
            made.pop_back();
            if (more) more(node, made);
        };
        BodyBird b = bird(parts);
        b.grabber = b.node->getComponent<TulvarGames::Grabber>();
        return b;
    }
    // A dynamic box of that half size in the crate category, on which
    // gravity does not act, raised to stage 4.
    static TUL::Box2dBody* crateBody(const char* name, TUL::V2f at, TUL::V2f half = TUL::V2f(0.5f, 0.5f)) {
        TUL::Box2dBody* body = makeBody(name, at, half);
        body->setSavedGravityScale(0.0f);
        fixtureOf(body)->setCollisionCategoryBits(crateCategory);
        for (TUL::u32 stage : {2u, 3u, 4u}) body->setInitStage(stage);
        for (TUL::Component* c : body->getNode()->components()) c->setInitStage(4);
        return body;
    }
    // Such a box with a Grabable: a crate.
    static TulvarGames::Grabable* crate(const char* name, TUL::V2f at, TUL::V2f half = TUL::V2f(0.5f, 0.5f),
                                        const TulvarGames::Grabable::Def& def = TulvarGames::Grabable::Def()) {
        return attach<TulvarGames::Grabable>(crateBody(name, at, half)->getNode(), def);
    }
    TUL::Box2dJoint* onlyGrabJoint(const BodyBird& b) {
        const std::vector<TUL::Box2dJoint*> joints = b.grabber->grabJoints();
        return joints.size() == 1 ? joints.front() : nullptr;
    }
    // Fixed steps until the grabber is in the state, at most two seconds.
    bool reachGrabState(const BodyBird& b, TulvarGames::Grabber::State state) {
        for (int i = 0; i < 360; ++i) {
            if (b.grabber->state == state) return true;
            oneStep();
        }
        return b.grabber->state == state;
    }
};

} // namespace KestraneTest
