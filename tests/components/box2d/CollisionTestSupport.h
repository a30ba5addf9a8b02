#pragma once
// A physics world stepped by the engine's own frame loop on a fake clock:
// every fixed step runs the update phases 1 to 8, the world's step and
// phase 16, and every frame the per-frame phases, as the program does.
// For the components that react to collisions after the step.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "components/box2d/ContactInfo.h"
#include "components/box2d/PhysicsTestSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/EngineServices.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "support/EngineFrameClock.h"

namespace KestraneTest {

class CollisionStepServices : public ClockOnlyEngineServices {
public:
    void updatePhase(TUL::u32 phase) override { TUL::ComponentManager::update(static_cast<TUL::i32>(phase)); }
    void stepPhysics(TUL::f32 dt) override {
        TUL::Box2dManager::step(dt);
        ++steps;
    }
    bool isSavingDisabled() override { return true; }
    TUL::u32 steps = 0;
};

// Calls a function with the payload of a node event, for as long as it lives.
class CollisionEventTap {
public:
    CollisionEventTap(TUL::Node* node, const char* name, std::function<void(void*)> heard)
        : m_heard(std::move(heard)) {
        TUL::Event* event = TUL::EventManager::instance().getNodeEvent(node, name);
        event->connect(this,
                       [](void* self, void* payload) { static_cast<CollisionEventTap*>(self)->m_heard(payload); });
    }

private:
    std::function<void(void*)> m_heard;
};

class CollisionWorldFixture : public PhysicsFixture {
protected:
    void SetUp() override {
        PhysicsFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, -10.0f));
        engine.setClock([this] { return now; });
        engine.init();
        TUL::MotionClock::setEngine(&engine);
        // The components below start in a running scene (stages 2 to 4).
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
        // Past the first minimum interval of any component.
        run(1.0);
    }
    void TearDown() override {
        taps.clear();
        TUL::MotionClock::setEngine(nullptr);
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        PhysicsFixture::TearDown();
    }

    // One frame of the given real time.
    void frame(TUL::f64 seconds = 1.0 / 60.0) {
        now += seconds;
        engine.update();
    }
    // Frames of 1/60 s for that long.
    void run(TUL::f64 seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) frame();
    }
    // Exactly one fixed step (a frame a hair longer than one step).
    void step() {
        const TUL::u32 before = services.steps;
        while (services.steps == before) frame(engine.timeScale() > 0.0f ? 1.0000001 / 180.0 : 1.0);
    }
    // Frames until the predicate holds, at most `seconds` long; whether it held.
    bool runUntil(const std::function<bool()>& done, TUL::f64 seconds = 5.0) {
        for (TUL::f64 t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    // A body of the kind at the position with one box fixture (no fixture
    // for a zero half size).
    static TUL::Box2dBody* box(const char* name, TUL::V2f position, TUL::V2f half, b2BodyType type) {
        TUL::Box2dBody* body = makeBody(name, position, half);
        body->setBodyType(type);
        return body;
    }
    // A circle fixture of that radius around the node's origin.
    static TUL::Box2dFixture* addCircle(TUL::Node* node, TUL::f32 radius, TUL::f32 density) {
        TUL::Box2dFixture* fixture = addPolygon(
            node, {TUL::V2f(radius, 0.0f), TUL::V2f(0.0f, radius), TUL::V2f(-radius, 0.0f), TUL::V2f(0.0f, -radius)},
            density);
        fixture->shapeType = b2Shape::e_circle;
        fixture->resetFixtures();
        return fixture;
    }
    // A component of the class with that definition, raised to the scene's stage.
    template <class C> static C* attach(TUL::Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
        component->readDef(&def, true);
        node->raiseComponentStage(component);
        return component;
    }
    // Counts the node event's sends and keeps its payloads.
    std::vector<void*>& listen(TUL::Node* node, const char* name) {
        payloads.emplace_back(new std::vector<void*>());
        std::vector<void*>* into = payloads.back().get();
        taps.emplace_back(new CollisionEventTap(node, name, [into](void* payload) { into->push_back(payload); }));
        return *into;
    }
    void onEvent(TUL::Node* node, const char* name, std::function<void(void*)> heard) {
        taps.emplace_back(new CollisionEventTap(node, name, std::move(heard)));
    }

    TUL::f64 now = 50.0;
    CollisionStepServices services;
    TUL::Tulvar engine{&services};
    std::vector<std::unique_ptr<CollisionEventTap>> taps;
    std::vector<std::unique_ptr<std::vector<void*>>> payloads;
};

} // namespace KestraneTest
