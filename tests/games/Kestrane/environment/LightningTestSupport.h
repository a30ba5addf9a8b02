#pragma once
// What the bolt and storm tests share: a real world without gravity, one
// fixed step per tick followed by the action pass and the task pass on the
// tick's own clock, a seeded generator, and bolts built as a level builds
// them (body, sensor fixture, trigger, the graphics children).
#include <cstdlib>
#include <string>
#include <vector>
#include "Kestrane/environment/Lightning.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace KestraneTest {

class StormFixture : public CollisionWorldFixture {
protected:
    static constexpr TUL::f64 tickSeconds = 1.0 / 180.0;

    struct Heard {
        std::string event;
        TUL::f64 time;
        void* payload;
    };

    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::ActionManager::instance().clear();
        TUL::ActionManager::instance().init();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return clock; });
        TUL::setRandomSeed(5);
    }
    void TearDown() override {
        taps.clear();
        TUL::ActionManager::instance().clear();
        TUL::Node::destroyAll();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // One fixed step, then the actions and the tasks of that time.
    void tick() {
        step();
        clock += tickSeconds;
        TUL::ActionManager::instance().update(static_cast<TUL::f32>(tickSeconds), static_cast<TUL::f32>(tickSeconds));
        TUL::TaskManager::instance().update();
    }
    void pass(TUL::f64 seconds) {
        const TUL::f64 end = clock + seconds - 1e-9;
        while (clock < end) tick();
    }

    // A static box of the collision category with its centre there.
    static TUL::Box2dFixture* solid(const char* name, TUL::V2f at, TUL::V2f half, TUL::u16 category,
                                    bool sensor = false) {
        TUL::Box2dBody* body = box(name, at, half, b2_staticBody);
        TUL::Box2dFixture* fixture = fixtureOf(body);
        fixture->setCollisionCategoryBits(category);
        if (sensor) fixture->setSensor(true);
        return fixture;
    }
    static TUL::Node* child(TUL::Node* parent, const char* name, bool withSprite) {
        TUL::Node* node = TUL::Node::create(name, TUL::Symbol());
        parent->addChild(node->handle());
        refreshPaths(node);
        if (withSprite) {
            auto* s = attach<TUL::SpriteRenderer>(node, TUL::SpriteRenderer::Def());
            s->setAlpha(1.0f);
            s->setSize(TUL::V2f(4.0f, 1.0f));
        }
        return node;
    }
    // A bolt at the position: a kinematic body with a sensor box of that
    // half size, a trigger, and (unless told otherwise) the whole layout.
    static TulvarGames::Lightning* bolt(const char* name, TUL::V2f at, const TulvarGames::Lightning::Def& def,
                                        TUL::V2f half = TUL::V2f(0.5f, 0.5f), bool withLayout = true) {
        TUL::Box2dBody* body = box(name, at, half, b2_kinematicBody);
        TUL::Node* node = body->getNode();
        fixtureOf(body)->setCollisionCategoryBits(2);
        attach<TUL::Trigger>(node, TUL::Trigger::Def());
        if (withLayout) {
            TUL::Node* graphics = child(node, "graphics", false);
            child(graphics, "preview", true);
            child(graphics, "lightning", true);
            child(graphics, "impact", true);
            TUL::Node* particles = child(graphics, "impactParticles", false);
            particles->setActive(false);
        }
        return attach<TulvarGames::Lightning>(node, def);
    }
    static TUL::Node* part(TulvarGames::Lightning* l, const char* path) {
        TUL::Node* graphics = l->getNode()->findChild(TUL::Symbol("graphics"), false);
        if (std::string(path) == "graphics") return graphics;
        return graphics ? graphics->findChild(TUL::Symbol(path), false) : nullptr;
    }
    static TUL::SpriteRenderer* spriteOf(TulvarGames::Lightning* l, const char* path) {
        TUL::Node* node = part(l, path);
        return node ? node->getComponent<TUL::SpriteRenderer>() : nullptr;
    }

    // Logs the sends of the four phase events on the node.
    void hearPhases(TUL::Node* node) {
        for (const char* name : {"startedLightning", "loadLightning", "fireLightning", "finishedLightning"}) {
            const std::string event = name;
            onEvent(node, name, [this, event](void* payload) { heard.push_back(Heard{event, clock, payload}); });
        }
    }
    std::vector<std::string> heardNames() const {
        std::vector<std::string> names;
        for (const Heard& h : heard) names.push_back(h.event);
        return names;
    }
    const Heard* find(const char* event) const {
        for (const Heard& h : heard)
            if (h.event == event) return &h;
        return nullptr;
    }

    TUL::f64 clock = 0.0;
    std::vector<Heard> heard;
};

} // namespace KestraneTest
