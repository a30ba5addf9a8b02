/*
 * Checks how contacts on a real Box2D world reach game code, from the pure collision rule through
 * begin, end and solve events to what components forget when Box2D destroys their bodies. The
 * event tests mostly follow one path: overlapping boxes are made, event flags are switched on,
 * listen() connects by key, and a world step fills the shared list of heard events in the order
 * they were sent. Which body Box2D takes as side A is not fixed by the tests, so those that depend
 * on the order read it from the live contact.
 */
#include <memory>
#include <cmath>
#include "components/box2d/Box2dListener.h"
#include "components/box2d/ContactInfo.h"
#include "components/box2d/PhysicsTestSupport.h"

using namespace TUL;
using KestraneTest::PhysicsFixture;

namespace {

TEST(CollisionRuleTest, GroupsExclusionsAndMasksDecideInTurn) {
    struct Case {
        const char* what;
        CollisionFilter a;
        CollisionFilter b;
        bool collide;
    };
    const CollisionFilter all{};
    // Category 1 with both masks full passes the exclusion and mask checks, so in these rows only
    // the group can change the answer.
    auto group = [](i16 g) { return CollisionFilter{1, 0xFFFF, 0xFFFF, g}; };
    // The fields are category, mask, not-excluded word and group. An equal group other than 0
    // refuses the pair whatever its sign, while differing groups fall through to the words.
    // Excluding category 2 means clearing its bit, 0xFFFF becoming 0xFFFD. Category 3 against
    // 0xFFFE is refused although bit 2 is still admitted, so one excluded bit is enough. Last,
    // each mask must admit the other side's category: mask 4 against category 2 shares no bit and
    // refuses.
    const Case cases[] = {
        {"same positive group", group(5), group(5), false},
        {"same negative group", group(-3), group(-3), false},
        {"no group against a group", group(0), group(5), true},
        {"different groups", group(5), group(6), true},
        {"group decided by the categories", group(5), CollisionFilter{1, 0, 0xFFFF, 6}, false},
        {"A's category excluded by B", CollisionFilter{2, 0xFFFF, 0xFFFF, 0}, CollisionFilter{1, 0xFFFF, 0xFFFD, 0},
         false},
        {"B's category excluded by A", CollisionFilter{1, 0xFFFF, 0xFFFD, 0}, CollisionFilter{2, 0xFFFF, 0xFFFF, 0},
         false},
        {"a category partly excluded", CollisionFilter{3, 0xFFFF, 0xFFFF, 0}, CollisionFilter{1, 0xFFFF, 0xFFFE, 0},
         false},
        {"masks admit each other", CollisionFilter{1, 2, 0xFFFF, 0}, CollisionFilter{2, 1, 0xFFFF, 0}, true},
        {"B's mask admits nothing", CollisionFilter{1, 2, 0xFFFF, 0}, CollisionFilter{2, 0, 0xFFFF, 0}, false},
        {"A's mask misses B", CollisionFilter{1, 4, 0xFFFF, 0}, CollisionFilter{2, 1, 0xFFFF, 0}, false},
        {"defaults", all, all, true},
    };
    for (const Case& c : cases) EXPECT_EQ(collisionRule(c.a, c.b), c.collide) << c.what;
}

// Records every contact event it hears.
struct Heard {
    std::string event;
    Box2dFixture* ownFixture;
    Box2dBody* otherBody;
    Box2dFixture* otherFixture;
    // Values are copied out inside the callback, because the contact's manifold and impulse belong
    // to Box2D and don't keep their state after it.
    bool hasImpulse;
    // Holds -1 when the event brought no impulse, which can't be mistaken for a real count.
    i32 impulseCount;
    // Only when this is above zero do the two points below mean anything.
    i32 manifoldPoints;
    b2Vec2 normal;
    V2f point;
    // The first world manifold point in Box2D units, kept beside the converted one so that a test
    // can compare the two scales.
    b2Vec2 rawPoint;
};

class Box2dListenerTest : public PhysicsFixture {
protected:
    // Filled during the world step in the order of sending, so an index tells which side was told
    // first. Tests clear it between steps to start again from index 0.
    std::vector<Heard> heard;
    // The listeners disable the contact when they hear this fixture's send.
    Box2dFixture* disabling = nullptr;

    // A listener gets one pointer only, so this bundles the test with the name under which the
    // event is recorded.
    struct Subscription {
        Box2dListenerTest* test;
        std::string name;
    };
    // The event system is handed raw pointers to these. Holding each one by unique_ptr keeps its
    // address fixed when the vector grows with a later listen().
    std::vector<std::unique_ptr<Subscription>> subscriptions;

