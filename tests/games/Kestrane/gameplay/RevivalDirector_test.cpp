// The revival on a real world and a controlled clock: the orbs tied to the
// bird, their rotation, ropes, colours and the lift step by step; the
// revival sequence and its end; orbs and a director that go while it runs;
// and a lethal hit played through to the revival.
#include "DispensedItemTestSupport.h"

#include "Kestrane/gameplay/DamageDirector.h"
#include "Kestrane/gameplay/RevivalDirector.h"
#include "Kestrane/gameplay/Stunnable.h"
#include "components/box2d/Box2dRopeJoint.h"
#include "components/logic/Trigger.h"
#include "components/rendering/RenderBase2D.h"
#include "core/EventManager.h"
#include "core/Node.h"

using namespace TUL;
namespace Game = TulvarGames;

namespace {

// The tests reach into this template by string: "GlowOrb" to create an orb, "pusherTrigger" for
// its trigger, and "triangle" and "glow" for the two parts whose colours are compared. Renaming
// one here makes the matching lookup miss. The rope joint is neither created nor configured by
// itself and the trigger starts inactive, so a joint or an active pusher seen in a test comes from
// the director.
const char* const kRevivalOrbTemplates = R"(<root>
	<node templateName="GlowOrb">
		<Path points="-0.2 -0.2,0.2 -0.2,0.2 0.2,-0.2 0.2" />
		<Box2dBody />
		<Box2dFixture name="environment" density="1" collisionCategory="creature" collisionMask="player" />
		<Box2dRopeJoint autoCreate="false" autoConfigure="false" />
		<Trigger name="pusherTrigger" active="false" />
		<CoinOrb />
		<node name="triangle"><RectRenderer /></node>
		<node name="glow"><RectRenderer /></node>
	</node>
</root>)";

// Each test builds a bird with bird(), hands orbs to its director through startRecover() and then
// advances the clock, by fixedStep() where single steps are compared and by the tick helpers where
// only the outcome counts. Expected values are computed again here from the elapsed time, not read
// back from the director.
class RevivalDirectorTest : public KestraneTest::DispensedItemFixture {
protected:
    // The base fixture is set up first, since the template is added to a TemplateManager that must
    // be ready by then. A failed assertion here keeps the test body from running, so no test goes
    // on without its template.
    void SetUp() override {
        DispensedItemFixture::SetUp();
        orbDocument.Parse(kRevivalOrbTemplates);
        ASSERT_FALSE(orbDocument.Error());
        TemplateManager::instance().load(orbDocument.RootElement()->FirstChildElement(), Symbol());
    }

