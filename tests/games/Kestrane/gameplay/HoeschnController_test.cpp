// The keep-away game on a real world without gravity: three creatures of
// one housing (bodies with grabbers, pilots, flying navigation and target
// grabbers), the player's bird and a grabbable ball. The housing's trigger
// is played by sending its "onEnter" and "onExit" as the trigger sends
// them; every grab and release goes through the real grabbers, so the
// ball's Grabable sends "onAttach" and "onDetach" itself.
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/Dweller.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/creatures/TargetGrabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/HoeschnController.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/CollisionTestSupport.h"
#include "components/motion/MotionSupport.h"
#include "core/Tulvar.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/tasks/TaskManager.h"
#include <functional>

namespace KestraneTest {
namespace {

using namespace TUL;
namespace Game = TulvarGames;

// Plays keep-away step by step and reads the controller's holder, chaser, receiver and group after
// each move. A test places the creatures, then the housing that collects them, then the ball;
// enter() tells the controller about the ball before anyone grabs it. Holds and releases go
// through the pilot and grabber and reach the controller at once, while choosing a chaser or
// passing takes a tick(). The task manager and the player registry are shared between tests, so
// SetUp and TearDown, and the loops that play several rounds, must clear what they left.
class KeepAwayTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // Without gravity a free ball stays where a test puts it, so the distances that decide who
        // is nearest hold.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        // The controller's timers run on the engine's game time, at the
        // end of every frame as in the game.
        TaskManager& tasks = TaskManager::instance();
        // The manager is a single shared instance: what an earlier test left is dropped before the
        // clock is switched, so that it cannot fire on this test's time.
        tasks.clear();
        tasks.update();
        tasks.setTimeSource([] { return static_cast<f64>(MotionClock::engine().currentTime()); });
    }
    void TearDown() override {
        // The nodes go first, while the world and the time source still exist. The tasks are
        // cleared after them, so nothing they leave scheduled carries over, and the time source is
        // taken back last.
        Node::destroyAll();
        Game::resetPlayers();
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        tasks.setTimeSource(nullptr);
        CollisionWorldFixture::TearDown();
    }
    // One fixed step, then the due tasks.
    void tick() {
        // The order matters to the tests: a timer that runs out fires after the step, so the
        // controller can act on it only in the next tick.
        step();
        TaskManager::instance().update();
    }
    // Steps until the predicate holds, at most `seconds` of game time.
    bool tickUntil(const std::function<bool()>& done, f32 seconds) {
        const f32 end = gameTime() + seconds;
        while (!done() && gameTime() < end) tick();
        // Asked once more after the loop, so a condition met by the very last step still counts.
        // One that holds from the start returns true without any step.
        return done();
    }