    void listen(Symbol key, const char* name) {
        subscriptions.push_back(std::make_unique<Subscription>(Subscription{this, name}));
        // The callback captures nothing; all it needs comes back through the listener pointer.
        EventManager::instance().getEvent(key)->connect(subscriptions.back().get(), [](void* l, void* payload) {
            auto* s = static_cast<Subscription*>(l);
            const auto* info = static_cast<const ContactInfo*>(payload);
            b2WorldManifold manifold;
            info->contact->GetWorldManifold(&manifold);
            const i32 points = info->contact->GetManifold()->pointCount;
            s->test->heard.push_back(Heard{s->name, info->ownFixture, info->otherBody, info->otherFixture,
                                           info->impulse != nullptr, info->impulse ? info->impulse->count : -1,
                                           points, Box2dManager::contactNormal(*info),
                                           points > 0 ? Box2dManager::contactPoint(*info, 0) : V2f(0.0f),
                                           manifold.points[0]});
            // This runs after the record is stored, so the send that disables the contact is
            // itself still heard. Box2D enables a contact again at its next update, so the effect
            // lasts for the current step.
            if (s->test->disabling && info->ownFixture == s->test->disabling) info->contact->SetEnabled(false);
        });
    }
    void TearDown() override {
        // Clearing comes before the base teardown, so events raised while the world is taken down
        // find no listener of this test.
        EventManager::instance().clear();
        PhysicsFixture::TearDown();
    }

    // Two overlapping boxes side by side without gravity: they touch from
    // the first step.
    void makePair(Box2dBody*& a, Box2dBody*& b) {
        // Without gravity nothing but the overlap moves the boxes, and the contact normal stays
        // along x.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        a = makeBody("a", V2f(0.0f, 0.0f));
        // The boxes have a half size of 0.5, so centres 0.9 apart overlap by 0.1.
        b = makeBody("b", V2f(0.9f, 0.0f));
    }
};

TEST_F(Box2dListenerTest, BeginAndEndContactReachFixtureAThenFixtureB) {
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    Box2dFixture* fa = fixtureOf(a);
    Box2dFixture* fb = fixtureOf(b);
    // Both sides must opt in, since each fixture sends under its own key. The flags go on before
    // the keys are read for listening.
    for (Box2dFixture* f : {fa, fb}) {
        f->setUseBeginContactEvent(true);
        f->setUseEndContactEvent(true);
    }
    listen(fa->beginContactEventKey(), "beginA");
    listen(fb->beginContactEventKey(), "beginB");
    listen(fa->endContactEventKey(), "endA");
    listen(fb->endContactEventKey(), "endB");

    // Box2D creates the new contact and updates it within the same step, so one step is enough for
    // both begin events.
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_EQ(heard.size(), 2u);
    // Box2D orders the pair; the first send belongs to its fixture A.
    b2Contact* contact = world().GetContactList();
    ASSERT_NE(contact, nullptr);
    // The user data of a Box2D fixture holds its component. Reading side A from the contact spares
    // the test from assuming that body a was taken first.
    Box2dFixture* first = reinterpret_cast<Box2dFixture*>(contact->GetFixtureA()->GetUserData().pointer);
    Box2dFixture* second = first == fa ? fb : fa;
    EXPECT_EQ(heard[0].ownFixture, first);
    EXPECT_EQ(heard[0].otherFixture, second);
    EXPECT_EQ(heard[0].otherBody, second->body());
    EXPECT_EQ(heard[1].ownFixture, second);
    EXPECT_EQ(heard[1].otherFixture, first);
    EXPECT_EQ(heard[1].otherBody, first->body());
    EXPECT_FALSE(heard[0].hasImpulse);
    EXPECT_FALSE(heard[1].hasImpulse);
    // Exact equality holds because the second side gets the same normal with its sign turned, not
    // one computed anew.
    EXPECT_EQ(heard[0].normal.x, -heard[1].normal.x);
    EXPECT_EQ(heard[0].normal.y, -heard[1].normal.y);
    // The normal points from the own fixture toward the other.
    const f32 toOther = first == fa ? 1.0f : -1.0f;
    // Body b lies at +x of a, so the first send has normal x = 1 if it belongs to a, and -1 if it
    // belongs to b.
    EXPECT_NEAR(heard[0].normal.x, toOther, 1e-5f);

    heard.clear();
    // At 5 units the boxes are far apart and the next step ends the contact. Box2D may free the
    // contact then, so only the component pointers taken earlier are used from here on.
    Box2dAdapter::setTransform(b, b2Vec2(5.0f, 0.0f), 0.0f);
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_EQ(heard.size(), 2u);
    // The end events keep the order of the begin events: fixture A's side, then fixture B's.
    EXPECT_EQ(heard[0].event, first == fa ? "endA" : "endB");
    EXPECT_EQ(heard[1].event, first == fa ? "endB" : "endA");
    EXPECT_FALSE(heard[0].hasImpulse);
}

TEST_F(Box2dListenerTest, ANamedFixtureSendsItsOwnEvent) {
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    // The name becomes a prefix of the event name, joined by an underscore.
    fixtureOf(a)->setName(Symbol("claw"));
    fixtureOf(a)->setUseBeginContactEvent(true);
    EXPECT_EQ(fixtureOf(a)->beginContactEventKey(), EventManager::eventKey(a->getNode(), "claw_onBeginContact"));
    listen(EventManager::eventKey(a->getNode(), "claw_onBeginContact"), "claw");
    // The unprefixed event gets a listener too, so the count of one below shows that a named
    // fixture sends its own event instead of the plain one, not in addition to it.
    listen(EventManager::eventKey(a->getNode(), "onBeginContact"), "plain");
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].event, "claw");
}