    // The bird: a dynamic unit box (category "grabber", so that the orbs
    // pass it), tagged "player" and "alive", with a Health of 3 at full,
    // a DamageDirector, a Stunnable, a PlayableCharacter in slot 0 and the
    // director; with `dispenser`, a coin dispenser on "dispenseCoinOrbs".
    Node* bird(const Game::RevivalDirector::Def& def, bool dispenser = false) {
        Box2dBody* body = box("thePlayer", V2f(0.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
        Node* node = body->getNode();
        // Box2D's mask test needs each fixture's mask to include the other's category. The orb's
        // mask names only "player", so a bird in another category is passed through and contacts
        // do not disturb the measured speeds.
        node->getComponent<Box2dFixture>()->setCollisionCategoryBits(4);
        node->addTags(Game::Dispensible::playerTag | Game::Dispensible::aliveTag, false);
        std::vector<Component*> parts;
        // Adds a component and applies its definition at once; null stands for the component's own
        // default. Each one is also kept in `parts`, because the later init stages are run for all
        // of them together further down.
        auto add = [&](u32 typeId, const Component::Def* given) {
            Component* c = node->addComponent(static_cast<u16>(typeId), nullptr);
            c->readDef(given ? given : c->defaultDef(), true);
            parts.push_back(c);
            return c;
        };
        Game::Health::Def health;
        health.healthMax = 3.0f;
        health.health = 3.0f;
        add(Game::Health::s_componentType.id, &health);
        add(Game::Stunnable::s_componentType.id, nullptr);
        add(Game::DamageDirector::s_componentType.id, nullptr);
        auto* character = static_cast<Game::PlayableCharacter*>(add(Game::PlayableCharacter::s_componentType.id, nullptr));
        add(Game::RevivalDirector::s_componentType.id, &def);
        if (dispenser) {
            Game::CoinOrbDispenser::Def coins;
            coins.templateName = Symbol("LifeOrb");
            coins.event = Symbol("dispenseCoinOrbs");
            add(Game::CoinOrbDispenser::s_componentType.id, &coins);
        }
        node->refreshFullName(false);
        // The stage is the outer loop, so every added component has finished stage 2 before one of
        // them enters stage 3. With the loops swapped, a component could reach stage 4 while a
        // sibling it looks up is still at its first stage.
        for (u32 stage = 2; stage <= 4; ++stage)
            for (Component* c : parts) c->setInitStage(stage);
        Game::registerPlayer(character);
        Game::assignPlayer(0, 0);
        return node;
    }
    static Game::RevivalDirector* directorOf(Node* node) { return node->getComponent<Game::RevivalDirector>(); }
    // Orbs of "GlowOrb" at these positions.
    static std::vector<Node*> orbsAt(std::initializer_list<V2f> positions) {
        // The orbs are returned in the order of the positions, so orbs[i] is the node named "orb"
        // plus i and stands at the i-th position. They are moved through the body, which the ropes
        // and pushes act on.
        std::vector<Node*> orbs;
        int i = 0;
        for (V2f at : positions) {
            const std::string name = "orb" + std::to_string(i++);
            Node* orb = Node::createFromTemplate("GlowOrb", name.c_str(), Symbol());
            orb->getComponent<Box2dBody>()->teleport(at);
            orbs.push_back(orb);
        }
        return orbs;
    }
    // Phases that stay out of a test's way.
    static Game::RevivalDirector::Def quietDef() {
        // Every phase starts at 100 s or later, far beyond what the tests using it run, so a test
        // overrides just the phase it watches. In a timing pair x is the start and y the length,
        // both in seconds since startRecover(): (2, 4) runs from 2 to 6.
        Game::RevivalDirector::Def def;
        def.duration = 200.0f;
        def.rotationTiming = V2f(100.0f, 1.0f);
        def.liftTiming = V2f(100.0f, 1.0f);
        def.firstRopeShrinkTiming = V2f(100.0f, 1.0f);
        def.finalRopeShrinkTiming = V2f(150.0f, 1.0f);
        def.fadeToRedTiming = V2f(100.0f, 1.0f);
        def.sequenceStart = 100.0f;
        return def;
    }
    // Seconds since the last startRecover(). It only makes sense while a revival runs: the
    // director sets its start time back to 0 when the sequence is over, and the result would then
    // be the whole engine time.
    f32 elapsed(const Game::RevivalDirector* director) const { return engine.currentTime() - director->startTime(); }
    static Trigger* pusherOf(Node* orb) {
        return static_cast<Trigger*>(orb->findComponent(static_cast<u16>(Trigger::s_componentType.id), true,
                                                        Symbol("pusherTrigger"), false, false));
    }
    // Progress of t from a to b, held to 0..1 and then squared. The clamp has to come first, since
    // squaring would turn a negative progress into a positive one: for a = 2, b = 6, t = 4 gives
    // 0.25, while t = 1 gives 0 and not 0.0625. a and b must differ, as their distance is the
    // divisor.
    static f32 squared(f32 a, f32 b, f32 t) {
        const f32 u = (t - a) / (b - a);
        return u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u * u);
    }
    // Names of the events heard so far, oldest first, shared by all listeners of a test. One list
    // for all of them is what lets a test compare the order of events sent to different targets.
    std::vector<std::string> order;
    // Appends `name` to `order` each time the event arrives. The lambda holds its own string, so
    // it does not depend on the pointer passed in. The tests pass null for `on` to hear
    // "playerRevived", which is not listened for on the bird.
    void hear(Node* on, const char* name) {
        const std::string label = name;
        onEvent(on, name, [this, label](void*) { order.push_back(label); });
    }
    // std::count compares std::string with the C string by content, so the pointer given here need
    // not be the one given to hear().
    int heardCount(const char* name) const { return static_cast<int>(std::count(order.begin(), order.end(), name)); }

    // A member and not a local of SetUp(), so the parsed elements given to the TemplateManager
    // stay alive for the whole test.
    TiXmlDocument orbDocument;
};

TEST_F(RevivalDirectorTest, TheOrbsCircleTheBirdOnASquaredRampAndThePushersSwitchOnWithTheFirstSpeed) {
    Game::RevivalDirector::Def def = quietDef();
    def.rotationTiming = V2f(2.0f, 4.0f);
    def.maxRotationSpeed = 8.0f;
    Node* node = bird(def);
    Game::RevivalDirector* director = directorOf(node);
    // The third orb sits exactly on the bird. Its offset has no length and so no direction to push
    // along, which is the edge case checked below.
    std::vector<Node*> orbs = orbsAt({V2f(2.0f, 0.0f), V2f(0.0f, -2.0f), V2f(0.0f, 0.0f)});
    director->startRecover(orbs);
    // No step has run yet, so all of this is the work of startRecover() itself: the orb is drawn
    // in front, floats without gravity and hangs on a rope whose body A is the bird.
    for (Node* orb : orbs) {
        EXPECT_EQ(Layer::front, orb->layer());
        EXPECT_FLOAT_EQ(0.0f, orb->getComponent<Box2dBody>()->b2body()->GetGravityScale());
        auto* rope = orb->getComponent<Box2dRopeJoint>();
        ASSERT_NE(nullptr, rope->ropeJoint());
        EXPECT_EQ(node->getComponent<Box2dBody>(), rope->bodyAComponent());
        EXPECT_FLOAT_EQ(3.0f, rope->maxLength());
    }
    bool switchedOn = false;
    while (elapsed(director) < 7.0f) {
        fixedStep();
        const f32 e = elapsed(director);
        // The ramp runs from 2 s to 6 s. At 4 s half of it has passed, so the speed is 8 * 0.25 =
        // 2; from 6 s on it stays at 8.
        const f32 expected = e < 2.0f ? 0.0f : 8.0f * squared(2.0f, 6.0f, e);
        ASSERT_NEAR(expected, director->rotationSpeed(), 2e-3f) << e;
        // The switch is read from the director's own speed and not from the clock, so the pushers
        // are required to go on in the very step in which the speed first leaves zero.
        if (!switchedOn && director->rotationSpeed() > 0.0f) {
            switchedOn = true;
            // The first push: counter-clockwise around the bird, and none
            // for the orb on it.
            for (Node* orb : {orbs[0], orbs[1]}) {
                // d.x * v.y - d.y * v.x is the 2D cross product of offset and velocity, positive
                // for a counter-clockwise turn. For the orb at (2, 0) it asks for an upward
                // velocity, for the one at (0, -2) for a velocity to the right.
                const V2f d = orb->getComponent<Box2dBody>()->position() - node->getComponent<Box2dBody>()->position();
                const V2f v = orb->getComponent<Box2dBody>()->velocity();
                EXPECT_GT(d.x * v.y - d.y * v.x, 0.0f);
            }
            // Compared exactly: normalising the zero offset would give NaN, which equals nothing
            // and fails here.
            EXPECT_EQ(V2f(0.0f, 0.0f), orbs[2]->getComponent<Box2dBody>()->velocity());
        }
        for (Node* orb : orbs) ASSERT_EQ(switchedOn, pusherOf(orb)->isActive()) << e;
    }
}

TEST_F(RevivalDirectorTest, TheRopesGrowThenShrinkAndThePushersStopBelowThree) {
    Game::RevivalDirector::Def def = quietDef();
    // A rotation ramp of no length: the pushers have to be on from 0.5 s, with no division by the
    // zero length showing up in the result.
    def.rotationTiming = V2f(0.5f, 0.0f);
    def.firstRopeShrinkTiming = V2f(1.0f, 2.0f);
    def.finalRopeShrinkTiming = V2f(5.0f, 2.0f);
    def.ropeLengthStart = 3.0f;
    def.ropeLengthMiddle = 7.0f;
    Node* node = bird(def);
    Game::RevivalDirector* director = directorOf(node);
    std::vector<Node*> orbs = orbsAt({V2f(2.0f, 0.0f), V2f(-2.0f, 0.0f)});
    director->startRecover(orbs);
    // Length expected in the previous step. It is carried over wherever no phase sets a new one:
    // at 3 before the first phase, and at the end when the computed length reaches zero.
    f32 last = 3.0f;
    bool belowThree = false;
    while (elapsed(director) < 7.5f) {
        fixedStep();
        const f32 e = elapsed(director);
        f32 expected = last;
        // Grows from 3 to 7 between 1 s and 3 s and then holds, since squared() stays at 1. At 2 s
        // the length is 3 + 4 * 0.25 = 4.
        if (e >= 1.0f && e < 5.0f) expected = 3.0f + 4.0f * squared(1.0f, 3.0f, e);
        if (e >= 5.0f) {
            // Shrinks from 7 towards 0 between 5 s and 7 s; at 6 s it is 7 * 0.75 = 5.25. A length
            // of zero is not applied, so the rope keeps the last positive one.
            const f32 length = 7.0f * (1.0f - squared(5.0f, 7.0f, e));
            if (length > 0.0f) expected = length;
        }
        // Stays set once reached. The starting length of exactly 3 does not count as below, so the
        // pushers may run during the first phase; in the last one they stop at about 6.5 s, where
        // 7 * (1 - u * u) falls under 3.
        if (expected < 3.0f) belowThree = true;
        last = expected;
        for (Node* orb : orbs) {
            ASSERT_NEAR(expected, orb->getComponent<Box2dRopeJoint>()->maxLength(), 2e-3f) << e;
            ASSERT_EQ(e >= 0.5f && !belowThree, pusherOf(orb)->isActive()) << e;
        }
    }
    // Shows that the rope really shrank to almost nothing before it stopped. With steps of 1/180
    // s, the last one before the end leaves about 7 * 2 / 360, or 0.04.
    EXPECT_LT(last, 0.05f);
}

TEST_F(RevivalDirectorTest, TheLiftPushesOnlyWhileTheBirdIsSlowAndIsFullAfterAThirdOfItsPhase) {
    Game::RevivalDirector::Def def = quietDef();
    def.liftTiming = V2f(1.0f, 3.0f);
    def.liftForce = 10.0f;
    def.maxLiftSpeed = 5.0f;
    Node* node = bird(def);
    Box2dBody* body = node->getComponent<Box2dBody>();
    Game::RevivalDirector* director = directorOf(node);
    // No orbs at all: the lift acts on the bird alone and has to work with an empty list.
    director->startRecover({});
    // The rise of one step from rest, with the bird moving sideways at vx.
    auto rise = [&](f32 vx) {
        // The velocity is set anew before each step, so a result is the gain of that one step and
        // calls do not add up. This lambda and runTo() capture by reference and therefore follow
        // `body` and `director` when the second bird replaces the first.
        body->setVelocity(V2f(vx, 0.0f));
        fixedStep();
        return body->velocity().y;
    };
    auto runTo = [&](f32 e) {
        while (elapsed(director) < e) fixedStep();
    };
    runTo(0.5f);
    // Before the lift begins the bird neither rises nor sinks, so gravity has no share in the
    // values measured below.
    EXPECT_FLOAT_EQ(0.0f, rise(0.0f));
    // The phase runs from 1 s to 4 s and its first third ends at 2 s, so the force is at its full
    // value here.
    runTo(2.5f);
    const f32 full = rise(0.0f);
    ASSERT_GT(full, 0.0f);
    // Sideways speed counts towards the limit too: 6 is above maxLiftSpeed, so the step adds
    // nothing upwards. The next check shows that the push returns unchanged as soon as the bird is
    // slow again.
    EXPECT_FLOAT_EQ(0.0f, rise(6.0f));
    EXPECT_NEAR(full, rise(0.0f), full * 1e-3f);
    // Halfway through the first third: sin(k * pi / 2) of the linear ramp.
    Node::destroyAll();
    // The registered character went with the destroyed nodes. The registration is cleared before
    // bird() registers a new one and assigns slot 0 again.
    Game::clearRegisteredPlayers();
    node = bird(def);
    body = node->getComponent<Box2dBody>();
    director = directorOf(node);
    director->startRecover({});
    runTo(1.5f);
    body->setVelocity(V2f(0.0f, 0.0f));
    fixedStep();
    // The first third lasts exactly one second, so the seconds since its start are already the
    // fraction k. Near k = 0.5 the gain is about sin(pi / 4), or 0.71 of the full one.
    const f32 k = elapsed(director) - 1.0f;
    EXPECT_NEAR(full * std::sin(k * 1.5707964f), body->velocity().y, full * 2e-2f);
    // Past the end of the phase at 4 s, so a resting bird gets no push any more.
    runTo(4.1f);
    EXPECT_FLOAT_EQ(0.0f, rise(0.0f));
}

TEST_F(RevivalDirectorTest, AFadeOfNoLengthTurnsTheOrbsRedAtOnce) {
    Game::RevivalDirector::Def def = quietDef();
    // With a length of zero the fade has no steps in between: the first step at or after 1 s must
    // show the final colours.
    def.fadeToRedTiming = V2f(1.0f, 0.0f);
    Node* node = bird(def);
    Game::RevivalDirector* director = directorOf(node);
    std::vector<Node*> orbs = orbsAt({V2f(2.0f, 0.0f)});
    // Reads the colour of a named part of the orb. The part holds a RectRenderer, which is found
    // here through its base type RenderBase2D.
    auto colourOf = [&](const char* child) {
        Node* part = orbs[0]->findChild(Symbol(child), false);
        return static_cast<RenderBase2D*>(
                   part->findComponent(static_cast<u16>(RenderBase2D::s_componentType.id), true, Symbol(), false, false))
            ->blendColor();
    };
    const color4f before = colourOf("glow");
    director->startRecover(orbs);
    while (elapsed(director) < 0.9f) fixedStep();
    EXPECT_EQ(before, colourOf("glow"));
    while (elapsed(director) < 1.0f) fixedStep();
    const color4f glow = colourOf("glow"), triangle = colourOf("triangle");
    // The two parts have different targets: the glow ends mostly transparent, with an alpha of
    // 0.1882, and the triangle opaque.
    const color4f expectGlow(1.0f, 0.098f, 0.3098f, 0.1882f), expectTriangle(0.9608f, 0.3216f, 0.4471f, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(expectGlow[i], glow[i], 1e-4f) << i;
        EXPECT_NEAR(expectTriangle[i], triangle[i], 1e-4f) << i;
    }
}

TEST_F(RevivalDirectorTest, TheRevivalSequenceFlashesReturnsTheBirdAndRestoresTheGame) {
    Game::RevivalDirector::Def def;
    def.sequenceStart = 3.0f;
    Node* node = bird(def);
    Node* flash = Node::create("finalFadeOutScreen", Symbol());
    flash->refreshFullName(false);
    Box2dBody* body = node->getComponent<Box2dBody>();
    auto* health = node->getComponent<Game::Health>();
    auto* damage = node->getComponent<Game::DamageDirector>();
    Game::RevivalDirector* director = directorOf(node);
    // The death sequence records where the bird fell; it is taken away
    // from there before the revival.
    body->teleport(V2f(4.0f, -3.0f));
    tick();
    health->kill();
    ASSERT_FALSE(health->alive());
    // A death position of (0, 0) means none has been recorded yet. The bird therefore has to die
    // away from the origin, or this wait could not end.
    ASSERT_TRUE(tickUntil([&] { return damage->deathPosition() != V2f(0.0f, 0.0f); }, 5.0));
    const V2f deathPosition = damage->deathPosition();
    EXPECT_NEAR(4.0f, deathPosition.x, 0.1f);
    EXPECT_NEAR(-3.0f, deathPosition.y, 0.1f);
    body->setVelocity(V2f(0.0f, 0.0f));
    // Moved well away from where it died, so that the return to the death position can be told
    // apart from never having moved.
    body->teleport(V2f(10.0f, 10.0f));
    // A place the bird cannot be, so that the comparison below fails if "recover" is never sent.
    V2f returnedTo(1e6f, 1e6f);
    // Taken inside the handler: the bird has to be back at its death position by the time
    // "recover" is sent, not some steps later.
    onEvent(node, "recover", [&](void*) { returnedTo = body->position(); });
    // Switched off here so that the value true expected after the revival can only have been set
    // by the revival.
    SavegameManager::instance().saveEnabled = false;
    for (const char* name : {"recover", "revive", "refreshHealthbar"}) hear(node, name);
    hear(nullptr, "playerRevived");
    std::vector<Node*> orbs = orbsAt({V2f(12.0f, 10.0f), V2f(8.0f, 10.0f)});
    // Handles and not pointers, because the orbs are destroyed by the sequence. Node::get()
    // answers null for a node that is gone, while a kept pointer would dangle.
    std::vector<PoolHandle> orbHandles;
    for (Node* orb : orbs) orbHandles.push_back(orb->handle());
    director->startRecover(orbs);

    while (director->revivalSequence().isNull()) fixedStep();
    EXPECT_GE(elapsed(director), 3.0f);
    // The sequence has to start in the first fixed step at or after 3 s. One and a half steps of
    // 1/180 s leave room for that step and for rounding.
    EXPECT_LT(elapsed(director), 3.0f + 1.5f / 180.0f);
    const f64 started = engine.currentTime();
    ASSERT_TRUE(tickUntil([&] { return heardCount("playerRevived") == 1; }, 3.0));
    const f64 revivedAfter = engine.currentTime() - started;
    EXPECT_NEAR(1.72, revivedAfter, 0.05);
    EXPECT_EQ((std::vector<std::string>{"recover", "revive", "refreshHealthbar", "playerRevived"}), order);
    for (PoolHandle handle : orbHandles) EXPECT_EQ(nullptr, Node::get(handle));
    EXPECT_TRUE(director->orbs().empty());
    EXPECT_NEAR(deathPosition.x, returnedTo.x, 1e-3f);
    EXPECT_NEAR(deathPosition.y, returnedTo.y, 1e-3f);
    EXPECT_TRUE(health->alive());
    EXPECT_FLOAT_EQ(3.0f, health->health);
    EXPECT_TRUE(SavegameManager::instance().saveEnabled);
    EXPECT_TRUE(damage->deathSequence().isNull());
    // Invincibility is looked at one tick after the revival and has to end about 2 s after it.
    tick();
    EXPECT_TRUE(health->invincible());
    ASSERT_TRUE(tickUntil([&] { return !health->invincible(); }, 3.0));
    EXPECT_NEAR(2.0, engine.currentTime() - started - revivedAfter, 0.05);

    // A start time of 0 marks the director as idle again. The sequence runs on for about 2.3 s
    // after "playerRevived", from 1.72 s to 4.02 s, so the bird is alive well before the director
    // is finished.
    ASSERT_TRUE(tickUntil([&] { return director->startTime() == 0.0f; }, 4.0));
    EXPECT_NEAR(4.02, engine.currentTime() - started, 0.06);
    EXPECT_TRUE(director->revivalSequence().isNull());
    // The last recorded request has to be back at 1, whatever was asked for during the sequence.
    ASSERT_FALSE(scaleRequests.empty());
    EXPECT_NEAR(1.0f, scaleRequests.back(), 1e-3f);
    EXPECT_EQ(1, heardCount("revive"));
}

TEST_F(RevivalDirectorTest, ASequenceStartBeyondTheDurationNeverRevives) {
    Game::RevivalDirector::Def def;
    def.duration = 3.0f;
    // The sequence would start at 5 s, but the animation is over after 3 s. The 8 s below pass
    // both times.
    def.sequenceStart = 5.0f;
    Node* node = bird(def);
    hear(node, "revive");
    Game::RevivalDirector* director = directorOf(node);
    director->startRecover(orbsAt({V2f(2.0f, 0.0f)}));
    tickFor(8.0);
    EXPECT_TRUE(director->revivalSequence().isNull());
    EXPECT_EQ(0, heardCount("revive"));
    // The start time is not set back to 0 here, as that happens at the end of the revival
    // sequence, which never ran.
    EXPECT_GT(director->startTime(), 0.0f);
}

TEST_F(RevivalDirectorTest, AnOrbThatGoesDuringTheAnimationIsDroppedAndNotDestroyedAgain) {
    Game::RevivalDirector::Def def;
    def.sequenceStart = 2.0f;
    // The phases are drawn forward so that the rope and the fade, both running from 0.5 s to 1.5
    // s, are at work on the orbs when one is destroyed at 1 s.
    def.rotationTiming = V2f(0.2f, 0.5f);
    def.firstRopeShrinkTiming = V2f(0.5f, 1.0f);
    def.fadeToRedTiming = V2f(0.5f, 1.0f);
    Node* node = bird(def);
    hear(nullptr, "playerRevived");
    Game::RevivalDirector* director = directorOf(node);
    std::vector<Node*> orbs = orbsAt({V2f(2.0f, 0.0f), V2f(-2.0f, 0.0f), V2f(0.0f, 2.0f)});
    const PoolHandle kept = orbs[2]->handle();
    director->startRecover(orbs);
    tickFor(1.0);
    Node::destroy(orbs[1], false);
    // A new node may take the freed record: it is no orb of the director.
    Node* stranger = Node::create("stranger", Symbol());
    const PoolHandle strangerHandle = stranger->handle();
    // Further steps in which the director goes through its orbs with one of them gone; only after
    // them is the entry expected to have been dropped.
    tickFor(0.5);
    EXPECT_EQ(2u, director->orbs().size());
    ASSERT_TRUE(tickUntil([&] { return heardCount("playerRevived") == 1; }, 4.0));
    // The orb that stayed is destroyed with the revival while the stranger survives, so the
    // director goes by handles and not by the place of a node in the pool.
    EXPECT_EQ(nullptr, Node::get(kept));
    EXPECT_NE(nullptr, Node::get(strangerHandle));
}

TEST_F(RevivalDirectorTest, ADirectorReleasedWhileItsSequenceRunsIsNotCalledAgain) {
    Game::RevivalDirector::Def def;
    def.sequenceStart = 0.5f;
    Node* node = bird(def);
    hear(node, "revive");
    hear(nullptr, "playerRevived");
    Game::RevivalDirector* director = directorOf(node);
    director->startRecover(orbsAt({V2f(2.0f, 0.0f)}));
    ASSERT_TRUE(tickUntil([&] { return !director->revivalSequence().isNull(); }, 2.0));
    // Copied now, since the director that holds it is removed below.
    const PoolHandle sequence = director->revivalSequence();
    // Well inside the sequence but before the bird is revived, which comes about 1.7 s after the
    // start. The 5 s after the removal would cover the whole rest of it.
    tickFor(0.3);
    node->removeComponent(director, true);
    tickFor(5.0);
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(sequence));
    EXPECT_EQ(0, heardCount("revive"));
    EXPECT_EQ(0, heardCount("playerRevived"));
}

