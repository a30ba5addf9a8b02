// Buoyancy on a real world, at physics scale 1 and 2: the lift by depth,
// the bird's states that allow it, the splash and its damping ease, dive
// damping, several waters and the one water flap per dive. The water's own
// events reach the component as levels route them, through EventDemux.
#include <cmath>
#include <string>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Water.h"
#include "components/logic/EventRouting.h"
#include "core/actions/ActionManager.h"
#include "core/stateMachine/State.h"

using namespace TUL;
using TulvarGames::BirdStateMachine;
using TulvarGames::Buoyancy;
using TulvarGames::FishMovement;
using TulvarGames::Water;

namespace {

constexpr f32 stepSeconds = 1.0f / 180.0f;

// Runs each test at both physics scales with the same expected numbers, so the component has to
// give its results in game units whatever the scale. The tests call the water's onIntruderEntered
// and onIntruderLeft themselves instead of waiting for bodies to touch, which fixes the exact
// speed and state at entry.
class BuoyancyTest : public KestraneTest::CollisionWorldFixture, public testing::WithParamInterface<f32> {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        ActionManager::instance().clear();
        ActionManager::instance().init();
        Box2dManager::setPhysicsScale(GetParam());
        Box2dManager::setGravity(V2f(0.0f, -9.81f));
    }
    void TearDown() override {
        ActionManager::instance().clear();
        // The scale is static and outlives the test, so it goes back to 1 for whatever runs next
        // in the same process.
        Box2dManager::setPhysicsScale(1.0f);
        CollisionWorldFixture::TearDown();
    }

    // A water whose node spans 100 by 20 with its surface at `surface`.
    static Water* lake(const char* name, f32 surface = 0.0f) {
        Node* node = Node::create(name, Symbol());
        addPath(node, {V2f(-50.0f, surface - 20.0f), V2f(50.0f, surface - 20.0f), V2f(50.0f, surface),
                       V2f(-50.0f, surface)});
        return attach<Water>(node, Water::Def());
    }
    // Plain pointers for reading only; the swimmer owns none of them. The machine stays null
    // unless the kind is bird.
    struct Swimmer {
        Node* node = nullptr;
        Box2dBody* body = nullptr;
        Buoyancy* buoyancy = nullptr;
        BirdStateMachine* machine = nullptr;
    };
    enum class Kind { plain, bird, fish };
    // A unit box, as the player's bird (its dampings are its own in
    // water), with the water's events routed to the buoyancy.
    static Swimmer swimmer(Kind kind = Kind::plain, Buoyancy::Def def = Buoyancy::Def()) {
        Swimmer s;
        // The body starts 5 below the surface of a lake at 0, but that alone puts it in no water:
        // the buoyancy knows of a water only once the water reports the intruder.
        s.body = makeBody("swimmer", V2f(0.0f, -5.0f));
        s.node = s.body->getNode();
        s.node->addTags(Water::playerTag, false);
        // The saved dampings are what the body must return to when it leaves its last water. 0.3
        // and 0.4 differ from the dampings the tests set in water, so a restored value can be told
        // from a leftover one.
        s.body->setSavedLinearDamping(0.3f);
        s.body->setSavedAngularDamping(0.4f);
        for (const char* route : {"waterEntered", "waterLeft"}) {
            EventDemux::Def demux;
            demux.listenToEvents = {Symbol(route)};
            // The sixth letter tells the two routes apart: 'E' in "waterEntered", 'L' in
            // "waterLeft".
            demux.sendEvent = Symbol(route[5] == 'E' ? "onWaterEntered" : "onWaterLeft");
            attach<EventDemux>(s.node, demux);
        }
        if (kind == Kind::bird) s.machine = attach<BirdStateMachine>(s.node, BirdStateMachine::Def());
        if (kind == Kind::fish) attach<FishMovement>(s.node, FishMovement::Def());
        // Buoyancy is attached last, so that a bird's machine or a fish's movement is already on
        // the node when it starts.
        s.buoyancy = attach<Buoyancy>(s.node, def);
        return s;
    }
    // The upward acceleration (game units) one buoyancy step gives the
    // body held at rest with its centre there, gravity and damping aside.
    static f32 lift(const Swimmer& s, V2f at, f32 angle = 0.0f) {
        b2Body* b2 = s.body->b2body();
        b2->SetTransform(Box2dManager::toPhysics(at), angle);
        b2->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
        b2->SetAngularVelocity(0.0f);
        b2->SetGravityScale(0.0f);
        b2->SetLinearDamping(0.0f);
        b2->SetAngularDamping(0.0f);
        // A sleeping body would not be moved by the world step, and the lift would read as zero.
        b2->SetAwake(true);
        s.buoyancy->step();
        world().Step(stepSeconds, 8, 3);
        return s.body->velocity().y / stepSeconds;
    }
    // Advances the actions alone, in sixtieths of a second. The world is not stepped, so dampings
    // ease while positions and velocities stay put. The small margin in the loop's end keeps
    // rounding in the summed time from adding one update too many.
    static void frames(f32 seconds) {
        for (f32 t = 0.0f; t < seconds - 1e-4f; t += 1.0f / 60.0f) ActionManager::instance().update(1.0f / 60.0f, 1.0f / 60.0f);
    }
};