TEST_F(Box2dListenerTest, SolveEventsCarryImpulsesOnlyAfterSolvingAndPointsInGameUnits) {
    // With scale 2 one game unit is two Box2D units: b at 0.9 stands at 1.8 in the world. A point
    // that was never converted back would be twice too large.
    Box2dManager::setPhysicsScale(2.0f);
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    // Only a sends pre-solve, while both send post-solve. A heard pre-solve must therefore name
    // a's fixture as its own.
    a->setUsePreSolveEvent(true);
    a->setUsePostSolveEvent(true);
    b->setUsePostSolveEvent(true);
    listen(a->preSolveEventKey(), "preA");
    listen(a->postSolveEventKey(), "postA");
    listen(b->postSolveEventKey(), "postB");
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_FALSE(heard.empty());
    bool sawPre = false;
    bool sawPost = false;
    for (const Heard& h : heard) {
        ASSERT_GT(h.manifoldPoints, 0);
        if (h.event == "preA") {
            sawPre = true;
            EXPECT_FALSE(h.hasImpulse);
            EXPECT_EQ(h.ownFixture, fixtureOf(a));
        } else {
            sawPost = true;
            EXPECT_TRUE(h.hasImpulse);
            // The solver reports one impulse for each manifold point.
            EXPECT_EQ(h.impulseCount, h.manifoldPoints);
        }
        // 0.5 is the inverse of the physics scale of 2, so a raw x of 0.9 must arrive as 0.45.
        EXPECT_FLOAT_EQ(h.point.x, h.rawPoint.x * 0.5f);
        EXPECT_FLOAT_EQ(h.point.y, h.rawPoint.y * 0.5f);
    }
    EXPECT_TRUE(sawPre);
    EXPECT_TRUE(sawPost);
}

// The solver's callbacks return at once while no body sends solve events:
// the count of senders follows every way a body's keys come and go.
TEST_F(Box2dListenerTest, SolveEventsReachTheirListenersWhileAnyBodySendsThemAndTheCountOfSendersFollowsTheKeys) {
    // The counts are shared beyond this test, so everything below is measured against the values
    // found at the start.
    const u32 pre0 = solveEventSenders(true), post0 = solveEventSenders(false);
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    a->setUsePostSolveEvent(true);
    b->setUsePostSolveEvent(true);
    // Switching on a flag that is already on must not count twice: the total below rises by 2, not
    // by 3.
    b->setUsePostSolveEvent(true);
    b->setUsePreSolveEvent(true);
    EXPECT_EQ(solveEventSenders(false), post0 + 2);
    EXPECT_EQ(solveEventSenders(true), pre0 + 1);
    // One sender stops: the other's events still come.
    a->setUsePostSolveEvent(false);
    EXPECT_EQ(solveEventSenders(false), post0 + 1);
    listen(b->postSolveEventKey(), "postB");
    listen(b->preSolveEventKey(), "preB");
    Box2dManager::step(1.0f / 180.0f);
    bool sawPost = false, sawPre = false;
    for (const Heard& h : heard) {
        sawPost = sawPost || h.event == "postB";
        sawPre = sawPre || h.event == "preB";
    }
    EXPECT_TRUE(sawPost);
    EXPECT_TRUE(sawPre);
    // A released body no longer counts; nor does one destroyed with its
    // pool while it still sent.
    Node::destroy(b->getNode(), false);
    // Body b was sending both kinds and a had stopped its post-solve, so both counts are back at
    // their start.
    EXPECT_EQ(solveEventSenders(false), post0);
    EXPECT_EQ(solveEventSenders(true), pre0);
    a->setUsePreSolveEvent(true);
    EXPECT_EQ(solveEventSenders(true), pre0 + 1);
    Node::destroyAll();
    EXPECT_EQ(solveEventSenders(true), pre0);
    Box2dBody* c = makeBody("c", V2f(0.0f, 0.0f));
    c->setUsePostSolveEvent(true);
    // No node is destroyed beforehand here, so rebuilding the pools alone has to take c off the
    // count.
    ComponentManager::initPools();
    EXPECT_EQ(solveEventSenders(false), post0);
}

