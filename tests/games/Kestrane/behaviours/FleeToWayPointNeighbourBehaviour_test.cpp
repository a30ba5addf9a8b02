// Fleeing along way-point neighbours: where the creature starts from (the
// 7.0 box), which neighbour it takes (farthest, higher with preferHeight,
// never outside the group nor visited), what an unreachable route, a short
// stop and an arrival do, the timed re-plans, leaving and entering again,
// and way points deleted under it. The creature's Navigate searches a real
// grid; the stops the pilot would report are sent as the Navigate sends them.
#include <string>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "WayPointSpotsTestSupport.h"
#include "Kestrane/behaviours/FleeToWayPointNeighbourBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/ai/WayPoint.h"

namespace KestraneTest {

using namespace TUL;

namespace {

using TulvarGames::FleeToWayPointNeighbourBehaviour;
using TulvarGames::GameBrain;
using Flee = FleeToWayPointNeighbourBehaviour;

class FleeToWayPointNeighbourTest : public ShardFollowFixture {
protected:
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        Flee* flee = nullptr;
        Node* intruder = nullptr;
        void enter() const { brain->setCurrentStateName(Symbol("lost")); }
        void leave() const { brain->setCurrentStateName(Symbol("routine")); }
        void intruderAt(V2f at) {
            if (!intruder) intruder = Node::create("intruder", Symbol());
            intruder->setPosition(at);
            view->setIntruder(intruder, nullptr);
        }
        // A stop as the Navigate reports it.
        void stop() const { EventManager::instance().send(node, "stopMoving", navigate); }
    };
    static void spots(const std::vector<WayPointSpot>& list) { makeWayPointSpots(list); }
    Creature creature(Flee::Def def, V2f at = V2f(0.0f, 0.0f)) {
        step();
        Creature c;
        static_cast<CreatureParts&>(c) =
            creatureParts(at, [&](Node* node) { c.brain = part<GameBrain>(node, GameBrain::Def()); });
        def.state = Symbol("lost");
        if (def.group.empty()) def.group = Symbol("hide");
        c.flee = part<Flee>(c.node, def);
        c.node->initialize(nullptr);
        // Open unit cells around every way point of the tests.
        openGrid(c, V4f(-40.0f, -20.0f, 120.0f, 40.0f));
        c.pilot->setEnabled(false);
        return c;
    }
    static Flee::Def delay(f32 seconds) {
        Flee::Def def;
        def.researchDelay = seconds;
        return def;
    }
    static std::string nameOf(const WayPoint* point) {
        return point && point->getNode() ? point->getNode()->name().c_str() : "";
    }
    static std::string from(const Creature& c) { return nameOf(c.flee->fromWayPoint()); }
    static std::string target(const Creature& c) { return nameOf(c.flee->targetWayPoint()); }
    static std::vector<std::string> visited(const Creature& c) {
        std::vector<std::string> names;
        for (const WayPoint* point : c.flee->visitedWayPoints()) names.push_back(nameOf(point));
        return names;
    }
};

// The home way point at the origin with three neighbours; the intruder
// stands east of it, so "west" is the farthest and "north" the highest.
const std::vector<Symbol> fleeHomeLinks = {Symbol("east"), Symbol("north"), Symbol("west")};

TEST_F(FleeToWayPointNeighbourTest, ItStartsFromTheNearestWayPointAndKeepsItWithinSevenInXAndY) {
    struct Case {
        V2f moved;
        const char* from;
        bool visitedKept;
    };
    const Case cases[] = {{V2f(6.9f, 6.9f), "home", true},
                          {V2f(7.1f, 6.0f), "other", false},
                          {V2f(6.0f, 7.1f), "other", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.moved.x * 100.0f + k.moved.y);
        Node::destroyAll();
        EventManager::instance().clear();
        spots({{"home", V2f(0.0f, 0.0f), {Symbol("west")}}, {"west", V2f(-10.0f, 0.0f), {}},
               {"other", V2f(8.0f, 8.0f), {Symbol("west")}}});
        Creature c = creature(delay(-1.0f));
        EXPECT_EQ(from(c), "home") << "nearest at stage 3";
        c.intruderAt(V2f(20.0f, 0.0f));
        c.enter();
        ASSERT_EQ(target(c), "west");
        EXPECT_TRUE(visited(c).empty());
        c.stop();  // short of "west": visited
        ASSERT_EQ(visited(c), std::vector<std::string>{"west"});
        c.node->setPosition(k.moved);
        tick();
        EXPECT_EQ(from(c), k.from) << "another way point is nearer in every case";
        EXPECT_EQ(visited(c).empty(), !k.visitedKept);
        EXPECT_EQ(target(c), k.visitedKept ? "home" : "west") << "no neighbour left, or a fresh start";
    }
}

TEST_F(FleeToWayPointNeighbourTest, UnreachableRoutesAndShortStopsAreAvoidedAndAnArrivalGoesOnFromThere) {
    spots({{"home", V2f(0.0f, 0.0f), fleeHomeLinks}, {"east", V2f(4.0f, 0.0f), {}},
           {"north", V2f(0.0f, 10.0f), {}}, {"west", V2f(-10.0f, 0.0f), {Symbol("farWest"), Symbol("home")}},
           {"farWest", V2f(-20.0f, 0.0f), {}}});
    Creature c = creature(delay(0.5f));
    c.intruderAt(V2f(10.0f, 0.0f));
    // "west" can't be reached: it is visited, and the next plan, 0.5 s
    // later, takes the next farthest.
    setReachable(c, false);
    c.enter();
    EXPECT_EQ(target(c), "west");
    tick();
    EXPECT_EQ(visited(c), std::vector<std::string>{"west"});
    setReachable(c, true);
    tickFor(0.45);
    EXPECT_EQ(target(c), "west") << "not yet";
    tickFor(0.1);
    EXPECT_EQ(target(c), "north");
    // Stopping short of "north": visited, and the plan waits for the next
    // phase 2048; with every neighbour but the nearest one visited, "east".
    c.stop();
    EXPECT_TRUE(c.flee->replanRequested());
    EXPECT_EQ(target(c), "north");
    EXPECT_EQ(visited(c), (std::vector<std::string>{"west", "north"}));
    tick();
    EXPECT_FALSE(c.flee->replanRequested());
    EXPECT_EQ(target(c), "east");
    c.stop();
    tick();
    EXPECT_EQ(target(c), "home") << "no eligible neighbour: back to the from way point";

    // An arrival: the target is the from way point, and the next step goes
    // on from it.
    Node::destroyAll();
    EventManager::instance().clear();
    spots({{"home", V2f(0.0f, 0.0f), fleeHomeLinks}, {"east", V2f(4.0f, 0.0f), {}},
           {"north", V2f(0.0f, 10.0f), {}}, {"west", V2f(-10.0f, 0.0f), {Symbol("farWest"), Symbol("home")}},
           {"farWest", V2f(-20.0f, 0.0f), {}}});
    Creature walker = creature(delay(-1.0f));
    walker.intruderAt(V2f(10.0f, 0.0f));
    walker.enter();
    ASSERT_EQ(target(walker), "west");
    // Along the path point by point until the Navigate reports the arrival.
    for (int i = 0; i < 600 && from(walker) != "west"; ++i) {
        if (walker.navigate->currentPathPoint != walker.navigate->path.end())
            walker.node->setPosition(walker.navigate->currentPathPoint->position);
        tick();
    }
    EXPECT_EQ(from(walker), "west");
    tick();
    EXPECT_EQ(target(walker), "farWest");
    EXPECT_TRUE(visited(walker).empty());
}

TEST_F(FleeToWayPointNeighbourTest, PreferHeightClimbsOnlyWhileTheHighNeighbourLiesFartherThanTheStart) {
    struct Case {
        const char* what;
        V2f intruder;
        bool preferHeight;
        const char* chosen;
    };
    // "up" is the highest neighbour, "down" the farthest from an intruder
    // above.
    const Case cases[] = {
        {"without the flag: the farthest", V2f(0.0f, 3.0f), false, "down"},
        {"up lies farther than home: it climbs", V2f(0.0f, -3.0f), true, "up"},
        {"up lies nearer than home: the farthest", V2f(0.0f, 6.0f), true, "down"},
        {"up exactly as far as home: the farthest", V2f(0.0f, 2.5f), true, "down"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        EventManager::instance().clear();
        spots({{"home", V2f(0.0f, 0.0f), {Symbol("up"), Symbol("down")}}, {"up", V2f(0.0f, 5.0f), {}},
               {"down", V2f(0.0f, -12.0f), {}}});
        Flee::Def def = delay(-1.0f);
        def.preferHeight = k.preferHeight;
        Creature c = creature(def);
        c.intruderAt(k.intruder);
        c.enter();
        EXPECT_EQ(target(c), k.chosen);
    }
}

TEST_F(FleeToWayPointNeighbourTest, TimedPlansFollowTheResearchDelayAndNoneComeWhenItIsNegative) {
    for (const f32 seconds : {0.5f, -1.0f}) {
        SCOPED_TRACE(seconds);
        Node::destroyAll();
        EventManager::instance().clear();
        spots({{"home", V2f(0.0f, 0.0f), {Symbol("west"), Symbol("north")}}, {"west", V2f(-10.0f, 0.0f), {}},
               {"north", V2f(0.0f, 10.0f), {}}});
        Creature c = creature(delay(seconds));
        c.intruderAt(V2f(10.0f, 0.0f));
        c.enter();
        ASSERT_EQ(target(c), "west");
        EXPECT_EQ(TaskManager::instance().isScheduled(c.flee->replanTask()), seconds >= 0.0f);
        // The intruder moves west of the creature: only a timed plan sees it.
        c.intruderAt(V2f(-20.0f, 0.0f));
        tickFor(0.6);
        EXPECT_EQ(target(c), seconds >= 0.0f ? "north" : "west");
    }
    // Without an intruder the timer alone keeps going.
    Node::destroyAll();
    EventManager::instance().clear();
    spots({{"home", V2f(0.0f, 0.0f), {Symbol("west")}}, {"west", V2f(-10.0f, 0.0f), {}}});
    Creature c = creature(delay(0.5f));
    c.enter();
    EXPECT_EQ(target(c), "");
    EXPECT_TRUE(TaskManager::instance().isScheduled(c.flee->replanTask()));
    c.intruderAt(V2f(10.0f, 0.0f));
    tickFor(0.55);
    EXPECT_EQ(target(c), "west");
}

TEST_F(FleeToWayPointNeighbourTest, ANeighbourOutsideTheGroupIsNeverTakenAndLeavingStartsFromTheLastTarget) {
    spots({{"home", V2f(0.0f, 0.0f), {Symbol("stranger"), Symbol("north")}},
           {"stranger", V2f(-30.0f, 0.0f), {}, false}, {"north", V2f(0.0f, 10.0f), {Symbol("home")}}});
    Creature c = creature(delay(-1.0f));
    c.intruderAt(V2f(10.0f, 0.0f));
    c.enter();
    EXPECT_EQ(target(c), "north") << "the stranger lies farther but outside the group";
    EXPECT_FALSE(c.navigate->useRouter()) << "no router while it flees";
    c.stop();
    tick();
    EXPECT_EQ(target(c), "home") << "only the stranger is left: back to the from way point";
    // Leaving makes the last target the start, reached or not.
    c.stop();
    c.leave();
    EXPECT_EQ(c.navigate->useRouter(), c.navigate->savedUseRouter());
    EXPECT_EQ(from(c), "home");
    EXPECT_TRUE(visited(c).empty());
    EXPECT_FALSE(TaskManager::instance().isScheduled(c.flee->replanTask()));
    c.enter();
    EXPECT_EQ(target(c), "north");
}

TEST_F(FleeToWayPointNeighbourTest, WayPointsDeletedUnderItArePassedOverAndADeadStartIsLookedForAgain) {
    spots({{"home", V2f(0.0f, 0.0f), fleeHomeLinks}, {"east", V2f(4.0f, 0.0f), {}},
           {"north", V2f(0.0f, 10.0f), {}}, {"west", V2f(-10.0f, 0.0f), {}},
           {"spare", V2f(2.0f, 1.0f), {Symbol("north")}}});
    Creature c = creature(delay(-1.0f));
    c.intruderAt(V2f(10.0f, 0.0f));
    c.enter();
    ASSERT_EQ(target(c), "west");
    c.stop();
    ASSERT_EQ(visited(c), std::vector<std::string>{"west"});
    // The visited and the target way point go; another way point takes the
    // freed slots.
    Node::destroy(Node::find(Symbol("west")), false);
    spots({{"newcomer", V2f(-40.0f, 0.0f), {}}});
    EXPECT_TRUE(visited(c).empty());
    EXPECT_EQ(c.flee->targetWayPoint(), nullptr);
    tick();
    EXPECT_EQ(target(c), "north");
    // The start goes: the nearest of the rest is the start.
    Node::destroy(Node::find(Symbol("home")), false);
    EXPECT_EQ(c.flee->fromWayPoint(), nullptr);
    c.stop();
    tick();
    EXPECT_EQ(from(c), "spare");
    EXPECT_EQ(target(c), "north");
}

} // namespace
} // namespace KestraneTest
