#pragma once
// What the tests of the bird's flight, ground ray and dive share: a bird
// on a real physics body in a world that the engine's own frame loop steps
// on a fake clock (phases 1 to 8, the world's step, phase 16), the task
// manager on the same clock, and helpers that read one fixed step's change
// of velocity.
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/bird/BirdCollision.h"
#include "Kestrane/bird/BirdDashMovement.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/fluid/ForceGrid.h"
#include "components/logic/Capacitor.h"
#include "core/tasks/TaskManager.h"
#include "components/audio/SoundEvent.h"

namespace KestraneTest {

// A sound event that also notes the volume factor of every play, in the
// order they came, so that what the bird plays can be read without a sound
// file. Registered in BirdFlyingMovement_test.cpp.
class FlapSoundRecorder : public TUL::SoundEvent {
    TUL_COMPONENT(FlapSoundRecorder, TUL::SoundEvent)
public:
    FlapSoundRecorder() : TUL::SoundEvent(&s_componentType) {}
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override {
        TUL::SoundEvent::onInitStage(def, stage);
        if (stage == 0) playedVolumes.clear();
    }
    void play(TUL::f32 volume) override {
        playedVolumes.push_back(volume);
        TUL::SoundEvent::play(volume);
    }
    std::vector<TUL::f32> playedVolumes;
};

// Which parts a test bird carries besides body, pilot and state machine.
struct BirdBodyParts {
    bool flight = true, fold = true, collision = true, animator = true, capacitor = false, sound = false,
         grabber = false, dash = false;
    // More parts on the bird's node, made before the state machine (which
    // builds its states from the parts it finds).
    std::function<void(TUL::Node*, std::vector<TUL::Component*>&)> extras;
};

struct BodyBird {
    TUL::Node* node = nullptr;
    TUL::Box2dBody* body = nullptr;
    TulvarGames::Pilot* pilot = nullptr;
    TulvarGames::BirdStateMachine* machine = nullptr;
    TulvarGames::BirdFlyingMovement* flight = nullptr;
    TulvarGames::BirdFoldMovement* fold = nullptr;
    TulvarGames::BirdCollision* collision = nullptr;
    TUL::PhysicsAnimator* animator = nullptr;
    TUL::Capacitor* capacitor = nullptr;
    FlapSoundRecorder* flapSound = nullptr;
    TulvarGames::Grabber* grabber = nullptr;
    TulvarGames::BirdDashMovement* dash = nullptr;