INSTANTIATE_TEST_SUITE_P(PhysicsScales, BuoyancyTest, testing::Values(1.0f, 2.0f));

TEST_P(BuoyancyTest, TheLiftGrowsFromTheSurfaceToTheFullDepth) {
    Water* water = lake("lake");
    Swimmer s = swimmer();
    EXPECT_FALSE(s.buoyancy->active()) << "out of water it sleeps";
    water->onIntruderEntered(s.node);
    ASSERT_TRUE(s.buoyancy->isInsideWater());
    EXPECT_TRUE(s.buoyancy->active());

    // The lift runs in a straight line from 10 at the surface to 50 at the maximum depth. Half
    // way, at 7.5 of 15, it is 10 + 40 * 0.5 = 30; from 15 down it stays at 50. The depth is a
    // distance without sign, so a centre 7.5 above the surface also gets 30. A maximum depth of 0
    // means full lift everywhere, even at the surface.
    struct Case {
        f32 centreY;
        f32 maxDepth;
        f32 lift;
        bool aboveMax;
    } cases[] = {{0.0f, 15.0f, 10.0f, true},  {-7.5f, 15.0f, 30.0f, true}, {-15.0f, 15.0f, 50.0f, false},
                 {-19.0f, 15.0f, 50.0f, false}, {7.5f, 15.0f, 30.0f, true},  {0.0f, 0.0f, 50.0f, false},
                 {-3.0f, 0.0f, 50.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "centre " << c.centreY << " max depth " << c.maxDepth);
        s.buoyancy->maxBuoyancyDepth = c.maxDepth;
        EXPECT_NEAR(lift(s, V2f(1.0f, c.centreY)), c.lift, 0.01f);
        EXPECT_NEAR(s.buoyancy->currentDepth(), std::fabs(c.centreY), 1e-4f);
        EXPECT_EQ(s.buoyancy->aboveMaxBuoyancyDepth(), c.aboveMax);
        // The percentage is a fraction of the water's own height of 20, not of the maximum
        // buoyancy depth: 7.5 deep gives 0.375, although the lift there is already half way up.
        EXPECT_NEAR(s.buoyancy->currentDepthPercent(), std::fabs(c.centreY) / 20.0f, 1e-5f);
        EXPECT_NEAR(s.body->angularVelocity(), 0.0f, 1e-5f) << "no turn unless asked";
    }
    water->onIntruderLeft(s.node);
    EXPECT_FALSE(s.buoyancy->active());
    // Leaving resets the reading as well; the last depth measured must not linger.
    EXPECT_EQ(s.buoyancy->currentDepthPercent(), 0.0f);
    EXPECT_NEAR(lift(s, V2f(1.0f, -5.0f)), 0.0f, 1e-4f) << "no water, no lift";
}