TEST_F(RevivalDirectorTest, ASecondStartAppendsOrbsAndRestartsTheClock) {
    Node* node = bird(quietDef());
    Game::RevivalDirector* director = directorOf(node);
    director->startRecover(orbsAt({V2f(2.0f, 0.0f)}));
    const f32 first = director->startTime();
    tickFor(1.0);
    Node* more = Node::createFromTemplate("GlowOrb", "more", Symbol());
    director->startRecover({more});
    EXPECT_EQ(2u, director->orbs().size());
    // The first orb keeps its place and the new one follows it, although the clock starts again
    // for both.
    EXPECT_EQ(more->handle(), director->orbs()[1].node);
    EXPECT_NEAR(first + 1.0f, director->startTime(), 1e-3f);
}

TEST_F(RevivalDirectorTest, ALethalHitWithALifeLeftEndsInTheRevivalWhereTheBirdFell) {
    Game::progress.lives = 1;
    Game::progress.coins = 12;
    // Default timings, and a dispenser on the bird: startRecover() is never called by this test,
    // so the orbs have to reach the director through the death sequence. They are made from
    // "LifeOrb", not from this file's "GlowOrb".
    Node* node = bird(Game::RevivalDirector::Def(), true);
    Box2dBody* body = node->getComponent<Box2dBody>();
    auto* health = node->getComponent<Game::Health>();
    Game::RevivalDirector* director = directorOf(node);
    body->teleport(V2f(3.0f, 4.0f));
    tick();
    hear(node, "dispenseCoinOrbs");
    hear(nullptr, "playerRevived");
    Game::Damage hit;
    // More than the full health of 3, so this single hit kills.
    hit.amount = 10.0f;
    hit.type = Game::Damage::Scratch;
    EventManager::instance().send(node, "damage", &hit);
    // Checked without a tick in between: the damage is dealt while the event is being sent.
    ASSERT_FALSE(health->alive());
    ASSERT_TRUE(tickUntil([&] { return heardCount("dispenseCoinOrbs") == 1; }, 10.0));
    ASSERT_EQ(80u, director->orbs().size());
    // The 80 orbs are not paid for with the player's coins.
    EXPECT_EQ(12, Game::progress.coins);
    const f32 fallenY = body->position().y;
    // Waiting for a rotation speed of 1 makes sure the animation is under way before the height is
    // compared.
    ASSERT_TRUE(tickUntil([&] { return director->rotationSpeed() >= 1.0f; }, 10.0));
    // The lift has raised the bird from where the orbs caught it.
    EXPECT_GT(body->position().y, fallenY);
    const V2f deathPosition = node->getComponent<Game::DamageDirector>()->deathPosition();
    // Where the bird is when it is revived: put back where it fell (it then
    // falls freely again until the sequence ends).
    V2f revivedAt(0.0f, 0.0f);
    onEvent(node, "revive", [&](void*) { revivedAt = body->position(); });
    ASSERT_TRUE(tickUntil([&] { return heardCount("playerRevived") == 1; }, 15.0));
    EXPECT_TRUE(director->orbs().empty());
    EXPECT_TRUE(health->alive());
    EXPECT_FLOAT_EQ(health->healthMax, health->health);
    EXPECT_NEAR(deathPosition.x, revivedAt.x, 1e-3f);
    EXPECT_NEAR(deathPosition.y, revivedAt.y, 1e-3f);
    // No CoinOrb component is left anywhere, so all 80 orbs were destroyed and not merely dropped
    // from the director's list.
    EXPECT_EQ(0u, ComponentManager::getAllComponents(Game::CoinOrb::s_componentType.id).size());
}

} // namespace
