#pragma once
// What the tests of the game brain, the follow state and the creature
// behaviours share: a physics world stepped by the engine's own frame loop
// on a fake clock, with the task manager on the same clock after each
// frame; the player's bird on a kinematic body with the real Grabber and
// a real shard to hold, filed as player 0; and a creature node with a
// brain, its perception, health, a real Navigate and a real path finder on
// an open collision grid around it, which finds every target in the grid,
// or none while its unpassable cost is lowered to nothing.
#include <functional>
#include <memory>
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
#include "components/ai/PathGridTestSupport.h"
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
        pathGrid.reset();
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
    // The level's grid is made first when none lives (a test that destroys
    // every node takes it along).
    CreatureParts creatureParts(TUL::V2f at, const std::function<void(TUL::Node*)>& brain) {
        // Open unit cells from (-40, -20) to (80, 20): the creatures and
        // the players the tests place, and where the players walk.
        if (!pathGrid || !pathGrid->node || !TUL::Node::get(pathGrid->node->handle()))
            makeGrid(TUL::V4f(-40.0f, -20.0f, 120.0f, 40.0f), nullptr);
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
        return c;
    }

    // Puts a grid of unit cells over the frame (x, y, width, height, on
    // whole units) in place of the level's one and binds the creature's
    // path finder to it: all open, or blocked but for the cells that hold
    // the open points.
    void openGrid(const CreatureParts& c, const TUL::V4f& frame) {
        makeGrid(frame, nullptr);
        c.finder->setCollisionGrid(TUL::Symbol());
    }
    void openOnly(const CreatureParts& c, const TUL::V4f& frame, const std::vector<TUL::V2f>& open) {
        makeGrid(frame, &open);
        c.finder->setCollisionGrid(TUL::Symbol());
    }
    void makeGrid(const TUL::V4f& frame, const std::vector<TUL::V2f>* open) {
        pathGrid.reset();
        pathGrid = std::make_unique<PathGridWorld>(frame);
        if (open) {
            std::vector<TUL::V2i> holes;
            for (const TUL::V2f& point : *open) holes.push_back(pathGrid->cellOf(point));
            pathGrid->solidExcept(holes);
        }
        pathGrid->build();
    }
    // Whether the creature's searches find their targets: with no cost
    // below the unpassable one every cell is a wall, and the search gives
    // up within the request.
    static void setReachable(const CreatureParts& c, bool reachable) {
        c.finder->setUnpassableCost(reachable ? c.finder->savedUnpassableCost() : 0);
    }
    // Route reports of the real Navigate: the path finder answers within
    // the request (the searcher has no limit per step), with or without a
    // path.
    static void routeTo(const CreatureParts& c, TUL::V2f target, bool reachable) {
        setReachable(c, reachable);
        c.navigate->navigateTo(target);
    }

    // Takes the creature along the path its Navigate follows, onto each
    // point in turn with a frame after it, to the path's end (the target).
    void walkPath(const CreatureParts& c) {
        for (int i = 0; i < 600 && c.navigate->currentPathPoint != c.navigate->path.end(); ++i) {
            c.node->setPosition(c.navigate->currentPathPoint->position);
            tick();
        }
    }

    static void sendGlobalEvent(const char* name) {
        TUL::EventManager::instance().sendKey(TUL::Symbol(name), nullptr);
    }

    std::unique_ptr<PathGridWorld> pathGrid;
};

} // namespace KestraneTest
