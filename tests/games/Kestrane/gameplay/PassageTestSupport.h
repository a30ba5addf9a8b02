#pragma once
// What the checkpoint, pickup, healing, reset and teleporter tests share: a
// real physics world without gravity stepped by the engine's frame loop,
// the action manager stepped after every frame on the frame's time and the
// task manager running on the engine's game time after it, as the program
// runs them, and a log of node events with the game time of each send.
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "core/EventManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class PassageFixture : public CollisionWorldFixture {
protected:
    struct Heard {
        std::string event;
        std::string node;
        TUL::f64 time;
        void* payload;
    };

    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return engine.gameTime(); });
        TUL::ActionManager& actions = TUL::ActionManager::instance();
        actions.clear();
        actions.init();
        actions.setGameTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        taps.clear();
        TUL::Node::destroyAll();
        TUL::ActionManager& actions = TUL::ActionManager::instance();
        actions.clear();
        actions.setGameTimeSource(nullptr);
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // One frame of 1/60 s, then the actions and the task pass.
    void tick() {
        const TUL::f64 before = engine.gameTime();
        frame();
        const auto scaled = static_cast<TUL::f32>(engine.gameTime() - before);
        TUL::ActionManager::instance().update(scaled, 1.0f / 60.0f);
        TUL::TaskManager::instance().update();
    }
    void pass(TUL::f64 seconds) {
        const TUL::f64 end = engine.gameTime() + seconds - 1e-9;
        while (engine.gameTime() < end) tick();
    }
    // Frames until the predicate holds, at most `seconds` of game time.
    bool waitFor(const std::function<bool()>& done, TUL::f64 seconds) {
        const TUL::f64 end = engine.gameTime() + seconds;
        while (!done() && engine.gameTime() < end) tick();
        return done();
    }
    TUL::f64 clock() const { return engine.gameTime(); }

    static TUL::Node* bare(const char* name, TUL::Node* parent = nullptr, TUL::V2f at = TUL::V2f(0.0f, 0.0f)) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        node->setPosition(at);
        refreshPaths(node);
        return node;
    }
    // A dynamic box of half size 0.25 (under the parent when given).
    static TUL::Node* object(const char* name, TUL::V2f at, TUL::Node* parent = nullptr) {
        TUL::Node* node = bare(name, parent, at);
        auto* body =
            static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        body->setBodyType(b2_dynamicBody);
        addBox(node, TUL::V2f(0.25f, 0.25f), 1.0f);
        return node;
    }
    // A static sensor area of half size 1 with an unnamed trigger.
    static TUL::Node* area(const char* name, TUL::V2f at) {
        TUL::Node* node = box(name, at, TUL::V2f(1.0f, 1.0f), b2_staticBody)->getNode();
        attach<TUL::Trigger>(node, TUL::Trigger::Def());
        return node;
    }
    static void moveTo(TUL::Node* node, TUL::V2f at) { node->getComponent<TUL::Box2dBody>()->teleport(at); }

    static TulvarGames::Grabable* grabable(TUL::Node* node) {
        return attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
    }
    // A grabber on the node (a bird's or a creature's).
    static TulvarGames::Grabber* grabber(TUL::Node* node) {
        return attach<TulvarGames::Grabber>(node, TulvarGames::Grabber::Def());
    }

    // Logs every send of the events on the node.
    void hear(TUL::Node* node, std::initializer_list<const char*> events) {
        const std::string nodeName = node->name().c_str();
        for (const char* name : events) {
            const std::string event = name;
            onEvent(node, name, [this, event, nodeName](void* payload) {
                heard.push_back(Heard{event, nodeName, clock(), payload});
            });
        }
    }
    std::vector<std::string> events() const {
        std::vector<std::string> names;
        for (const Heard& h : heard) names.push_back(h.node + ":" + h.event);
        return names;
    }
    int count(const char* event) const {
        int n = 0;
        for (const Heard& h : heard) n += h.event == event ? 1 : 0;
        return n;
    }
    std::vector<TUL::f64> times(const char* event) const {
        std::vector<TUL::f64> at;
        for (const Heard& h : heard)
            if (h.event == event) at.push_back(h.time);
        return at;
    }

    std::vector<Heard> heard;

};

} // namespace KestraneTest
