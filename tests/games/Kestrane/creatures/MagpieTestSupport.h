/*
 * Builds magpies, shards and players in the test world and advances them, so that a test can look
 * at observers and brains after a known number of frames. magpie() puts a bird together component
 * by component and returns the pointers in a TestMagpie, while shard() and player() place what it
 * can notice. tick() runs a frame and then the task manager; updateNow() runs one observer's
 * update by itself. The returned pointers own nothing, so they hold only as long as their nodes
 * live.
 */
#pragma once
// Magpies on the engine's fixed step: each a small dynamic box (category
// dynamic, no gravity) whose sensor box of half size 30 is its observer's
// trigger, with a WorldView, a Grabber, its MagpieObserver and, when asked,
// a ThrowBehaviour, a Health and its MagpieBrain. Shards and players are
// small dynamic boxes with their tags.
#include <string>
#include "Kestrane/behaviours/HeldObjectBehaviours.h"
#include "Kestrane/creatures/MagpieBrain.h"
#include "Kestrane/creatures/MagpieObserver.h"
#include "AnimalBrainTestSupport.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

// thrower, health and brain stay null for a magpie made without a brain, so a test that uses them
// has to ask for one.
struct TestMagpie {
    TUL::Node* node = nullptr;
    TUL::WorldView* view = nullptr;
    TulvarGames::Grabber* grabber = nullptr;
    TulvarGames::MagpieObserver* observer = nullptr;
    TulvarGames::ThrowBehaviour* thrower = nullptr;
    TulvarGames::Health* health = nullptr;
    TulvarGames::MagpieBrain* brain = nullptr;
    // The name is copied into a std::string, so the result stays valid after the brain changes
    // state or goes.
    std::string state() const { return brain ? brain->currentStateName().c_str() : "no brain"; }
};

class MagpieFixture : public AnimalBrainFixture {
protected:
    static constexpr TUL::u16 kMagpieCategory = 32;

    TestMagpie magpie(const char* name, TUL::V2f at, bool withBrain = false,
                      const TulvarGames::MagpieBrain::Def& def = TulvarGames::MagpieBrain::Def()) {
        TestMagpie m;
        TUL::Box2dBody* body = box(name, at, TUL::V2f(0.3f, 0.3f), b2_dynamicBody);
        body->setSavedGravityScale(0.0f);
        fixtureOf(body)->setCollisionCategoryBits(kMagpieCategory);
        m.node = body->getNode();
        m.node->addTags(TulvarGames::GameTag::magpie, false);
        TUL::Box2dFixture* area = addPolygon(m.node,
                                             {TUL::V2f(-30.0f, -30.0f), TUL::V2f(30.0f, -30.0f),
                                              TUL::V2f(30.0f, 30.0f), TUL::V2f(-30.0f, 30.0f)},
                                             0.0f);
        // The trigger below picks its sensor by this name, so the two symbols have to match.
        area->setName(TUL::Symbol("view"));
        TUL::Trigger::Def trigger;
        trigger.name = TUL::Symbol("observerTrigger");
        trigger.fixture = TUL::Symbol("view");
        attach<TUL::Trigger>(m.node, trigger);
        TUL::WorldView::Def view;
        // More than the distance to the sensor's corners, about 42.4 (30 times the square root of
        // 2), so this range does not cut off a node whose centre is within the sensor.
        view.visibleRange = 100.0f;
        m.view = attach<TUL::WorldView>(m.node, view);
        m.grabber = attach<TulvarGames::Grabber>(m.node, TulvarGames::Grabber::Def());
        if (withBrain) {
            m.health = attach<TulvarGames::Health>(m.node, TulvarGames::Health::Def());
            m.thrower = attach<TulvarGames::ThrowBehaviour>(m.node, TulvarGames::ThrowBehaviour::Def());
        }
        TulvarGames::MagpieObserver::Def eyes;
        eyes.useRaycastForVisibility = false;
        m.observer = attach<TulvarGames::MagpieObserver>(m.node, eyes);
        if (withBrain) {
            // The observer is attached before its brain, so its start has found none; stages 3 and
            // 4 are run again below.
            m.brain = attach<TulvarGames::MagpieBrain>(m.node, def);
            // The observer binds its brain at its own start.
            m.observer->setInitStage(3);
            m.observer->setInitStage(4);
        }
        return m;
    }
    static TulvarGames::Grabable* shard(const char* name, TUL::V2f at) {
        TUL::Node* node = visitor(name, at, {"shard"});
        node->getComponent<TUL::Box2dBody>()->setSavedGravityScale(0.0f);
        return attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
    }
    static TUL::Node* player(TUL::V2f at) {
        TUL::Node* node = visitor("player", at, {"player"});
        node->getComponent<TUL::Box2dBody>()->setSavedGravityScale(0.0f);
        return node;
    }
    // A frame, then the tasks that are due.
    void tick() {
        frame();
        TUL::TaskManager::instance().update();
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }
    static void updateNow(const TestMagpie& m) { m.observer->update(TUL::UpdatePhase::FixedMotion); }
    // Null gives "none", so a missing target fails a comparison with readable text.
    static std::string nameOf(const TUL::Node* node) { return node ? node->name().c_str() : "none"; }
    static std::string nameOf(const TulvarGames::MagpieObserver* o) { return o ? nameOf(o->getNode()) : "none"; }
};

} // namespace KestraneTest