    // A creature of the housing "housing" at the position.
    Node* creature(const char* name, V2f at, const char* housing = "housing") {
        Node* node = box(name, at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        Game::Dweller::Def dweller;
        // This has to equal the name of the node that housing() creates; a creature with another
        // name here stays out of the group.
        dweller.housingName = Symbol(housing);
        attach<Game::Dweller>(node, dweller);
        attach<Game::FlyToPosition>(node, Game::FlyToPosition::Def());
        attach<Game::TargetGrabber>(node, Game::TargetGrabber::Def());
        attach<Game::Pilot>(node, Game::Pilot::Def());
        attach<Game::Grabber>(node, Game::Grabber::Def());
        return node;
    }
    Node* makePlayer(V2f at) {
        Node* node = box("thePlayer", at, V2f(0.25f, 0.25f), b2_dynamicBody)->getNode();
        Game::registerPlayer(attach<Game::PlayableCharacter>(node, Game::PlayableCharacter::Def()));
        Game::assignPlayer(0, 0);
        // The player can hold the ball like a creature, but has no Dweller, navigation or target
        // grabber, so it is never a member of the group or a chaser.
        attach<Game::Pilot>(node, Game::Pilot::Def());
        attach<Game::Grabber>(node, Game::Grabber::Def());
        return node;
    }
    Node* makeBall(V2f at) {
        Node* node = box("ball", at, V2f(0.2f, 0.2f), b2_dynamicBody)->getNode();
        attach<Game::Grabable>(node, Game::Grabable::Def());
        return node;
    }
    // The housing after its creatures, so that it finds them.
    Game::HoeschnController* housing(const Game::HoeschnController::Def& def = Game::HoeschnController::Def()) {
        Node* node = Node::create("housing", Symbol());
        return attach<Game::HoeschnController>(node, def);
    }
    static void enter(Game::HoeschnController* controller, Node* ball) {
        EventManager::instance().send(controller->getNode(), "onEnter", ball);
    }
    // The node takes hold of the ball through its pilot and grabber.
    static void grab(Node* holder, Node* ball) {
        // The pilot's wish to grab is set before the grabber takes the ball. Withdrawing that same
        // wish is all letGo() does to release it.
        holder->getComponent<Game::Pilot>()->setGrabbing(true);
        holder->getComponent<Game::Grabber>()->grab(ball->getComponent<Game::Grabable>(), V2f(0.0f, 0.0f));
        // A fatal failure in a helper leaves only the helper: the calling test runs on, and its
        // later checks may fail as well.
        ASSERT_EQ(ball, holder->getComponent<Game::Grabber>()->grabbedNode());
    }
    static void letGo(Node* holder) { holder->getComponent<Game::Pilot>()->setGrabbing(false); }
    static bool chases(Node* creature, Node* ball) {
        auto* grabber = creature->getComponent<Game::TargetGrabber>();
        // The target grabber keeps its target by name, so the full names are compared. Chasing
        // alone is not enough, since it could be after something else.
        return grabber->isChasing() && grabber->targetNodeName() == ball->fullName();
    }
    static V2f navigationTarget(Node* creature) { return creature->getComponent<Game::FlyToPosition>()->target(); }
    static f32 gameTime() { return MotionClock::engine().currentTime(); }
    // In degrees from -180 to 180, with 0 along positive x: (0, -5) gives -90.
    static f32 angleOf(V2f v) { return std::atan2(v.y, v.x) * 180.0f / 3.14159265f; }
};

TEST_F(KeepAwayTest, TheGroupIsTheHousingsDwellersWithoutPathFinding) {
    Node* a = creature("a", V2f(5.0f, 0.0f));
    Node* b = creature("b", V2f(-5.0f, 0.0f));
    Node* stranger = creature("stranger", V2f(0.0f, 5.0f), "elsewhere");
    Game::HoeschnController* controller = housing();
    EXPECT_EQ((std::vector<Node*>{a, b}), controller->group());
    EXPECT_FALSE(a->getComponent<Game::FlyToPosition>()->usePathFinder());
    EXPECT_FALSE(b->getComponent<Game::FlyToPosition>()->usePathFinder());
    // The stranger shows that only members lose their path finder and that the default is on.
    EXPECT_TRUE(stranger->getComponent<Game::FlyToPosition>()->usePathFinder());
    EXPECT_FALSE(controller->isActive());
    EXPECT_TRUE(controller->chaseFlag());
    // The ball wakes it, its leaving puts it to sleep again.
    Node* ball = makeBall(V2f(0.0f, 0.0f));
    enter(controller, ball);
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(ball, controller->object());
    EventManager::instance().send(controller->getNode(), "onExit", ball);
    EXPECT_FALSE(controller->isActive());
}

TEST_F(KeepAwayTest, ThePlayersCatchBuysPeaceThenTheNearestChases) {
    Node* near = creature("near", V2f(3.0f, 0.0f));
    Node* far = creature("far", V2f(10.0f, 0.0f));
    creature("farther", V2f(-12.0f, 0.0f));
    Game::HoeschnController::Def def;
    def.peaceDuration = 0.5f;
    Game::HoeschnController* controller = housing(def);
    Node* player = makePlayer(V2f(0.0f, 0.0f));
    Node* ball = makeBall(V2f(0.5f, 0.0f));
    enter(controller, ball);
    grab(player, ball);
    // No tick has run since the grab: the controller learns of the new holder from the event
    // itself.
    EXPECT_EQ(player, controller->holder());
    const f32 caught = gameTime();
    ASSERT_TRUE(tickUntil([&] { return controller->chaser() != nullptr; }, 2.0));
    // Peace counts from the catch. The lower bound allows for rounding only, the upper one for the
    // few frames between the timer and the choice of a chaser.
    EXPECT_GE(gameTime() - caught, def.peaceDuration - 1e-3f);
    EXPECT_LT(gameTime() - caught, def.peaceDuration + 0.1f);
    // The ball is at x = 0.5 when caught, so "near" is 2.5 away, "far" 9.5 and "farther" 12.5.
    EXPECT_EQ(near, controller->chaser());
    EXPECT_TRUE(chases(near, ball));
    EXPECT_FALSE(chases(far, ball));
}

TEST_F(KeepAwayTest, WhenThePlayerLetsGoTheNearestChasesAtTheNextUpdate) {
    creature("far", V2f(10.0f, 0.0f));
    // Created second, so that picking simply the first of the group would give the wrong creature.
    Node* near = creature("near", V2f(-2.0f, 0.0f));
    Game::HoeschnController::Def def;
    // Far longer than the test runs: a chaser can then come only from the release, not from the
    // end of the peace.
    def.peaceDuration = 100.0f;
    Game::HoeschnController* controller = housing(def);
    Node* player = makePlayer(V2f(0.0f, 0.0f));
    Node* ball = makeBall(V2f(0.0f, 0.5f));
    enter(controller, ball);
    grab(player, ball);
    tick();
    EXPECT_EQ(nullptr, controller->chaser());
    letGo(player);
    // The release clears the holder immediately, but the chaser is chosen only in the tick that
    // follows.
    EXPECT_EQ(nullptr, controller->holder());
    tick();
    EXPECT_EQ(near, controller->chaser());
    EXPECT_TRUE(chases(near, ball));
}

TEST_F(KeepAwayTest, ACreaturesHoldSpreadsTheGroupEvenlyOnTheDefenceCircle) {
    Node* holder = creature("holder", V2f(4.0f, 0.0f));
    Node* b = creature("b", V2f(0.0f, 6.0f));
    Node* c = creature("c", V2f(-3.0f, -3.0f));
    Game::HoeschnController* controller = housing();
    // 36 away from the holder, so that the player does not provoke a pass and the group just takes
    // up its places.
    makePlayer(V2f(40.0f, 0.0f));
    Node* ball = makeBall(V2f(4.0f, 0.3f));
    enter(controller, ball);
    grab(holder, ball);
    const f32 passes = controller->lastPassTime();
    tick();
    // The player is far: no pass, and the holder still has the ball.
    EXPECT_EQ(passes, controller->lastPassTime());
    EXPECT_EQ(holder, controller->holder());
    // Sorted by angle: c (-135), holder (0), b (90); steps of 120 from -135.
    const struct {
        Node* creature;
        f32 angle;
    } expected[] = {{c, -135.0f}, {holder, -15.0f}, {b, 105.0f}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.creature->name().c_str());
        const V2f target = navigationTarget(e.creature);
        EXPECT_NEAR(15.0f, glm::length(target), 1e-3f);
        EXPECT_NEAR(e.angle, angleOf(target), 1e-2f);
    }
}

