#pragma once
// What the tests of the game brain, the follow state and the creature
// behaviours share: a physics world stepped by the engine's own frame loop
// on a fake clock, with the task manager on the same clock after each
// frame; the player's bird on a kinematic body with the real Grabber and
// a real shard to hold, filed as player 0; and a creature node with a
// brain, its perception, health, a real Navigate and the path-finder
// double, whose answers make the Navigate report reachable or unreachable
// targets.
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/PilotBase.h"
#include "components/ai/WorldView.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/motion/MotionTestSupport.h"
#include "core/tasks/TaskManager.h"

namespace KestraneTest {

class ShardFollowFixture : public CollisionWorldFixture {
protected:
    struct Player {
        TUL::Node* node = nullptr;
        TUL::Box2dBody* body = nullptr;
        TulvarGames::Grabber* grabber = nullptr;
        TUL::Node* shard = nullptr;
        void take() const { grabber->hold(shard); }
        void drop() const { grabber->hold(nullptr); }
    };
    // A creature's usual parts; the brain is made by the caller.
    struct CreatureParts {
        TUL::Node* node = nullptr;
        TUL::WorldView* view = nullptr;
        TulvarGames::Health* health = nullptr;
        TUL::PilotBase* pilot = nullptr;
        TUL::Navigate* navigate = nullptr;
        TUL::Pathfinder* finder = nullptr;
    };

    void SetUp() override {
        CollisionWorldFixture::SetUp();
        TulvarGames::resetPlayers();
        TulvarGames::clearRegisteredPlayers();
        TUL::TaskManager::instance().setTimeSource([this] { return now; });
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
        CollisionWorldFixture::TearDown();
    }

    // One frame of 1/60 s, then the tasks due.
    void tick() {
        frame();
        TUL::TaskManager::instance().update();
    }
    void ticks(int count) {
        for (int i = 0; i < count; ++i) tick();
    }
    // Frames for that long (whole frames of 1/60 s).
    void tickFor(TUL::f64 seconds) { ticks(static_cast<int>(seconds * 60.0 + 0.5)); }

    // A component of the class on the node, given the definition as a
    // level load gives it.
    template <class C> static C* part(TUL::Node* node, const typename C::Def& def) {
        auto* component = static_cast<C*>(node->addComponent(static_cast<TUL::u16>(C::s_componentType.id), nullptr));
        if (component) component->readDef(&def, true);
        return component;
    }

    // The player's bird at the position, filed in the slot of its character
    // ID as player 0, and a shard beside it that it does not hold yet.
    Player player(TUL::V2f at, const char* name = "thePlayer", TUL::u32 characterID = 0) {
        Player p;
        p.body = box(name, at, TUL::V2f(0.5f, 0.5f), b2_kinematicBody);
        p.node = p.body->getNode();
        p.grabber = part<TulvarGames::Grabber>(p.node, TulvarGames::Grabber::Def());
        TulvarGames::PlayableCharacter::Def character;
        character.characterID = characterID;
        auto* made = part<TulvarGames::PlayableCharacter>(p.node, character);
        p.node->initialize(nullptr);
        TulvarGames::registerPlayer(made);
        TulvarGames::assignPlayer(0, characterID);
        const std::string shardName = std::string(name) + "Shard";
        p.shard = box(shardName.c_str(), at + TUL::V2f(0.0f, -1.0f), TUL::V2f(0.2f, 0.2f), b2_kinematicBody)->getNode();
        part<TulvarGames::Shard>(p.shard, TulvarGames::Shard::Def());
        p.shard->initialize(nullptr);
        return p;
    }

    // The creature's node at the position with its perception, health,
    // pilot, a Navigate on the path finder and the path finder, in that
    // order; `brain` adds the brain (and what else the test wants) first.
    CreatureParts creatureParts(TUL::V2f at, const std::function<void(TUL::Node*)>& brain) {
        CreatureParts c;
        c.node = TUL::Node::create("creature", TUL::Symbol());
        c.node->setPosition(at);
        brain(c.node);
        c.view = part<TUL::WorldView>(c.node, TUL::WorldView::Def());
        c.health = part<TulvarGames::Health>(c.node, TulvarGames::Health::Def());
        c.pilot = part<TUL::PilotBase>(c.node, TUL::PilotBase::Def());
        TUL::Navigate::Def navigation;
        navigation.useRouter = false;
        c.navigate = part<TUL::Navigate>(c.node, navigation);
        c.finder = part<TUL::Pathfinder>(c.node, TUL::Pathfinder::Def());
        // A found path has points: the start cell and one more, which the
        // Navigate moves onto the target.
        c.finder->preparedPoints = {at, at};
        return c;
    }

    // Route reports of the real Navigate: the path finder answers within
    // the request, with or without a path.
    static void routeTo(const CreatureParts& c, TUL::V2f target, bool reachable) {
        c.finder->preparedSuccess = reachable;
        c.finder->answerWithinCall = true;
        c.navigate->navigateTo(target);
    }

    static void sendGlobalEvent(const char* name) {
        TUL::EventManager::instance().sendKey(TUL::Symbol(name), nullptr);
    }
};

} // namespace KestraneTest