TEST_F(Box2dListenerTest, AContactDisabledByTheFirstSideKeepsTheSecondSidesPreSolveForThatStep) {
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    a->setUsePreSolveEvent(true);
    b->setUsePreSolveEvent(true);
    listen(a->preSolveEventKey(), "preA");
    listen(b->preSolveEventKey(), "preB");
    // Sends are counted by the sender's fixture and not by event name, because which body comes
    // first is known only after a step.
    auto sends = [this](Box2dBody* body) {
        u32 count = 0;
        for (const Heard& h : heard) count += h.ownFixture == fixtureOf(body) ? 1u : 0u;
        return count;
    };
    Box2dManager::step(1.0f / 180.0f);
    b2Contact* contact = world().GetContactList();
    ASSERT_NE(contact, nullptr);
    Box2dBody* first = reinterpret_cast<Box2dBody*>(contact->GetFixtureA()->GetBody()->GetUserData().pointer);
    Box2dBody* second = first == a ? b : a;
    EXPECT_GE(sends(first), 1u);
    EXPECT_GE(sends(second), 1u);

    heard.clear();
    // The first side's listener now disables the contact in the middle of the pair of sends, which
    // must suppress the second side's send.
    disabling = fixtureOf(first);
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_GE(sends(first), 1u);
    EXPECT_EQ(sends(second), 0u);

    heard.clear();
    disabling = nullptr;
    // Nobody enables the contact by hand; Box2D does so when it updates it, and both sides are
    // heard again.
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_GE(sends(first), 1u);
    EXPECT_GE(sends(second), 1u);
}

TEST_F(Box2dListenerTest, TheFilterReadsTheNotExcludedWordOfTheComponent) {
    Box2dBody* a = nullptr;
    Box2dBody* b = nullptr;
    makePair(a, b);
    Box2dFixture* fa = fixtureOf(a);
    Box2dFixture* fb = fixtureOf(b);
    // The fixture of a is put in category 2 and the fixture of b excludes 2, so the pair is
    // refused although the boxes overlap and the masks were left alone.
    fa->setCollisionCategoryBits(2);
    fb->setExcludeMaskBits(2);
    fa->setUseBeginContactEvent(true);
    listen(fa->beginContactEventKey(), "beginA");
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_TRUE(heard.empty());
    // Changing the word has Box2D ask the filter again: the pair is found
    // at the end of one step and begins touching in the next.
    fb->setExcludeMaskBits(0);
    Box2dManager::step(1.0f / 180.0f);
    Box2dManager::step(1.0f / 180.0f);
    EXPECT_EQ(heard.size(), 1u);
    // One group keeps them apart again.
    const u16 group = Box2dManager::fetchCollisionGroup();
    // Group numbers end at 10000, which fits an i16, so the cast can't turn one negative.
    fa->setGroupIndex(static_cast<i16>(group));
    fb->setGroupIndex(static_cast<i16>(group));
    Box2dManager::step(1.0f / 180.0f);
    // One step is enough in this direction: Box2D filters the existing contact again at its next
    // update and destroys it.
    EXPECT_EQ(world().GetContactCount(), 0);
}

TEST_F(Box2dListenerTest, ADestroyedBodyTellsItsFixturesAndJointsOnce) {
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    // A second fixture on the same node makes the body's destruction pass through more than one
    // fixture.
    addBox(a->getNode(), V2f(0.2f, 0.2f), 1.0f);
    Box2dBody* b = makeBody("b", V2f(3.0f, 0.0f));
    ASSERT_EQ(liveFixtures(a), 2u);
    auto* joint = add<Box2dRevoluteJoint>(b->getNode());
    joint->setBodyAFromBody(a);
    joint->setBodyBFromBody(b);
    joint->createJoint(false);
    ASSERT_NE(joint->joint(), nullptr);
    // A joint without a component (as a mouse drag makes) is ignored.
    b2DistanceJointDef bare;
    bare.Initialize(a->b2body(), b->b2body(), a->b2body()->GetPosition(), b->b2body()->GetPosition());
    world().CreateJoint(&bare);

    u32 jointLost = 0;
    // The event belongs to the node that carries the joint component. That is b, which outlives a,
    // so the listener is still there when the joint is lost. The counter would also show a second
    // send.
    EventManager::instance().getNodeEvent(b->getNode(), "jointDestroyed")->connect(&jointLost, [](void* l, void* p) {
        ++*static_cast<u32*>(l);
        EXPECT_NE(p, nullptr);
    });
    Node::destroy(a->getNode(), false);
    EXPECT_EQ(jointLost, 1u);
    EXPECT_EQ(joint->joint(), nullptr);
    // Box2D destroys the joints attached to a destroyed body, so the bare one goes with a as well;
    // only b's body remains.
    EXPECT_EQ(world().GetJointCount(), 0);
    EXPECT_EQ(world().GetBodyCount(), 1);
}

