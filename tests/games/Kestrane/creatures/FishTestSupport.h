#pragma once
// A pilot-driven fish on a real world stepped by the engine's fixed step,
// with the task manager run after every frame as the program does: body,
// physics animator, animation controller, pilot, fish state machine and
// movement, and whatever else a test asks for (health, a torso animator,
// buoyancy, brain and back-and-forth steering). Waters are real volumes
// with a trigger.
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/GameEnums.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/creatures/FishStateMachine.h"
#include "Kestrane/creatures/SwimBackAndForth.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Water.h"
#include "Kestrane/gameplay/Health.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/animation/TransformationAnimator.h"
#include "components/logic/Trigger.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace KestraneTest {

struct FishOptions {
    bool health = true;
    bool torso = true;
    bool buoyancy = false;
    bool steering = false;
    // A sensor circle of radius 3 watched by the Trigger "fleeTrigger".
    bool fleeTrigger = false;
    TulvarGames::FishMovement::Def movement;
    TulvarGames::SwimBackAndForth::Def steeringDef;
};

struct FishParts {
    TUL::Node* node = nullptr;
    TUL::Box2dBody* body = nullptr;
    TUL::PhysicsAnimator* animator = nullptr;
    TUL::AnimationController* controller = nullptr;
    TUL::TransformationAnimator* torso = nullptr;
    TulvarGames::Pilot* pilot = nullptr;
    TulvarGames::Health* health = nullptr;
    TulvarGames::FishStateMachine* machine = nullptr;
    TulvarGames::FishMovement* movement = nullptr;
    TulvarGames::Buoyancy* buoyancy = nullptr;
    TulvarGames::CreatureBrain* brain = nullptr;
    TulvarGames::SwimBackAndForth* steering = nullptr;
    TUL::Trigger* fleeTrigger = nullptr;

    const char* state() const { return machine->currentStateName().c_str(); }
    TUL::V2f velocity() const {
        const b2Vec2 v = body->b2body()->GetLinearVelocity();
        return TUL::V2f(v.x, v.y);
    }
};

class FishFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.init(4096);
        tasks.setTimeSource([this] { return engine.gameTime(); });
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::setRandomSeed(137);
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::ActionManager::instance().clear();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.init(TUL::TaskManager::defaultCapacity);
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // One fixed step, then the task pass that ends the frame.
    void fishStep() {
        step();
        TUL::TaskManager::instance().update();
    }
    void fishSteps(int count) {
        for (int i = 0; i < count; ++i) fishStep();
    }
    // Frames of 1/60 s, each ending with the task pass.
    void fishRun(TUL::f64 seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            frame();
            TUL::TaskManager::instance().update();
        }
    }

    template <class C> static C* fishAdd(TUL::Node* node, const typename C::Def& def,
                                         std::vector<TUL::Component*>& added) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        added.push_back(component);
        return component;
    }

    // A fish of 1 by 0.5 at the position; its components start together,
    // stage by stage, as a level's do.
    static FishParts makeFish(TUL::V2f at, const FishOptions& o = FishOptions(), const char* name = "fish") {
        FishParts f;
        f.body = makeBody(name, at, TUL::V2f(0.5f, 0.25f));
        f.body->setAllowSleep(false);
        f.node = f.body->getNode();
        std::vector<TUL::Component*> added;
        if (o.torso) {
            TUL::Node* torso = TUL::Node::create("torso", TUL::Symbol());
            f.node->addChild(torso->handle());
            f.torso = fishAdd<TUL::TransformationAnimator>(torso, TUL::TransformationAnimator::Def(), added);
        }
        if (o.fleeTrigger) {
            TUL::Box2dFixture* area = addCircle(f.node, 3.0f, 0.0f);
            area->setName(TUL::Symbol("fleeArea"));
            TUL::Trigger::Def trigger;
            trigger.name = TUL::Symbol("fleeTrigger");
            trigger.fixture = TUL::Symbol("fleeArea");
            f.fleeTrigger = fishAdd<TUL::Trigger>(f.node, trigger, added);
        }
        TulvarGames::Pilot::Def pilot;
        pilot.enabled = true;
        f.pilot = fishAdd<TulvarGames::Pilot>(f.node, pilot, added);
        f.animator = fishAdd<TUL::PhysicsAnimator>(f.node, TUL::PhysicsAnimator::Def(), added);
        f.controller = fishAdd<TUL::AnimationController>(f.node, TUL::AnimationController::Def(), added);
        if (o.health) f.health = fishAdd<TulvarGames::Health>(f.node, TulvarGames::Health::Def(), added);
        if (o.steering) f.brain = fishAdd<TulvarGames::CreatureBrain>(f.node, TulvarGames::CreatureBrain::Def(), added);
        f.movement = fishAdd<TulvarGames::FishMovement>(f.node, o.movement, added);
        if (o.buoyancy) f.buoyancy = fishAdd<TulvarGames::Buoyancy>(f.node, TulvarGames::Buoyancy::Def(), added);
        if (o.steering) f.steering = fishAdd<TulvarGames::SwimBackAndForth>(f.node, o.steeringDef, added);
        f.machine = fishAdd<TulvarGames::FishStateMachine>(f.node, TulvarGames::FishStateMachine::Def(), added);
        for (TUL::u32 stage = 2; stage <= 4; ++stage)
            for (TUL::Component* component : added) component->setInitStage(stage);
        return f;
    }

    // A static pool 40 wide and 20 deep, surface at `surface`, that tells
    // who comes and goes; its fixture is of the category "water", as a
    // level's water is, so a collision grid of the ground ("environment")
    // does not mark it. Calm water has no dampings of its own.
    static TulvarGames::Water* pool(TUL::V2f centre = TUL::V2f(0.0f, -10.0f), TUL::V2f half = TUL::V2f(20.0f, 10.0f),
                                    bool calm = true) {
        TUL::Box2dBody* body = box("pool", centre, half, b2_staticBody);
        body->setUsePreSolveEvent(true);
        fixtureOf(body)->setCollisionCategoryBits(fishWaterCategory());
        TUL::Trigger::Def trigger;
        trigger.sensorizeFixture = false;
        attach<TUL::Trigger>(body->getNode(), trigger);
        TulvarGames::Water::Def def;
        if (calm) {
            def.linearDamping = 0.0f;
            def.angularDamping = 0.0f;
        }
        return attach<TulvarGames::Water>(body->getNode(), def);
    }

    // The game's collision category "water", by name.
    static TUL::u16 fishWaterCategory() {
        if (TUL::Box2dManager::collisionCategoryBits(TUL::Symbol("water")) == 0) TulvarGames::registerGameEnums();
        const TUL::u16 bits = TUL::Box2dManager::collisionCategoryBits(TUL::Symbol("water"));
        EXPECT_NE(bits, 0u) << "the game has no collision category \"water\"";
        return bits;
    }

    // The fish's node as water volumes leave it.
    static void wet(const FishParts& f, bool underwater) {
        if (underwater)
            f.node->addTags(TulvarGames::Water::underwaterTag, false);
        else
            f.node->removeTags(TulvarGames::Water::underwaterTag, false);
    }
    static void setVelocity(const FishParts& f, TUL::V2f v) {
        f.body->b2body()->SetLinearVelocity(b2Vec2(v.x, v.y));
    }
};

} // namespace KestraneTest
