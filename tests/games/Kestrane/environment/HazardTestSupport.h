#pragma once
// A world without gravity for the hazards, stepped by the engine's fixed
// step, with the task manager on the engine's game time and run at the end
// of every frame as the program runs it; players, grabbers and the task
// manager's clock are given back at tear-down.
#include <string>
#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/ForceTestSupport.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class HazardWorldFixture : public ForceWorldFixture {
protected:
    void SetUp() override {
        ForceWorldFixture::SetUp();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([this] { return static_cast<double>(engine.currentTime()); });
        TulvarGames::resetPlayers();
        TulvarGames::clearRegisteredPlayers();
    }
    void TearDown() override {
        taps.clear();
        TUL::Node::destroyAll();
        TUL::TaskManager& tasks = TUL::TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        TulvarGames::clearRegisteredPlayers();
        TulvarGames::resetPlayers();
        ForceWorldFixture::TearDown();
    }

    // One frame, then the frame's node pass and the task manager's pass at
    // its end.
    void tick() {
        frame();
        endFrame();
    }
    static void endFrame() {
        TUL::Node::processPendingChanges();
        TUL::TaskManager::instance().update();
    }
    // One fixed step, then the node and task passes.
    void stepAndEndFrame() {
        step();
        endFrame();
    }
    void tickFor(double seconds) {
        for (double t = 0.0; t < seconds - 1e-9; t += 1.0 / 60.0) tick();
    }
    bool tickUntil(const std::function<bool()>& done, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
            if (done()) return true;
            tick();
        }
        return done();
    }

    // A Health that survives many hits.
    static TulvarGames::Health* giveHealth(TUL::Node* node, TUL::f32 health = 1000.0f) {
        TulvarGames::Health::Def def;
        def.healthMax = health;
        def.health = health;
        return attach<TulvarGames::Health>(node, def);
    }
    // The player's bird, without a body: tag "player", a PlayableCharacter
    // in slot 0 and a Grabber.
    TulvarGames::Grabber* playerBird(TUL::Node** out = nullptr) {
        TUL::Node* node = TUL::Node::create("bird", TUL::Symbol());
        node->setPosition(TUL::V2f(-40.0f, 40.0f));
        node->addTags(1, false);
        auto* character = attach<TulvarGames::PlayableCharacter>(node, TulvarGames::PlayableCharacter::Def());
        auto* grabber = attach<TulvarGames::Grabber>(node, TulvarGames::Grabber::Def());
        TulvarGames::registerPlayer(character);
        TulvarGames::assignPlayer(0, 0);
        if (out) *out = node;
        return grabber;
    }
    // Makes the node grabbable, and the bird's grabber holds it and lets go
    // at once: the object it held last.
    static void throwFrom(TulvarGames::Grabber* grabber, TUL::Node* node) {
        auto* grabable = attach<TulvarGames::Grabable>(node, TulvarGames::Grabable::Def());
        grabber->grab(grabable, TUL::V2f(0.0f, 0.0f));
        grabber->letGo(false);
    }

    // Every "damage" the node is sent, copied.
    std::vector<TulvarGames::Damage>& damages(TUL::Node* node) {
        received.emplace_back(new std::vector<TulvarGames::Damage>());
        std::vector<TulvarGames::Damage>* into = received.back().get();
        onEvent(node, "damage",
                [into](void* payload) { into->push_back(*static_cast<const TulvarGames::Damage*>(payload)); });
        return *into;
    }
    // Appends the label to the shared log each time the event is sent.
    void logEvent(TUL::Node* node, const char* name, std::string label) {
        onEvent(node, name, [this, label](void*) { log.push_back(label); });
    }
    void logGlobal(const char* name, std::string label) {
        TUL::Event* event = TUL::EventManager::instance().getEvent(TUL::Symbol(name));
        globalTaps.emplace_back(new GlobalTap{this, label});
        event->connect(globalTaps.back().get(),
                       [](void* self, void*) {
                           auto* tap = static_cast<GlobalTap*>(self);
                           tap->fixture->log.push_back(tap->label);
                       });
    }

    struct GlobalTap {
        HazardWorldFixture* fixture;
        std::string label;
    };
    std::vector<std::unique_ptr<std::vector<TulvarGames::Damage>>> received;
    std::vector<std::unique_ptr<GlobalTap>> globalTaps;
    std::vector<std::string> log;
};

} // namespace KestraneTest
