#pragma once
// Creatures for the animal brain tests on the engine's fixed step: a
// static body whose box (half size 30) is the observer's trigger, with a
// WorldView that sees 100 units without rays, a Health, a Grabber, any
// further parts a test adds, and the brain last (it binds its siblings as
// it starts). Visitors are small dynamic boxes; things to grab lie far off.
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreaturesObserver.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "components/ai/Brain.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/logic/Trigger.h"
#include "core/NodeUtils.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

struct AnimalCreature {
    TUL::Node* node = nullptr;
    TUL::WorldView* view = nullptr;
    TulvarGames::Health* health = nullptr;
    TulvarGames::Grabber* grabber = nullptr;
    TUL::Brain* brain = nullptr;
    std::string state() const { return brain ? brain->currentStateName().c_str() : "no brain"; }
    void enter(const char* name) const { brain->setState(TUL::Symbol(name)); }
};

enum class AnimalEyes { None, Plain, Creatures };

class AnimalBrainFixture : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TUL::Box2dManager::setGravity(TUL::V2f(0.0f, 0.0f));
        TUL::TaskManager::instance().setTimeSource([this] { return engine.gameTime(); });
    }
    void TearDown() override {
        TUL::Node::destroyAll();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }

    // A creature at `at` with the brain B; `more` adds parts before it.
    template <class B>
    AnimalCreature animal(const char* name, TUL::V2f at, AnimalEyes eyes = AnimalEyes::Creatures,
                            const std::function<void(TUL::Node*)>& more = nullptr,
                            const typename B::Def& def = typename B::Def()) {
        AnimalCreature c;
        TUL::Box2dBody* body = box(name, at, TUL::V2f(30.0f, 30.0f), b2_staticBody);
        c.node = body->getNode();
        fixtureOf(body)->setName(TUL::Symbol("view"));
        TUL::Trigger::Def trigger;
        trigger.name = TUL::Symbol("observerTrigger");
        trigger.fixture = TUL::Symbol("view");
        attach<TUL::Trigger>(c.node, trigger);
        TUL::WorldView::Def view;
        view.visibleRange = 100.0f;
        c.view = attach<TUL::WorldView>(c.node, view);
        c.health = attach<TulvarGames::Health>(c.node, TulvarGames::Health::Def());
        c.grabber = attach<TulvarGames::Grabber>(c.node, TulvarGames::Grabber::Def());
        if (eyes == AnimalEyes::Creatures) {
            TulvarGames::CreaturesObserver::Def observer;
            observer.useRaycastForVisibility = false;
            attach<TulvarGames::CreaturesObserver>(c.node, observer);
        } else if (eyes == AnimalEyes::Plain) {
            TUL::Observer::Def observer;
            observer.useRaycastForVisibility = false;
            attach<TUL::Observer>(c.node, observer);
        }
        if (more) more(c.node);
        c.brain = attach<B>(c.node, def);
        return c;
    }
    // A named sensor circle of radius 2 around the node, its Trigger of
    // that name.
    static TUL::Trigger* namedTrigger(TUL::Node* node, const char* name, TUL::V2f offset = TUL::V2f(0.0f, 0.0f)) {
        TUL::Box2dFixture* area = addPolygon(node,
                                             {offset + TUL::V2f(2.0f, 0.0f), offset + TUL::V2f(0.0f, 2.0f),
                                              offset + TUL::V2f(-2.0f, 0.0f), offset + TUL::V2f(0.0f, -2.0f)},
                                             0.0f);
        area->setName(TUL::Symbol(name));
        TUL::Trigger::Def trigger;
        trigger.name = TUL::Symbol(name);
        trigger.fixture = TUL::Symbol(name);
        return attach<TUL::Trigger>(node, trigger);
    }
    // A small dynamic box with the tags (names of the game's tags).
    static TUL::Node* visitor(const char* name, TUL::V2f at, std::initializer_list<const char*> tags = {}) {
        TUL::Node* node = box(name, at, TUL::V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        for (const char* tag : tags) node->addTags(TUL::NodeUtils::tagBit(TUL::FixedSymbol(tag)), false);
        return node;
    }
    // A thing far off with a Grabable and the tag.
    static TulvarGames::Grabable* thing(const char* name, const char* tag, TUL::V2f at = TUL::V2f(500.0f, 500.0f)) {
        TUL::Node* node = visitor(name, at, {tag});
        return attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
    }
    // The visitor grabs a thing of the tag (it gets a Grabber if it has none).
    static TulvarGames::Grabber* arm(TUL::Node* node, const char* tag = "weapon") {
        auto* grabber = node->getComponent<TulvarGames::Grabber>();
        if (!grabber) grabber = attach<TulvarGames::Grabber>(node, TulvarGames::Grabber::Def());
        grabber->grab(thing((std::string(tag) + "Of" + node->name().c_str()).c_str(), tag), TUL::V2f(0.0f, 0.0f));
        return grabber;
    }
    static void moveTo(TUL::Node* node, TUL::V2f at) { node->getComponent<TUL::Box2dBody>()->teleport(at); }
    static void critical(const AnimalCreature& c, bool on) { c.health->health = on ? 0.2f : 1.0f; }
    // Frames of 1/60 s.
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }
};

} // namespace KestraneTest