    std::string state() const { return machine->currentStateName().c_str(); }
    void send(const char* event) const { TUL::EventManager::instance().send(node, event, nullptr); }
    TUL::V2f velocity() const { return body->velocity(); }
    TUL::f32 speed() const { return body->velocityLength(); }
    // The pilot on, steering along the direction.
    void steer(TUL::V2f direction) const {
        pilot->setEnabled(true);
        pilot->setDirection(direction);
    }
};

class BirdBodyFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::TaskManager::instance().setTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // A bird at the position: a dynamic box body of density 1 (its mass is
    // its model mass) on which gravity does not act, then the parts, set up
    // together as a level load does (stage 2 for all, then 3, then 4). Its
    // state machine starts in "fly".
    BodyBird bird(const BirdBodyParts& parts = BirdBodyParts(), TUL::V2f position = TUL::V2f(0.0f, 50.0f)) {
        BodyBird b;
        b.body = makeBody("bird", position, TUL::V2f(0.5f, 0.5f));
        b.node = b.body->getNode();
        b.body->setSavedGravityScale(0.0f);
        b.body->setAllowSleep(false);
        std::vector<TUL::Component*> made;
        b.pilot = part<TulvarGames::Pilot>(b.node, TulvarGames::Pilot::Def(), made);
        if (parts.animator) b.animator = part<TUL::PhysicsAnimator>(b.node, TUL::PhysicsAnimator::Def(), made);
        if (parts.grabber) b.grabber = part<TulvarGames::Grabber>(b.node, TulvarGames::Grabber::Def(), made);
        if (parts.capacitor) {
            TUL::Capacitor::Def def;
            def.name = TUL::Symbol("flapImpulseCapacitor");
            def.capacity = 1.0f;
            def.unchargeSpeed = 0.0f;
            b.capacitor = part<TUL::Capacitor>(b.node, def, made);
        }
        if (parts.sound) {
            TUL::SoundEvent::Def def;
            def.name = TUL::Symbol("flap");
            b.flapSound = part<FlapSoundRecorder>(b.node, def, made);
        }
        if (parts.collision)
            b.collision = part<TulvarGames::BirdCollision>(b.node, TulvarGames::BirdCollision::Def(), made);
        if (parts.fold) b.fold = part<TulvarGames::BirdFoldMovement>(b.node, TulvarGames::BirdFoldMovement::Def(), made);
        if (parts.flight)
            b.flight = part<TulvarGames::BirdFlyingMovement>(b.node, TulvarGames::BirdFlyingMovement::Def(), made);
        if (parts.dash) b.dash = part<TulvarGames::BirdDashMovement>(b.node, TulvarGames::BirdDashMovement::Def(), made);
        if (parts.extras) parts.extras(b.node, made);
        b.machine = part<TulvarGames::BirdStateMachine>(b.node, TulvarGames::BirdStateMachine::Def(), made);
        for (TUL::u32 stage : {2u, 3u, 4u})
            for (TUL::Component* component : made) component->setInitStage(stage);
        return b;
    }
    // A component of the class with that Def on the node, at stage 1.
    template <class C>
    static C* part(TUL::Node* node, const typename C::Def& def, std::vector<TUL::Component*>& made) {
        auto* component = add<C>(node);
        component->readDef(&def, true);
        made.push_back(component);
        return component;
    }
    // Static ground whose top lies at the height, in the category
    // "environment".
    static TUL::Box2dFixture* ground(const char* name, TUL::f32 top, TUL::f32 x = 0.0f) {
        TUL::Box2dBody* floor = box(name, TUL::V2f(x, top - 1.0f), TUL::V2f(20.0f, 1.0f), b2_staticBody);
        TUL::Box2dFixture* fixture = fixtureOf(floor);
        fixture->setCollisionCategoryBits(2);
        return fixture;
    }
    // One frame, then the frame's task pass, as the engine ends a frame.
    void tick() {
        frame();
        TUL::TaskManager::instance().update();
    }
    // Frames until the bird is in the state, at most two seconds.
    bool reach(const BodyBird& b, const char* state) {
        return runUntil([&] { return b.state() == state; }, 2.0);
    }
    // Exactly one fixed step: a frame that tops up what the last frame left
    // in the accumulator to one step's length.
    void oneStep() {
        const TUL::u32 before = services.steps;
        frame(1.0 / 180.0 - engine.accumulator() + 1e-9);
        while (services.steps == before) frame(1e-6);
    }
    // A wind component on the bird, over a node "forceGrid" whose grid
    // blows `force` everywhere around the origin (3 x 3 cells of edge 1000,
    // the middle one centred there). The wind is read at the next step.
    TulvarGames::CarriedByWind* windOn(const BodyBird& b, TUL::V2f force) {
        if (!m_grid) {
            TUL::Node* holder = TUL::Node::create("forceGrid", TUL::Symbol());
            refreshPaths(holder);
            testing::internal::CaptureStdout();
            m_grid = attach<TUL::ForceGrid>(holder, TUL::ForceGrid::Def());
            testing::internal::GetCapturedStdout();
            m_grid->cellSize = 1000.0f;
            m_grid->columns = m_grid->rows = 3;
            m_grid->originOffset = TUL::V2f(1000.0f, 1000.0f);
            m_grid->cells.assign(9, TUL::ForceGrid::Cell());
        }
        blow(force);
        auto* wind = b.node->getComponent<TulvarGames::CarriedByWind>();
        return wind ? wind : attach<TulvarGames::CarriedByWind>(b.node, TulvarGames::CarriedByWind::Def());
    }
    void blow(TUL::V2f force) {
        for (TUL::ForceGrid::Cell& cell : m_grid->cells) cell.staticForce = force;
    }
    // The change of velocity over one fixed step, times 180: the
    // acceleration of that step.
    TUL::V2f accelerationOfOneStep(const BodyBird& b) {
        const TUL::V2f before = b.velocity();
        oneStep();
        const TUL::V2f after = b.velocity();
        return TUL::V2f((after.x - before.x) * 180.0f, (after.y - before.y) * 180.0f);
    }

private:
    TUL::ForceGrid* m_grid = nullptr;
};

inline ::testing::AssertionResult nearVector(const TUL::V2f& actual, const TUL::V2f& expected, TUL::f32 tolerance) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

} // namespace KestraneTest