TEST_P(BuoyancyTest, TheBirdIsLiftedOnlyInItsUnderWaterStatesOutsideWaterDamage) {
    Water* water = lake("lake");
    Swimmer s = swimmer(Kind::bird);
    ASSERT_NE(s.machine, nullptr);
    water->onIntruderEntered(s.node);
    // "swim" lies within "underWater" in the bird's machine.
    struct Case {
        const char* state;
        f32 lift;
    } cases[] = {{"fly", 0.0f}, {"underWater", 30.0f}, {"swim", 30.0f}, {"bath", 30.0f},
                 {"waterDamage", 0.0f}, {"idleGround", 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        s.machine->switchToState(Symbol(c.state));
        ASSERT_EQ(s.machine->currentStateName(), Symbol(c.state));
        EXPECT_NEAR(lift(s, V2f(0.0f, -7.5f)), c.lift, 0.01f);
    }
}

TEST_P(BuoyancyTest, AFastAlignedDiveSplashesAndTheDampingEasesToTheDiveDamping) {
    // The splash is an upward change of speed. At 25 it just cancels the fall, at 5 the body is
    // too slow for one, and 40 and 50 both get 50, so it does not grow without end. The body
    // stands at angle 0: a rotateTo of a quarter turn is out of line and gives no splash, while a
    // half turn counts as aligned through its mirror.
    struct Case {
        f32 fallSpeed;
        f32 rotateTo;
        f32 splash;
    } cases[] = {{-25.0f, 0.0f, 25.0f}, {-5.0f, 0.0f, 0.0f}, {-50.0f, 0.0f, 50.0f}, {-25.0f, 1.5707964f, 0.0f},
                 {-40.0f, 3.1415927f, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "falling at " << c.fallSpeed << " towards " << c.rotateTo);
        // The cases reuse the names "lake" and "swimmer", so each starts with no nodes and no
        // running actions.
        Node::destroyAll();
        ActionManager::instance().clear();
        Water* water = lake("lake");
        Buoyancy::Def def;
        def.splashDamping = 4.0f;
        def.rotateTo = c.rotateTo;
        Swimmer s = swimmer(Kind::bird, def);
        // The fall speed has to be set before the water is entered, since the splash is worked out
        // from the speed at that moment.
        s.body->setVelocity(V2f(0.0f, c.fallSpeed));
        water->onIntruderEntered(s.node);
        EXPECT_NEAR(s.body->velocity().y, c.fallSpeed + c.splash, 1e-3f);
        EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 4.0f);
        EXPECT_TRUE(ActionManager::instance().getAction(s.buoyancy->dampingAction()) != nullptr);
        // The ease takes 0.8 seconds: after 0.4 the damping is at the middle, (4 + 1) / 2 = 2.5,
        // and the further 0.5 carries it past the end, where it must rest at exactly 1.
        frames(0.4f);
        EXPECT_NEAR(s.body->b2body()->GetLinearDamping(), 2.5f, 0.05f) << "half way from 4 to 1";
        frames(0.5f);
        EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 1.0f);
        EXPECT_FLOAT_EQ(s.body->b2body()->GetAngularDamping(), 0.4f) << "a negative y leaves it alone";
    }
}

TEST_P(BuoyancyTest, DiveDampingFollowsTheStateLeftAndTheSignsOfItsParts) {
    // Without machine or fish, entering runs the angular part at once.
    {
        Water* water = lake("lake");
        Buoyancy::Def def;
        def.diveDamping = V2f(2.0f, 5.0f);
        Swimmer s = swimmer(Kind::plain, def);
        water->onIntruderEntered(s.node);
        EXPECT_FLOAT_EQ(s.body->b2body()->GetAngularDamping(), 5.0f);
        // The linear part is reached by the ease from the splash damping. No frame has run yet, so
        // the ease is still at its start of 1 and not at the 2 it heads for.
        EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 1.0f) << "the splash damping, not the dive's";
    }
    // A fish takes it on "enterSwim", with the state it left.
    Node::destroyAll();
    Water* water = lake("lake");
    Buoyancy::Def def;
    def.diveDamping = V2f(2.0f, 5.0f);
    Swimmer fish = swimmer(Kind::fish, def);
    ASSERT_TRUE(fish.buoyancy->hasFishMovement());
    EXPECT_FALSE(fish.buoyancy->isInsideWater());
    State inAir("inAir", false, nullptr);
    State idle("idle", false, nullptr);
    // The event carries the state that was left as its data, and the buoyancy chooses by that
    // state's name.
    EventManager::instance().send(fish.node, "enterSwim", &idle);
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetAngularDamping(), 0.4f) << "out of water nothing happens";
    water->onIntruderEntered(fish.node);
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetAngularDamping(), 0.4f) << "a fish waits for its state";
    EventManager::instance().send(fish.node, "enterSwim", &inAir);
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetLinearDamping(), 1.0f) << "from the air the splash ease goes on";
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetAngularDamping(), 5.0f);
    EventManager::instance().send(fish.node, "enterSwim", &idle);
    // Coming from a state other than "inAir", the linear dive damping is set at once, without
    // waiting for the ease.
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetLinearDamping(), 2.0f);
    EventManager::instance().send(fish.node, "enterUnderWater", nullptr);
    // Zero serves as a marker: had the next event been heard, the angular damping would be 5
    // again.
    fish.body->setAngularDamping(0.0f);
    EventManager::instance().send(fish.node, "enterUnderWater", &idle);
    EXPECT_FLOAT_EQ(fish.body->b2body()->GetAngularDamping(), 0.0f) << "a fish does not hear the bird's event";
}

