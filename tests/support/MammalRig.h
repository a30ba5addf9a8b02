#pragma once
// A mammal rig for tests: on a node at the world origin a root body with a
// box fixture "torsoMain", an optional child "torsoBack" with a fixture of
// its own, two wheel bodies (circles) on revolute joints at
// "suspensionFront.wheel" and "[torsoBack.]suspensionBack.wheel", each
// wheel with an uncreated revolute "stickyJoint" and a node filter, the
// ground pilot, the animation controller, the physics animator and the
// real mammal state machine and the movement itself. Every fixture of
// the rig is in group -1, so the rig never touches itself. The parts are
// raised to the scene's stage as they come (the scene is running); the
// state machine and the movement come last and are set up stage by stage
// together, as a level load sets up a node's components.
#include <gtest/gtest.h>
#include "../components/box2d/PhysicsTestSupport.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/MammalMovement.h"
#include "Kestrane/creatures/MammalStateMachine.h"
#include "components/ai/PilotGround.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/logic/NodeFilter.h"
#include "core/Node.h"

namespace KestraneTest {

struct MammalRigOptions {
    bool torsoBack = false;
    // Built before the movement; a test leaves a part out by clearing it.
    bool pilot = true, controller = true, animator = true, machine = true, frontWheel = true;
    bool grabber = false;
    TulvarGames::MammalMovement::Def movement;
};

struct MammalRig {
    TUL::Node* node = nullptr;
    TUL::Box2dBody* body = nullptr;
    TUL::Box2dFixture* torso = nullptr;
    TUL::Box2dFixture* back = nullptr;
    TUL::PilotGround* pilot = nullptr;
    TUL::AnimationController* controller = nullptr;
    TUL::PhysicsAnimator* animator = nullptr;
    TulvarGames::MammalStateMachine* machine = nullptr;
    TulvarGames::MammalMovement* legs = nullptr;
    TulvarGames::Grabber* grabber = nullptr;
    TUL::Node* wheels[2] = {nullptr, nullptr};
    TUL::Box2dBody* wheelBodies[2] = {nullptr, nullptr};
    TUL::Box2dFixture* wheelFixtures[2] = {nullptr, nullptr};
    TUL::Box2dRevoluteJoint* sticky[2] = {nullptr, nullptr};