TEST_F(KeepAwayTest, CreaturesOnOneAngleLeaveTheLaterOneWithoutATarget) {
    Node* a = creature("a", V2f(5.0f, 0.0f));
    Node* b = creature("b", V2f(9.0f, 0.0f));
    Node* c = creature("c", V2f(0.0f, -5.0f));
    Game::HoeschnController* controller = housing();
    // Read before the call, because a creature that is left out must keep exactly the target it
    // had.
    const V2f untouched = navigationTarget(b);
    // Called directly, without ball or player. Both a and b lie at angle 0, so only two places are
    // shared out and the step is 360 / 2 = 180; counting all three would give 120 and put a at 30.
    controller->arrangeGroup(controller->getNode(), 10.0f);
    // Two left: c at -90, a at -90 + 180.
    EXPECT_NEAR(-90.0f, angleOf(navigationTarget(c)), 1e-2f);
    EXPECT_NEAR(90.0f, angleOf(navigationTarget(a)), 1e-2f);
    EXPECT_EQ(untouched, navigationTarget(b));
}

TEST_F(KeepAwayTest, TheHolderPassesAwayFromThePlayerAtTheSpeedOfTheDirection) {
    struct Case {
        const char* what;
        V2f mate;
        V2f other;
        f32 speed;
    };
    // The holder sits at (0, 0), the player 3 to its left.
    const Case cases[] = {
        {"the mate away from the player wins", V2f(8.0f, 0.0f), V2f(-4.0f, 1.0f), 45.0f},
        {"straight up", V2f(0.0f, 8.0f), V2f(-4.0f, -1.0f), 60.0f},
        {"straight down", V2f(0.0f, -8.0f), V2f(-4.0f, 1.0f), 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* holder = creature("holder", V2f(0.0f, 0.0f));
        Node* mate = creature("mate", c.mate);
        Node* other = creature("other", c.other);
        Game::HoeschnController* controller = housing();
        makePlayer(V2f(-3.0f, 0.0f));
        // Beside the holder, clear of its body whichever way it flies.
        Node* ball = makeBall(V2f(0.6f, 0.0f));
        enter(controller, ball);
        grab(holder, ball);
        // One tick is enough for the first pass: no earlier pass holds it back.
        tick();
        EXPECT_EQ(mate, controller->receiver());
        EXPECT_EQ(nullptr, controller->holder());
        EXPECT_FALSE(holder->getComponent<Game::Grabable>() &&
                     ball->getComponent<Game::Grabable>()->isGrabbedBy(holder));
        const V2f velocity = ball->getComponent<Box2dBody>()->velocity();
        EXPECT_NEAR(c.speed, glm::length(velocity), 1e-2f);
        // Along the line from the holder to the resting mate.
        const V2f toMate = glm::normalize(c.mate);
        // A dot product of 0.99 allows about 8 degrees, because the ball starts beside the holder
        // and the bodies may have moved a little during the tick.
        EXPECT_GT(glm::dot(glm::normalize(velocity), toMate), 0.99f);
        // The receiver chases at once, then the nearest after half a second.
        EXPECT_EQ(mate, controller->chaser());
        EXPECT_TRUE(chases(mate, ball));
        EXPECT_FALSE(controller->chaseFlag());
        const f32 passed = gameTime();
        ASSERT_TRUE(tickUntil([&] { return controller->chaseFlag(); }, 2.0));
        EXPECT_NEAR(0.5f, gameTime() - passed, 0.05f);
        // The flag comes back from a timer after the step, so the controller needs one more tick
        // before it turns from the receiver to the nearest.
        tick();
        Node* nearest = nullptr;
        f32 best = 1e9f;
        // Worked out anew from the current positions, since everyone has been flying for half a
        // second and the starting places no longer tell who is nearest.
        for (Node* n : controller->group()) {
            const f32 d = glm::length(n->position() - ball->position());
            if (d < best) best = d, nearest = n;
        }
        EXPECT_EQ(nearest, controller->chaser());
        (void)other;
        // The next case uses the same names and makes a new player, so the old nodes and the
        // registration have to go first.
        Node::destroyAll();
        Game::resetPlayers();
    }
}

TEST_F(KeepAwayTest, TwoPassesAreMoreThanTheNoPassDurationApart) {
    Node* a = creature("a", V2f(0.0f, 0.0f));
    Node* b = creature("b", V2f(6.0f, 0.0f));
    Game::HoeschnController* controller = housing();
    Node* player = makePlayer(V2f(-3.0f, 0.0f));
    Node* ball = makeBall(V2f(0.0f, 0.3f));
    enter(controller, ball);
    grab(a, ball);
    tick();
    ASSERT_EQ(b, controller->receiver());
    const f32 first = controller->lastPassTime();
    // b catches it at once with the player beside it: b must wait.
    player->getComponent<Box2dBody>()->setPosition(V2f(3.0f, 0.0f));
    // The body and the node are both moved, so neither the physics nor a reader of the node's
    // position sees the old place.
    player->setPosition(V2f(3.0f, 0.0f));
    // The ball is still flying from the pass; it is stopped before b takes hold of it.
    ball->getComponent<Box2dBody>()->setVelocity(V2f(0.0f, 0.0f));
    grab(b, ball);
    // The player is again 3 away from the holder, as for the first pass, so only the waiting time
    // delays this one. The wait ends when the recorded time changes, and the two bounds below
    // allow no more than a few frames over the duration.
    ASSERT_TRUE(tickUntil([&] { return controller->lastPassTime() != first; }, 3.0));
    EXPECT_GT(controller->lastPassTime() - first, controller->noPassDuration);
    EXPECT_LT(controller->lastPassTime() - first, controller->noPassDuration + 0.05f);
    EXPECT_EQ(a, controller->receiver());
}

TEST_F(KeepAwayTest, CreaturesThatDieInPlayAreForgotten) {
    struct Case {
        const char* what;
        bool holderDies;
    };
    for (const Case& c : {Case{"the holder dies", true}, Case{"the chaser dies", false}}) {
        SCOPED_TRACE(c.what);
        Node* a = creature("a", V2f(2.0f, 0.0f));
        Node* b = creature("b", V2f(-6.0f, 0.0f));
        Node* d = creature("d", V2f(9.0f, 0.0f));
        Game::HoeschnController* controller = housing();
        Node* player = makePlayer(V2f(-1.0f, 0.0f));
        Node* ball = makeBall(V2f(1.0f, 0.0f));
        enter(controller, ball);
        if (c.holderDies) {
            grab(a, ball);
            ASSERT_EQ(a, controller->holder());
        } else {
            grab(player, ball);
            letGo(player);
            tick();
            // The ball lies at x = 1, so a is 1 away, b 7 and d 8: a is certain to be the one that
            // dies chasing.
            ASSERT_EQ(a, controller->chaser());
        }
        Node::destroy(a, false);
        tick();
        // The dead creature drops out and the others keep their order.
        EXPECT_EQ((std::vector<Node*>{b, d}), controller->group());
        EXPECT_EQ(nullptr, controller->holder());
        if (!c.holderDies) {
            EXPECT_NE(nullptr, controller->chaser());
        }
        // Play goes on with those left.
        grab(player, ball);
        letGo(player);
        tick();
        // Either survivor will do, since both have moved by now and the nearest is not fixed by
        // the starting places.
        EXPECT_TRUE(controller->chaser() == b || controller->chaser() == d);
        Node::destroyAll();
        Game::resetPlayers();
    }
}

TEST_F(KeepAwayTest, ADeadBallEndsTheGameUntilAnotherEnters) {
    Node* a = creature("a", V2f(2.0f, 0.0f));
    Game::HoeschnController* controller = housing();
    makePlayer(V2f(-1.0f, 0.0f));
    Node* ball = makeBall(V2f(2.0f, 0.3f));
    enter(controller, ball);
    grab(a, ball);
    // The ball dies in the grip of a, without an "onExit"; the controller has to notice by itself
    // within the next tick.
    Node::destroy(ball, false);
    tick();
    EXPECT_EQ(nullptr, controller->object());
    EXPECT_FALSE(controller->isActive());
    Node* next = makeBall(V2f(0.0f, 3.0f));
    enter(controller, next);
    tick();
    EXPECT_EQ(next, controller->object());
    // The group outlives the first ball: a takes up the new one although the housing was not set
    // up again.
    EXPECT_TRUE(chases(a, next));
}

TEST_F(KeepAwayTest, TheControllerRegistersItsEightValuesInOrderForDefAndComponent) {
    ComponentType* type = ComponentManager::findType(Symbol("HoeschnController"));
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ("", type->parentName.c_str());
    u32 mask = 0;
    // Collects the phases in which the type is registered as bits of one mask, so the comparison
    // below fails for an extra phase as well as for a lacking one.
    for (const auto& [phase, entry] : ComponentManager::phaseTable())
        if (entry.typeId == type->id) mask |= static_cast<u32>(phase);
    EXPECT_EQ(4u, mask);
    const std::vector<std::string> wanted = {"defenseRadius", "offenseRadius",  "passRadius",   "passImpulse",
                                             "upwardImpulseFactor", "weight", "peaceDuration", "noPassDuration"};
    for (const char* owner : {"HoeschnController::Def", "HoeschnController"}) {
        SCOPED_TRACE(owner);
        std::vector<PropertyBase*> registered;
        PropertyManager::instance().getClassProperties(registered, FixedSymbol(owner));
        std::vector<std::string> names;
        for (const PropertyBase* property : registered) {
            names.push_back(property->name.c_str());
            EXPECT_TRUE(property->serialisable) << property->name.c_str();
        }
        // Comparing whole lists checks number and order too: a value that is added, dropped or
        // moved in only one of the two owners fails here.
        EXPECT_EQ(wanted, names);
    }
    // What a level gives comes back when the definition is written.
    Game::HoeschnController::Def def;
    // Three values differ from their defaults and one, offenseRadius, is left alone, so the
    // written definition must carry the changes and still hold the untouched 10.
    def.defenseRadius = 7.0f;
    def.weight = V2f(2.0f, 3.0f);
    def.noPassDuration = 0.25f;
    Game::HoeschnController* controller = housing(def);
    // The caller owns the definition that createDef returns; the unique_ptr deletes it at the end
    // of the test.
    std::unique_ptr<Component::Def> written(controller->createDef());
    const auto* back = static_cast<const Game::HoeschnController::Def*>(written.get());
    EXPECT_EQ(7.0f, back->defenseRadius);
    EXPECT_EQ(V2f(2.0f, 3.0f), back->weight);
    EXPECT_EQ(0.25f, back->noPassDuration);
    EXPECT_EQ(10.0f, back->offenseRadius);
}

} // namespace
} // namespace KestraneTest