TEST_P(BuoyancyTest, ASecondWaterKeepsTheFirstAsReferenceUntilItIsLeft) {
    Water* first = lake("first", 0.0f);
    // The second water reaches from -10 to 10 and overlaps the first, which reaches from -20 to 0.
    // A body at -7.5 is in both, 7.5 below one surface and 17.5 below the other, so the depth
    // tells which water is measured against.
    Water* second = lake("second", 10.0f);
    Swimmer s = swimmer();
    s.body->setVelocity(V2f(0.0f, -40.0f));
    first->onIntruderEntered(s.node);
    const f32 afterSplash = s.body->velocity().y;
    EXPECT_NEAR(afterSplash, 10.0f, 1e-3f);
    second->onIntruderEntered(s.node);
    EXPECT_NEAR(s.body->velocity().y, afterSplash, 1e-4f) << "no second splash";
    ASSERT_EQ(s.buoyancy->waters().size(), 2u);
    // New waters go in at the front of the list, and the back, the one entered earliest, is the
    // reference.
    EXPECT_EQ(s.buoyancy->waters().back(), first);
    EXPECT_NEAR(lift(s, V2f(0.0f, -7.5f)), 30.0f, 0.01f);
    EXPECT_NEAR(s.buoyancy->currentDepth(), 7.5f, 1e-4f);
    EXPECT_NEAR(s.buoyancy->currentDepthPercent(), 7.5f / 20.0f, 1e-5f);

    first->onIntruderLeft(s.node);
    EXPECT_TRUE(s.buoyancy->active());
    EXPECT_NEAR(lift(s, V2f(0.0f, -7.5f)), 50.0f, 0.01f) << "17.5 below the second's surface";
    EXPECT_NEAR(s.buoyancy->currentDepth(), 17.5f, 1e-4f);

    // A water never entered changes nothing while another is known.
    Water* stranger = lake("stranger", 3.0f);
    stranger->onIntruderLeft(s.node);
    EXPECT_TRUE(s.buoyancy->isInsideWater());

    // Values that are neither the saved ones nor those of the water, so that the checks below
    // prove that leaving the last water writes both dampings.
    s.body->setLinearDamping(7.0f);
    s.body->setAngularDamping(8.0f);
    second->onIntruderLeft(s.node);
    EXPECT_FALSE(s.buoyancy->active());
    EXPECT_FALSE(s.buoyancy->isInsideWater());
    EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 0.3f);
    EXPECT_FLOAT_EQ(s.body->b2body()->GetAngularDamping(), 0.4f);
    EXPECT_EQ(ActionManager::instance().getAction(s.buoyancy->dampingAction()), nullptr) << "the ease is stopped";
    // Longer than the whole ease, so an ease still alive would have overwritten the restored 0.3
    // by now.
    frames(1.0f);
    EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 0.3f);

    // Leaving with no water known still restores.
    s.body->setLinearDamping(7.0f);
    // Sent straight to the node under the name the demux would give it, which bypasses the water
    // and reaches the buoyancy when its list is already empty.
    EventManager::instance().send(s.node, "onWaterLeft", first);
    EXPECT_FLOAT_EQ(s.body->b2body()->GetLinearDamping(), 0.3f);
}

TEST_P(BuoyancyTest, TheBirdHasOneWaterFlapPerDive) {
    Water* water = lake("lake");
    Swimmer s = swimmer(Kind::bird);
    s.machine->switchToState(Symbol("underWater"));
    EXPECT_TRUE(s.buoyancy->canFlap()) << "in the state itself";
    s.machine->switchToState(Symbol("swim"));
    EXPECT_FALSE(s.buoyancy->canFlap()) << "only in the state itself, not within it";
    s.machine->switchToState(Symbol("underWater"));
    water->onIntruderEntered(s.node);
    EXPECT_TRUE(s.buoyancy->canFlap());
    // Passing through "waterflap" is what spends the flap; coming back to "underWater" does not
    // renew it.
    s.machine->switchToState(Symbol("waterflap"));
    s.machine->switchToState(Symbol("underWater"));
    EXPECT_FALSE(s.buoyancy->canFlap()) << "the flap of this dive is spent";
    water->onIntruderLeft(s.node);
    // The machine is still in "underWater" here, so the refusal comes from the spent flap.
    // Entering a water renews it, not leaving one.
    EXPECT_FALSE(s.buoyancy->canFlap());
    water->onIntruderEntered(s.node);
    EXPECT_TRUE(s.buoyancy->canFlap()) << "a new dive, a new flap";

    // Without a bird's machine there is no flap to have.
    Swimmer plain = swimmer();
    water->onIntruderEntered(plain.node);
    EXPECT_FALSE(plain.buoyancy->canFlap());
}

