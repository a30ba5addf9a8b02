#pragma once
// What the fire tests share: a real world without gravity stepped by the
// engine's frame loop, the task manager running on the engine's game time
// after every frame, a seeded generator, and a log of node events with the
// game time of each send and the burning state its listeners saw.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Kestrane/fire/Burnable.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class FireFixture : public CollisionWorldFixture {
protected:
    struct Heard {
        std::string event;
        std::string node;
        TUL::f64 time;
        void* payload;
        // The state of the sending node's Burnable as the listener saw it.
        bool burning;
    };

    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return engine.gameTime(); });
        std::srand(11);
    }
    void TearDown() override {
        taps.clear();
        TUL::Node::destroyAll();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // One frame of 1/60 s and the task pass after it, as the program runs.
    void tick() {
        frame();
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

    static TUL::Node* bare(const char* name, TUL::Node* parent = nullptr) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        refreshPaths(node);
        return node;
    }
    // A dynamic box of half size 0.25 (under the parent when given).
    static TUL::Node* object(const char* name, TUL::V2f at, TUL::Node* parent = nullptr) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        if (parent) parent->addChild(node->handle());
        node->setPosition(at);
        refreshPaths(node);
        auto* body =
            static_cast<TUL::Box2dBody*>(TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id));
        body->setBodyType(b2_dynamicBody);
        addBox(node, TUL::V2f(0.25f, 0.25f), 1.0f);
        return node;
    }
    static TulvarGames::Burnable* burnable(TUL::Node* node, TUL::f32 duration = 5.0f, bool outOfFire = false) {
        TulvarGames::Burnable::Def def;
        def.burningDuration = duration;
        def.extinguishOutOfFire = outOfFire;
        return attach<TulvarGames::Burnable>(node, def);
    }
    // A static sensor zone of half size 1 with a trigger of that name that
    // reports the nodes staying inside.
    static TUL::Trigger* zone(const char* name, TUL::V2f at, const char* triggerName) {
        TUL::Node* node = box(name, at, TUL::V2f(1.0f, 1.0f), b2_staticBody)->getNode();
        TUL::Trigger::Def def;
        def.name = TUL::Symbol(triggerName);
        def.sendStayEvent = true;
        return attach<TUL::Trigger>(node, def);
    }
    // A child of that name with a particle system that starts switched off.
    static TUL::ParticleSystem* effect(TUL::Node* parent, const char* name) {
        TUL::Node* child = bare(name, parent);
        TUL::ParticleSystem::Def def;
        def.needsCamera = false;
        def.enabled = false;
        return attach<TUL::ParticleSystem>(child, def);
    }
    static TUL::SpriteRenderer* sprite(TUL::Node* node, TUL::color4f colour) {
        auto* renderer = attach<TUL::SpriteRenderer>(node, TUL::SpriteRenderer::Def());
        renderer->setBlendColor(colour);
        return renderer;
    }
    static void moveTo(TUL::Node* node, TUL::V2f at) { node->getComponent<TUL::Box2dBody>()->teleport(at); }

    // Logs every send of the events on the node.
    void hear(TUL::Node* node, std::initializer_list<const char*> events) {
        const std::string nodeName = node->name().c_str();
        const TUL::PoolHandle handle = node->handle();
        for (const char* name : events) {
            const std::string event = name;
            onEvent(node, name, [this, event, nodeName, handle](void* payload) {
                TUL::Node* sender = TUL::Node::get(handle);
                auto* fire = sender ? sender->getComponent<TulvarGames::Burnable>() : nullptr;
                heard.push_back(Heard{event, nodeName, clock(), payload, fire && fire->isBurning()});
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
    const Heard* last(const char* event) const {
        for (auto it = heard.rbegin(); it != heard.rend(); ++it)
            if (it->event == event) return &*it;
        return nullptr;
    }

    std::vector<Heard> heard;
};

} // namespace KestraneTest