    std::string state() const { return machine ? machine->currentStateName().c_str() : ""; }
    void steer(TUL::V2f direction) const {
        pilot->setEnabled(true);
        pilot->setDirection(direction);
    }
};

// Where the rig's parts sit (game units, the root at the origin): the
// wheel centres, and the radius of the wheels. A ground whose top is at
// mammalRigGroundTop carries the rig as built.
constexpr TUL::f32 mammalRigWheelRadius = 0.15f;
constexpr TUL::f32 mammalRigWheelX = 0.4f;
constexpr TUL::f32 mammalRigWheelY = -0.35f;
constexpr TUL::f32 mammalRigGroundTop = mammalRigWheelY - mammalRigWheelRadius;

template <class C> C* mammalRigPart(TUL::Node* node, const typename C::Def& def) {
    auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
    component->readDef(&def, true);
    node->raiseComponentStage(component);
    return component;
}

// The rig on `node` (made when null, named "mammal"); the node must sit at
// the origin.
inline MammalRig buildMammalRig(const MammalRigOptions& options = MammalRigOptions(), TUL::Node* node = nullptr) {
    using namespace TUL;
    MammalRig rig;
    if (!node) node = Node::create("mammal", Symbol());
    rig.node = node;
    PhysicsFixture::refreshPaths(node);
    rig.body = static_cast<Box2dBody*>(node->getComponent<Box2dBody>());
    if (!rig.body) rig.body = mammalRigPart<Box2dBody>(node, Box2dBody::Def());
    rig.torso = PhysicsFixture::addBox(node, V2f(0.5f, 0.2f), 1.0f);
    rig.torso->setName(Symbol("torsoMain"));
    rig.torso->setGroupIndex(-1);
    Node* wheelParent = node;
    if (options.torsoBack) {
        Node* back = Node::create("torsoBack", Symbol());
        node->addChild(back->handle());
        PhysicsFixture::refreshPaths(back);
        mammalRigPart<Box2dBody>(back, Box2dBody::Def());
        rig.back = PhysicsFixture::addBox(back, V2f(0.2f, 0.1f), 0.2f);
        rig.back->setGroupIndex(-1);
        Box2dRevoluteJoint::Def weld;
        weld.motorEnabled = false;
        mammalRigPart<Box2dRevoluteJoint>(back, weld);
        wheelParent = back;
    }
    for (int side : {0, 1}) {
        if (side == 1 && !options.frontWheel) continue;
        const char* suspensionName = side == 1 ? "suspensionFront" : "suspensionBack";
        Node* suspension = Node::create(suspensionName, Symbol());
        (side == 1 ? node : wheelParent)->addChild(suspension->handle());
        Node* wheel = Node::create("wheel", Symbol());
        suspension->addChild(wheel->handle());
        wheel->setPosition(V2f(side == 1 ? mammalRigWheelX : -mammalRigWheelX, mammalRigWheelY));
        PhysicsFixture::refreshPaths(wheel);
        rig.wheels[side] = wheel;
        rig.wheelBodies[side] = mammalRigPart<Box2dBody>(wheel, Box2dBody::Def());
        Box2dFixture* fixture = PhysicsFixture::addPolygon(
            wheel,
            {V2f(mammalRigWheelRadius, 0.0f), V2f(0.0f, mammalRigWheelRadius), V2f(-mammalRigWheelRadius, 0.0f),
             V2f(0.0f, -mammalRigWheelRadius)},
            0.5f);
        fixture->shapeType = b2Shape::e_circle;
        fixture->resetFixtures();
        fixture->setGroupIndex(-1);
        rig.wheelFixtures[side] = fixture;
        Box2dRevoluteJoint::Def axle;
        axle.motorEnabled = false;
        // The suspension node has no body of its own: the axle holds the
        // wheel to the torso that carries it.
        Box2dRevoluteJoint* held = mammalRigPart<Box2dRevoluteJoint>(wheel, axle);
        held->setBodyANode(side == 1 ? node : wheelParent);
        held->recreate(true);
        Box2dRevoluteJoint::Def pin;
        pin.motorEnabled = false;
        pin.autoCreate = false;
        pin.attachToParent = false;
        rig.sticky[side] = mammalRigPart<Box2dRevoluteJoint>(wheel, pin);
        rig.sticky[side]->setName(Symbol("stickyJoint"));
    }
    // Node filters, bound by their fixtures' names when the fixtures are
    // set up again.
    for (Box2dFixture* fixture : {rig.torso, rig.back, rig.wheelFixtures[0], rig.wheelFixtures[1]}) {
        if (!fixture) continue;
        if (fixture->name().empty()) fixture->setName(Symbol("rigPart"));
        auto* filter = mammalRigPart<NodeFilter>(fixture->getNode(), NodeFilter::Def());
        filter->setName(fixture->name());
        fixture->onInitStage(nullptr, 2);
        fixture->setGroupIndex(-1);
    }
    if (options.pilot) rig.pilot = mammalRigPart<PilotGround>(node, PilotGround::Def());
    if (options.controller) rig.controller = mammalRigPart<AnimationController>(node, AnimationController::Def());
    if (options.animator) rig.animator = mammalRigPart<PhysicsAnimator>(node, PhysicsAnimator::Def());
    if (options.grabber) rig.grabber = mammalRigPart<TulvarGames::Grabber>(node, TulvarGames::Grabber::Def());
    // The machine and the movement bind each other: both are made before
    // either is set up, as a level load makes a node's components.
    auto made = [node](TUL::u32 typeId) { return node->addComponent(static_cast<TUL::u16>(typeId), nullptr); };
    if (options.machine) {
        rig.machine = static_cast<TulvarGames::MammalStateMachine*>(
            made(TulvarGames::MammalStateMachine::s_componentType.id));
        rig.machine->readDef(rig.machine->defaultDef(), true);
    }
    rig.legs = static_cast<TulvarGames::MammalMovement*>(made(TulvarGames::MammalMovement::s_componentType.id));
    rig.legs->readDef(&options.movement, true);
    for (TUL::u32 stage : {2u, 3u, 4u}) {
        if (rig.machine) rig.machine->setInitStage(stage);
        rig.legs->setInitStage(stage);
    }
    return rig;
}

} // namespace KestraneTest