TEST_P(BuoyancyTest, AlignmentTurnsTowardsTheNearerOfTheAngleAndItsMirror) {
    Water* water = lake("lake");
    // The mirror of an angle is pi minus it, a reflection left to right: 2.8 is far from the
    // body's angle 0, its mirror 0.342 is near, and the turn is positive. The last case lies a
    // full turn above -0.3 and must be wrapped, or the body would turn the long way round.
    struct Case {
        f32 rotateTo;
        f32 turn;  // the angle difference the torque follows
    } cases[] = {{0.5f, 0.5f}, {2.8f, 3.1415927f - 2.8f}, {-0.3f + 6.2831853f, -0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotateTo);
        Buoyancy::Def def;
        def.alignRotation = true;
        def.rotateTo = c.rotateTo;
        def.splashImpulse = 0.0f;
        // The water is kept and only the swimmer is replaced. The pending changes are processed so
        // that the old swimmer is gone before the next one takes its name.
        Node::destroy(Node::findNode(Symbol("swimmer")), false);
        Node::processPendingChanges();
        Swimmer s = swimmer(Kind::plain, def);
        water->onIntruderEntered(s.node);
        // Called for its steps, not its result: it holds the body at angle 0 without spin, so the
        // spin afterwards comes from one step of torque. A turn of 0.5 gives 0.5 * 100 / 180 =
        // 0.278 per unit of mass.
        lift(s, V2f(0.0f, -5.0f));
        const f32 mass = s.body->b2body()->GetMass();
        EXPECT_NEAR(s.body->angularVelocity(), c.turn * 100.0f * mass * stepSeconds, 1e-3f);
    }
}

TEST_P(BuoyancyTest, WithoutABodyItSaysSoOnceAndTracksItsWaters) {
    Water* water = lake("lake");
    Node* node = Node::create("ghost", Symbol());
    for (const char* route : {"waterEntered", "waterLeft"}) {
        EventDemux::Def demux;
        demux.listenToEvents = {Symbol(route)};
        demux.sendEvent = Symbol(route[5] == 'E' ? "onWaterEntered" : "onWaterLeft");
        attach<EventDemux>(node, demux);
    }
    testing::internal::CaptureStderr();
    Buoyancy* buoyancy = attach<Buoyancy>(node, Buoyancy::Def());
    buoyancy->setInitStage(2);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("ghost"), std::string::npos) << logged;
    // The second search starts one character after the first hit, so any further mention of the
    // node's name fails the test.
    EXPECT_EQ(logged.find("ghost", logged.find("ghost") + 1), std::string::npos) << "once: " << logged;
    water->onIntruderEntered(node);
    EXPECT_TRUE(buoyancy->isInsideWater());
    // A step in water without a body must do nothing, and the depth stays at 0.
    buoyancy->step();
    EXPECT_EQ(buoyancy->currentDepth(), 0.0f);
    water->onIntruderLeft(node);
    EXPECT_FALSE(buoyancy->isInsideWater());
}

TEST_P(BuoyancyTest, TheDefRoundTripsAndTheReadingsAreReadOnly) {
    Buoyancy::Def def;
    def.maxBuoyancyForce = 12.0f;
    def.massIndependentForce = false;
    def.maxBuoyancyDepth = 3.0f;
    def.minBuoyancyFactor = 0.4f;
    def.splashImpulse = 9.0f;
    def.splashDamping = 2.0f;
    def.diveDamping = V2f(0.5f, 0.25f);
    def.alignRotation = true;
    def.rotateTo = 1.25f;
    Swimmer s = swimmer(Kind::plain, def);
    // The caller owns the def that createDef returns, hence the delete at the end.
    auto* written = static_cast<Buoyancy::Def*>(s.buoyancy->createDef());
    EXPECT_FLOAT_EQ(written->maxBuoyancyForce, 12.0f);
    EXPECT_FALSE(written->massIndependentForce);
    EXPECT_FLOAT_EQ(written->maxBuoyancyDepth, 3.0f);
    EXPECT_FLOAT_EQ(written->minBuoyancyFactor, 0.4f);
    EXPECT_FLOAT_EQ(written->splashImpulse, 9.0f);
    EXPECT_FLOAT_EQ(written->splashDamping, 2.0f);
    EXPECT_FLOAT_EQ(written->diveDamping.y, 0.25f);
    EXPECT_TRUE(written->alignRotation);
    EXPECT_FLOAT_EQ(written->rotateTo, 1.25f);
    delete written;
}

} // namespace
