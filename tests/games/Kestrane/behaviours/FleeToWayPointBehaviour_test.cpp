// Fleeing to way points: when a travelling creature plans again, where the
// flee point is projected, which way point it takes (nearest, the farthest
// reachable neighbour, ties), a way point deleted under it, and what it
// needs to plan at all. The creature's Navigate searches a real grid.
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "WayPointSpotsTestSupport.h"
#include "Kestrane/behaviours/FleeToWayPointBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/ai/WayPoint.h"

namespace KestraneTest {

using namespace TUL;

namespace {

using TulvarGames::FleeToWayPointBehaviour;
using TulvarGames::GameBrain;

class FleeToWayPointTest : public ShardFollowFixture {
protected:
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        FleeToWayPointBehaviour* flee = nullptr;
        Node* intruder = nullptr;
        void enter() const { brain->setCurrentStateName(Symbol("lost")); }
        // The intruder at the point, seen with suspicion.
        void intruderAt(V2f at) {
            if (!intruder) intruder = Node::create("intruder", Symbol());
            intruder->setPosition(at);
            view->setIntruder(intruder, nullptr);
        }
    };
    static void spots(const std::vector<WayPointSpot>& list) { makeWayPointSpots(list); }
    // A creature at the point on a static body turned by the angle; the
    // behaviour on "lost" (entered by name only).
    Creature creature(FleeToWayPointBehaviour::Def def, V2f at = V2f(0.0f, 0.0f), f32 angle = 0.0f,
                      bool withBody = true) {
        step();
        Creature c;
        static_cast<CreatureParts&>(c) =
            creatureParts(at, [&](Node* node) { c.brain = part<GameBrain>(node, GameBrain::Def()); });
        if (withBody) {
            auto* body = static_cast<Box2dBody*>(
                c.node->addComponent(static_cast<u16>(Box2dBody::s_componentType.id), nullptr));
            body->setBodyType(b2_staticBody);
            addBox(c.node, V2f(0.4f, 0.4f), 1.0f);
            def.state = Symbol("lost");
            c.flee = part<FleeToWayPointBehaviour>(c.node, def);
            c.node->initialize(nullptr);
            body->setAngle(angle);
        } else {
            def.state = Symbol("lost");
            c.flee = part<FleeToWayPointBehaviour>(c.node, def);
            c.node->initialize(nullptr);
        }
        c.pilot->setEnabled(false);
        return c;
    }
    static FleeToWayPointBehaviour::Def away(f32 distance = 10.0f) {
        FleeToWayPointBehaviour::Def def;
        def.group = Symbol("hide");
        def.projectToLookDirection = false;
        def.targetDistance = distance;
        return def;
    }
    // Past the next plan: a little more than the behaviour's period of
    // four frames (it runs once or twice).
    void plan() { ticks(5); }
    static std::string chosen(const Creature& c) {
        const WayPoint* point = c.flee->chosenWayPoint();
        return point && point->getNode() ? point->getNode()->name().c_str() : "";
    }
};

TEST_F(FleeToWayPointTest, ATravellingCreaturePlansAgainOnlyWhenTheIntruderMovedMoreThanTwo) {
    struct Case {
        const char* what;
        V2f before;   // the intruder at the first plan
        V2f after;    // and then
        bool replans;
    };
    const Case cases[] = {
        {"moved 2.0", V2f(5.0f, 0.0f), V2f(5.0f, 2.0f), false},
        {"moved 2.01", V2f(5.0f, 0.0f), V2f(5.0f, 2.01f), true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        spots({{"west", V2f(-10.0f, 0.0f), {}}, {"east", V2f(10.0f, 0.0f), {}}});
        Creature c = creature(away());
        c.intruderAt(k.before);
        c.enter();
        plan();
        ASSERT_EQ(chosen(c), "west");
        ASSERT_FALSE(c.navigate->done()) << "under way";
        EXPECT_EQ(c.flee->lastIntruderPosition, k.before);
        c.intruderAt(k.after);
        plan();
        EXPECT_EQ(c.flee->lastIntruderPosition, k.replans ? k.after : k.before);
    }
    // Right after entering the last position is the origin: an intruder
    // within 2.0 of it lets an earlier route stand, one farther re-plans.
    for (const V2f intruderAt : {V2f(1.5f, 0.0f), V2f(2.5f, 0.0f)}) {
        Node::destroyAll();
        spots({{"west", V2f(-10.0f, 0.0f), {}}, {"east", V2f(10.0f, 0.0f), {}}});
        Creature c = creature(away());
        c.navigate->navigateTo(V2f(10.0f, 0.0f));
        c.intruderAt(intruderAt);
        c.enter();
        EXPECT_EQ(c.flee->lastIntruderPosition, V2f(0.0f, 0.0f));
        plan();
        const bool replanned = intruderAt.x > 2.0f;
        EXPECT_EQ(c.navigate->target(), replanned ? V2f(-10.0f, 0.0f) : V2f(10.0f, 0.0f)) << intruderAt.x;
    }
}

// A creature that planned, left the state and comes back while still
// travelling starts from the origin again, not from the intruder's place
// at its last plan: an intruder that moved little since then, but lies
// more than 2 from the origin, makes it plan anew.
TEST_F(FleeToWayPointTest, EnteringAgainForgetsTheIntrudersPlaceAtTheLastPlan) {
    spots({{"west", V2f(-10.0f, 0.0f), {}}, {"east", V2f(10.0f, 0.0f), {}}});
    Creature c = creature(away());
    c.intruderAt(V2f(5.0f, 0.0f));
    c.enter();
    plan();
    ASSERT_EQ(chosen(c), "west");
    ASSERT_EQ(c.flee->lastIntruderPosition, V2f(5.0f, 0.0f));
    c.brain->setCurrentStateName(Symbol("routine"));
    plan();
    // Sent elsewhere meanwhile, and under way there as it comes back.
    c.navigate->navigateTo(V2f(10.0f, 0.0f));
    c.intruderAt(V2f(5.0f, 1.5f));
    c.enter();
    ASSERT_FALSE(c.navigate->done());
    EXPECT_EQ(c.flee->lastIntruderPosition, V2f(0.0f, 0.0f));
    plan();
    EXPECT_EQ(c.navigate->target(), V2f(-10.0f, 0.0f)) << "planned anew";
    EXPECT_EQ(c.flee->lastIntruderPosition, V2f(5.0f, 1.5f));
}

TEST_F(FleeToWayPointTest, TheLookDirectionProjectsAlongTheBodyAndNotAwayFromTheIntruder) {
    struct Case {
        const char* what;
        V2f intruder;
        f32 angle;
        V2f projected;
    };
    const f32 quarter = 1.5707964f;
    const Case cases[] = {
        {"intruder to the right, body level", V2f(5.0f, 3.0f), 0.0f, V2f(-10.0f, 0.0f)},
        {"same x: the creature itself", V2f(0.0f, 5.0f), 0.0f, V2f(0.0f, 0.0f)},
        {"intruder to the left, body turned 90 degrees: above", V2f(-5.0f, 0.0f), quarter, V2f(0.0f, 10.0f)},
        {"intruder to the right, body turned 90 degrees: below", V2f(5.0f, 0.0f), quarter, V2f(0.0f, -10.0f)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        spots({{"west", V2f(-10.0f, 0.0f), {}}});
        FleeToWayPointBehaviour::Def def = away();
        def.projectToLookDirection = true;
        Creature c = creature(def, V2f(0.0f, 0.0f), k.angle);
        c.intruderAt(k.intruder);
        c.enter();
        plan();
        EXPECT_TRUE(near2(c.flee->projectedPoint, k.projected, 1e-4f));
    }
    // Straight away from the intruder without it.
    Node::destroyAll();
    spots({{"west", V2f(-10.0f, 0.0f), {}}});
    Creature c = creature(away(5.0f));
    c.intruderAt(V2f(3.0f, 4.0f));
    c.enter();
    plan();
    EXPECT_TRUE(near2(c.flee->projectedPoint, V2f(-3.0f, -4.0f), 1e-4f));
}

TEST_F(FleeToWayPointTest, AReachedOrUnreachableWayPointGivesWayToItsFarthestReachableNeighbour) {
    // "hub" west of the creature links to a neighbour near the intruder, one
    // far from it, and one farther still inside a wall.
    auto layout = [] {
        spots({{"hub", V2f(-10.0f, 0.0f), {Symbol("near"), Symbol("far"), Symbol("walled")}},
               {"near", V2f(-10.0f, 8.0f), {}, false},
               {"far", V2f(-20.0f, 0.0f), {}, false},
               {"walled", V2f(-30.0f, 0.0f), {}, false}});
    };
    layout();
    Creature c = creature(away());
    pathGrid.reset();
    pathGrid = std::make_unique<PathGridWorld>(V4f(-40.0f, -20.0f, 120.0f, 40.0f));
    pathGrid->block(5, 15, 15, 25);  // around (-30, 0)
    pathGrid->build();
    c.finder->setCollisionGrid(Symbol());
    ASSERT_FALSE(c.finder->isPassable(V2f(-30.0f, 0.0f)));
    c.intruderAt(V2f(5.0f, 0.0f));
    c.enter();
    plan();
    ASSERT_EQ(chosen(c), "hub");
    walkPath(c);
    c.node->setPosition(V2f(-10.0f, 0.0f));
    for (int i = 0; i < 10 && !c.navigate->targetReached(); ++i) tick();
    ASSERT_TRUE(c.navigate->targetReached());
    plan();
    EXPECT_EQ(chosen(c), "far") << "at the hub: on to the reachable neighbour farthest from the intruder";
    EXPECT_EQ(c.navigate->target(), V2f(-20.0f, 0.0f));

    // A nearest way point that cannot be reached gives way alike.
    Node::destroyAll();
    spots({{"cave", V2f(-10.0f, 0.0f), {Symbol("ledge")}}, {"ledge", V2f(-10.0f, 12.0f), {}, false}});
    Creature walled = creature(away());
    pathGrid.reset();
    pathGrid = std::make_unique<PathGridWorld>(V4f(-40.0f, -20.0f, 120.0f, 40.0f));
    pathGrid->block(25, 15, 35, 25);  // around (-10, 0)
    pathGrid->build();
    walled.finder->setCollisionGrid(Symbol());
    walled.intruderAt(V2f(5.0f, 0.0f));
    walled.enter();
    plan();
    EXPECT_EQ(chosen(walled), "ledge");
    EXPECT_EQ(walled.navigate->target(), V2f(-10.0f, 12.0f));
}

TEST_F(FleeToWayPointTest, TiesTakeTheEarlierWayPointAndADistanceOfNothingTheOneNearestTheCreature) {
    struct Case {
        const char* what;
        f32 targetDistance;
        const char* chosen;
    };
    for (const Case& k : {Case{"equal distances", 10.0f, "upper"}, Case{"distance 0", 0.0f, "home"}}) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        // From (-10, 0) "upper" and "lower" lie 5 away; "home" is at 2.
        spots({{"upper", V2f(-10.0f, 5.0f), {}}, {"lower", V2f(-10.0f, -5.0f), {}}, {"home", V2f(2.0f, 0.0f), {}}});
        Creature c = creature(away(k.targetDistance));
        c.intruderAt(V2f(5.0f, 0.0f));
        c.enter();
        plan();
        EXPECT_EQ(chosen(c), k.chosen);
    }
}

TEST_F(FleeToWayPointTest, AWayPointDeletedUnderThePlanDropsOutAndTheRestAreChosenAmong) {
    spots({{"west", V2f(-10.0f, 0.0f), {Symbol("south")}},
           {"north", V2f(-10.0f, 6.0f), {}},
           {"south", V2f(-10.0f, -8.0f), {}}});
    Creature c = creature(away());
    c.intruderAt(V2f(5.0f, 0.0f));
    c.enter();
    plan();
    ASSERT_EQ(chosen(c), "west");
    // The chosen way point goes, and with it the list's first.
    Node::destroy(Node::find(Symbol("west")), false);
    EXPECT_EQ(c.flee->chosenWayPoint(), nullptr);
    // Fleeing up and to the left now: "north" is nearest to the flee point.
    c.intruderAt(V2f(5.0f, -3.0f));
    plan();
    EXPECT_EQ(chosen(c), "north");
    EXPECT_EQ(c.navigate->target(), V2f(-10.0f, 6.0f));
}

TEST_F(FleeToWayPointTest, WithoutAWorldViewSuspicionOrABodyToLookAlongNothingIsPlanned) {
    struct Case {
        const char* what;
        bool withBody, project, suspicious;
    };
    for (const Case& k : {Case{"not suspicious", true, false, false},
                          Case{"no body to look along", false, true, true}}) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        spots({{"west", V2f(-10.0f, 0.0f), {}}});
        FleeToWayPointBehaviour::Def def = away();
        def.projectToLookDirection = k.project;
        Creature c = creature(def, V2f(0.0f, 0.0f), 0.0f, k.withBody);
        c.intruderAt(V2f(5.0f, 0.0f));
        if (!k.suspicious) c.view->setIntruder(nullptr, nullptr);
        c.enter();
        plan();
        EXPECT_EQ(c.flee->chosenWayPoint(), nullptr);
        EXPECT_TRUE(c.navigate->route.empty());
    }
    Node::destroyAll();
    spots({{"west", V2f(-10.0f, 0.0f), {}}});
    Creature c = creature(away());
    c.intruderAt(V2f(5.0f, 0.0f));
    c.node->removeComponent(c.view, true);
    c.enter();
    plan();
    EXPECT_EQ(c.flee->chosenWayPoint(), nullptr) << "no WorldView";
}

} // namespace
} // namespace KestraneTest