TEST_F(Box2dListenerTest, FixturesForgetWhatBox2dDestroysWithTheirBody) {
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    Box2dFixture* fixture = fixtureOf(a);
    Box2dFixture* second = addBox(a->getNode(), V2f(0.2f, 0.2f), 1.0f);
    ASSERT_EQ(liveFixtures(a), 2u);
    // The body component goes first; its fixture components stay.
    Node* node = a->getNode();
    // Destroying the Box2D body frees its fixtures with it. The components have to drop their
    // pointers now, or their own release below would destroy freed fixtures.
    node->removeComponent(a, true);
    EXPECT_TRUE(fixture->fixtures().empty());
    EXPECT_TRUE(second->fixtures().empty());
    // Their release later destroys nothing twice.
    node->removeComponent(fixture, true);
    node->removeComponent(second, true);
    EXPECT_EQ(world().GetBodyCount(), 0);
}

// The contact point in a body's own frame: from the body's origin, turned
// back by the body's angle, in game units, whatever the physics scale.
TEST_F(Box2dListenerTest, TheLocalContactPointIsInTheTurnedBodysFrameInGameUnits) {
    Box2dManager::setPhysicsScale(2.0f);
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    // A position away from the origin and an angle other than 0 make both halves of the conversion
    // count: leaving out the shift or the turn gives a wrong point.
    Box2dBody* turned = makeBody("turned", V2f(3.0f, 1.0f));
    turned->setAngle(0.5f);
    Box2dBody* other = makeBody("other", V2f(3.8f, 1.3f));
    // Read in the contact callback, where the body stands as the contact
    // was found.
    struct Probe {
        Box2dBody* body;
        V2f world{0.0f, 0.0f};
        V2f local{0.0f, 0.0f};
        V2f origin{0.0f, 0.0f};
        f32 angle = 0.0f;
        i32 calls = 0;
    } probe{turned};
    fixtureOf(turned)->setUseBeginContactEvent(true);
    EventManager::instance().getEvent(fixtureOf(turned)->beginContactEventKey())->connect(&probe, [](void* l, void* p) {
        auto* pr = static_cast<Probe*>(l);
        const auto* info = static_cast<const ContactInfo*>(p);
        // Only the first call is recorded, and nothing is read from a manifold without points,
        // where index 0 would not exist.
        if (pr->calls++ > 0 || info->contact->GetManifold()->pointCount == 0) return;
        pr->world = Box2dManager::contactPoint(*info, 0);
        pr->local = Box2dManager::localContactPoint(*info, pr->body);
        pr->origin = pr->body->position();
        pr->angle = pr->body->angle();
    });
    Box2dManager::step(1.0f / 180.0f);
    ASSERT_GE(probe.calls, 1);
    (void)other;
    // An angle still at its default of 0 would fail here, so this also shows that the probe was
    // filled.
    ASSERT_NEAR(probe.angle, 0.5f, 1e-3f);
    // Worked out apart from the physics: the world point less the body's
    // origin, turned back by the body's angle.
    const V2f d = probe.world - probe.origin;
    const f32 c = std::cos(probe.angle), s = std::sin(probe.angle);
    // This is the inverse rotation. For an angle of 0.5 an offset of (1, 0) becomes about (0.88,
    // -0.48).
    const V2f expected(c * d.x + s * d.y, -s * d.x + c * d.y);
    const V2f local = probe.local;
    EXPECT_NEAR(local.x, expected.x, 1e-4f);
    EXPECT_NEAR(local.y, expected.y, 1e-4f);
    // The point lies on or in the box: within its half size (0.5) and the
    // skin.
    EXPECT_LE(std::fabs(local.x), 0.52f);
    EXPECT_LE(std::fabs(local.y), 0.52f);
}

} // namespace
