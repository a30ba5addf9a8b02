/*
 * Checks how the adapter passes changes on to the Box2D world, which is locked while it steps. A
 * contact handler connected to a fixture's begin-contact event runs inside Box2dManager::step and
 * asks for changes there; the test then looks at the world once the step has returned. The same
 * requests are also made between steps, where they act at once. Further tests cover requests whose
 * component is released before they run, polygons that Box2D can't take, and the mass of bodies
 * without density. The handlers are locals of the tests, so their connections are cleared in
 * TearDown.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include "components/box2d/ContactInfo.h"
#include "components/box2d/PhysicsTestSupport.h"

using namespace TUL;
using KestraneTest::PhysicsFixture;

namespace {

// The tests step the world by hand with this length; 30 steps make 1/6 of a second.
constexpr f32 dt = 1.0f / 180.0f;

class Box2dAdapterTest : public PhysicsFixture {
protected:
    void TearDown() override {
        // The connected handlers are locals of a test body that has already returned. Their
        // connections go before the base tears down the bodies, so no event sent on the way can
        // reach them.
        EventManager::instance().clear();
        PhysicsFixture::TearDown();
    }
    // Only the handler's address is kept, so it must outlive every step that can send the event.
    // The lambda captures nothing and gets the handler back from the listener pointer.
    template <class F> void onBeginContact(Box2dFixture* fixture, F* handler) {
        fixture->setUseBeginContactEvent(true);
        EventManager::instance().getEvent(fixture->beginContactEventKey())->connect(handler, [](void* l, void* p) {
            (*static_cast<F*>(l))(*static_cast<const ContactInfo*>(p));
        });
    }
};

// What a contact listener may ask for: every change the world refuses while
// it steps takes effect when the step has returned, in the order asked.
TEST_F(Box2dAdapterTest, ChangesAskedForDuringAStepTakeEffectRightAfterIt) {
    // Without gravity, the only movement comes from the contact and from the changes asked for.
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    // Close enough to a for the two to touch in the first step, while c is far out of reach.
    Box2dBody* b = makeBody("b", V2f(0.9f, 0.0f));
    Box2dBody* c = makeBody("c", V2f(-10.0f, 0.0f));
    Box2dFixture* fb = fixtureOf(b);
    fb->setUseEndContactEvent(true);
    u32 endSends = 0;
    EventManager::instance().getEvent(fb->endContactEventKey())->connect(&endSends, [](void* l, void*) {
        ++*static_cast<u32*>(l);
    });

    Box2dBody* made = nullptr;
    u32 calls = 0;
    bool madeHadNoBodyYet = false;
    bool cStayedDuringTheStep = false;
    auto handler = [&](const ContactInfo& info) {
        // Calls are counted only for contacts of a's own fixture, as the first condition cuts the
        // second off; the changes are asked for just once.
        if (info.ownFixture != fixtureOf(a) || calls++ > 0) return;
        made = makeBody("made", V2f(0.0f, 5.0f));
        madeHadNoBodyYet = made->b2body() == nullptr;
        // The new body has no b2Body yet. The request waits behind its creation, so the body ends
        // at (0, 7) and not at the (0, 5) it was made with.
        Box2dAdapter::setTransform(made, b2Vec2(0.0f, 7.0f), 0.5f);
        // The other body goes with its component.
        info.otherBody->getNode()->removeComponent(info.otherBody, true);
        Box2dAdapter::setTransform(c, b2Vec2(10.0f, 10.0f), 0.0f);
        // Requests for the same body are not merged into the first one: they run in order, so c
        // ends at (20, 20) with angle 1.
        Box2dAdapter::setTransform(c, b2Vec2(20.0f, 20.0f), 1.0f);
        Box2dAdapter::setType(c, b2_staticBody);
        Box2dAdapter::setEnabled(c, false);
        // A step inside a step is refused with one log line, and the outer step carries on.
        Box2dManager::step(dt);
        cStayedDuringTheStep = c->b2body()->GetPosition() == b2Vec2(-10.0f, 0.0f);
    };
    onBeginContact(fixtureOf(a), &handler);

    ::testing::internal::CaptureStderr();
    Box2dManager::step(dt);
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(calls, 1u);
    EXPECT_TRUE(madeHadNoBodyYet);
    EXPECT_TRUE(cStayedDuringTheStep);
    EXPECT_EQ(Box2dAdapter::pendingCount(), 0u);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->b2body(), nullptr);
    EXPECT_EQ(made->b2body()->GetPosition(), b2Vec2(0.0f, 7.0f));
    EXPECT_EQ(made->b2body()->GetAngle(), 0.5f);
    // A body created late must point back to its component just like one created at once.
    EXPECT_EQ(reinterpret_cast<Box2dBody*>(made->b2body()->GetUserData().pointer), made);
    EXPECT_EQ(fixtureOf(made)->fixtures().size(), 1u);
    EXPECT_EQ(c->b2body()->GetPosition(), b2Vec2(20.0f, 20.0f));
    EXPECT_EQ(c->b2body()->GetAngle(), 1.0f);
    EXPECT_EQ(c->b2body()->GetType(), b2_staticBody);
    EXPECT_FALSE(c->b2body()->IsEnabled());
    // a, c and the new body; b's went after the step, without an end-contact
    // send to its released component's fixture.
    EXPECT_EQ(world().GetBodyCount(), 3);
    EXPECT_EQ(fb->fixtures().size(), 0u);
    EXPECT_EQ(endSends, 0u);
    // The refused step is one log line.
    EXPECT_NE(err.find("physics step refused"), std::string::npos) << err;
    // A single line break means that the refused step was the only thing logged; putting off the
    // other changes is silent.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(Box2dAdapterTest, BetweenStepsTheSameCallsActAtOnce) {
    Box2dBody* c = makeBody("c", V2f(1.0f, 2.0f));
    ASSERT_NE(c->b2body(), nullptr);
    EXPECT_EQ(c->b2body()->GetPosition(), b2Vec2(1.0f, 2.0f));
    EXPECT_EQ(fixtureOf(c)->fixtures().size(), 1u);
    Box2dAdapter::setTransform(c, b2Vec2(3.0f, 4.0f), 0.25f);
    EXPECT_EQ(c->b2body()->GetPosition(), b2Vec2(3.0f, 4.0f));
    Box2dAdapter::setType(c, b2_kinematicBody);
    EXPECT_EQ(c->b2body()->GetType(), b2_kinematicBody);
    Box2dAdapter::setEnabled(c, false);
    EXPECT_FALSE(c->b2body()->IsEnabled());
    // The fixture goes first and the node after it, to see that each release reaches the world on
    // its own.
    c->getNode()->removeComponent(fixtureOf(c), true);
    EXPECT_EQ(c->b2body()->GetFixtureList(), nullptr);
    Node::destroy(c->getNode(), false);
    EXPECT_EQ(world().GetBodyCount(), 0);
    EXPECT_EQ(Box2dAdapter::pendingCount(), 0u);
}

TEST_F(Box2dAdapterTest, RequestsOfComponentsGoneBeforeTheStepEndsAreDropped) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    Box2dBody* b = makeBody("b", V2f(0.9f, 0.0f));
    Box2dBody* doomed = makeBody("doomed", V2f(-5.0f, 0.0f));
    // The joint sits on a's node, so it outlives the step while one of its two bodies doesn't.
    auto* joint = add<Box2dRevoluteJoint>(a->getNode());
    bool done = false;
    auto handler = [&](const ContactInfo&) {
        if (done) return;
        done = true;
        // Made and gone within the step: nothing of it reaches the world.
        Box2dBody* brief = makeBody("brief", V2f(0.0f, 9.0f));
        Node::destroy(brief->getNode(), false);
        // Asked for, then released: the request goes with the component.
        Box2dAdapter::setTransform(doomed, b2Vec2(50.0f, 0.0f), 0.0f);
        // The joint is asked for while both bodies still exist. By the end of the step one is
        // gone, so no joint may be made, although the joint component itself is still there.
        joint->setBodyAFromBody(a);
        joint->setBodyBFromBody(doomed);
        joint->createJoint(false);
        Node::destroy(doomed->getNode(), false);
    };
    onBeginContact(fixtureOf(a), &handler);
    Box2dManager::step(dt);
    ASSERT_TRUE(done);
    EXPECT_EQ(world().GetBodyCount(), 2);
    EXPECT_EQ(world().GetJointCount(), 0);
    EXPECT_EQ(joint->joint(), nullptr);
    // The count alone can't tell which two bodies are left, so each one is traced back to its
    // component.
    for (b2Body* body = world().GetBodyList(); body; body = body->GetNext()) {
        auto* owner = reinterpret_cast<Box2dBody*>(body->GetUserData().pointer);
        EXPECT_TRUE(owner == a || owner == b);
    }
}

// A whole operation of a body or a fixture: at once between steps; during a
// step it waits for the step to end and then runs as one piece, its own
// changes acting at once, unless its component has gone meanwhile.
TEST_F(Box2dAdapterTest, WholeOperationsRunNowOrAsOnePieceRightAfterTheStep) {
    Box2dManager::setGravity(V2f(0.0f, 0.0f));
    // One operation and what it saw. lockedInside and movedAtOnce start with the values that fail
    // the checks, so an operation that never ran can't pass.
    struct Case {
        const char* owner;
        bool releasedDuringTheStep;
        Box2dBody* body = nullptr;
        b2Vec2 target{0.0f, 0.0f};
        int runs = 0;
        bool lockedInside = true;
        bool movedAtOnce = false;
    };
    // Both kinds of owner, each once kept and once released during the step.
    Case cases[] = {{"body", false}, {"body", true}, {"fixture", false}, {"fixture", true}};
    Box2dBody* a = makeBody("a", V2f(0.0f, 0.0f));
    makeBody("b", V2f(0.9f, 0.0f));
    f32 x = -10.0f;
    for (Case& c : cases) {
        c.body = makeBody(c.owner, V2f(x, 0.0f));
        c.target = b2Vec2(x, 20.0f);
        // The bodies stand at -10, -13, -16 and -19, clear of each other and of the touching pair.
        x -= 3.0f;
    }
    auto runFor = [](Case& c) {
        // Refers to the case and doesn't copy it, since a postponed run comes after runFor has
        // returned and must write its results where the test reads them. The array of cases
        // therefore has to outlive the step.
        auto operation = [&c] {
            c.lockedInside = Box2dManager::world()->IsLocked();
            Box2dAdapter::setTransform(c.body, c.target, 0.0f);
            c.movedAtOnce = c.body->b2body() && c.body->b2body()->GetPosition() == c.target;
            ++c.runs;
        };
        if (std::string(c.owner) == "body")
            Box2dAdapter::runUnlocked(c.body, operation);
        else
            Box2dAdapter::runUnlocked(fixtureOf(c.body), operation);
    };

    for (Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + " between steps");
        runFor(c);
        EXPECT_EQ(c.runs, 1);
        EXPECT_FALSE(c.lockedInside);
        EXPECT_TRUE(c.movedAtOnce);
        // Clears the results for the second round and moves the target from y = 20 to y = 30; with
        // the old target the body would already be there and movedAtOnce would prove nothing.
        c = Case{c.owner, c.releasedDuringTheStep, c.body, c.target + b2Vec2(0.0f, 10.0f)};
    }

    bool asked = false;
    auto handler = [&](const ContactInfo& info) {
        if (info.ownFixture != fixtureOf(a) || asked) return;
        asked = true;
        for (Case& c : cases) {
            runFor(c);
            EXPECT_EQ(c.runs, 0) << c.owner << " ran inside the step";
            if (!c.releasedDuringTheStep) continue;
            // Releases exactly the component the operation was given to. In the fixture case the
            // body stays, and the operation must still be dropped.
            Component* owner = std::string(c.owner) == "body" ? static_cast<Component*>(c.body) : fixtureOf(c.body);
            c.body->getNode()->removeComponent(owner, true);
        }
    };
    onBeginContact(fixtureOf(a), &handler);
    Box2dManager::step(dt);
    ASSERT_TRUE(asked);
    EXPECT_EQ(Box2dAdapter::pendingCount(), 0u);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.owner) + (c.releasedDuringTheStep ? " released" : " kept"));
        if (c.releasedDuringTheStep) {
            // The operation went with its owner, so it must not have run at all, not even late.
            EXPECT_EQ(c.runs, 0);
            continue;
        }
        EXPECT_EQ(c.runs, 1);
        EXPECT_FALSE(c.lockedInside);
        EXPECT_TRUE(c.movedAtOnce);
    }
}

TEST_F(Box2dAdapterTest, PolygonPartsBox2dWouldAbortOnAreRefused) {
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    // Nine points 40 degrees apart on the unit circle: convex and well spaced, so only their
    // number, one above Box2D's limit of eight, makes them unusable.
    std::vector<b2Vec2> nine;
    for (int i = 0; i < 9; ++i)
        nine.emplace_back(std::cos(i * 0.6981317f), std::sin(i * 0.6981317f));
    struct Case {
        const char* what;
        std::vector<b2Vec2> points;
        bool usable;
    };
    // Box2D welds vertices less than 0.0025 apart. With sides of 0.002 both other corners fall
    // onto the first and one point is left, while sides of 0.01 keep all three. In the four-point
    // case 1.001 welds to 1, and the three points left lie on one line.
    const Case cases[] = {
        {"three collinear points", {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 0.0f}}, false},
        {"sides of 0.002, welded away", {{0.0f, 0.0f}, {0.002f, 0.0f}, {0.0f, 0.002f}}, false},
        {"nine vertices", nine, false},
        {"a vertex not a number", {{0.0f, 0.0f}, {1.0f, 0.0f}, {nan, 1.0f}}, false},
        {"an infinite vertex", {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, std::numeric_limits<f32>::infinity()}}, false},
        {"two points", {{0.0f, 0.0f}, {1.0f, 0.0f}}, false},
        {"four points, two of them welded", {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.001f, 0.0f}, {2.0f, 0.0f}}, false},
        {"right triangle with sides of 0.01", {{0.0f, 0.0f}, {0.01f, 0.0f}, {0.0f, 0.01f}}, true},
        {"eight vertices, clockwise", {{0, 0}, {0, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 0}, {2, -1}, {1, -1}}, true},
    };
    Box2dBody* body = makeBody("body", V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
    auto* fixture = add<Box2dFixture>(body->getNode());
    for (const Case& c : cases) {
        EXPECT_EQ(Box2dAdapter::isUsablePolygon(c.points.data(), static_cast<i32>(c.points.size())), c.usable)
            << c.what;
        // All cases share one fixture component, so the count grows by one for each usable polygon
        // and must stay the same for a refused one.
        const std::size_t before = fixture->fixtures().size();
        // Made for real: a part let through that Box2D can't take aborts here.
        EXPECT_EQ(Box2dAdapter::createPolygonFixture(fixture, body, c.points.data(), static_cast<i32>(c.points.size()),
                                                     b2FixtureDef()),
                  c.usable)
            << c.what;
        EXPECT_EQ(fixture->fixtures().size(), before + (c.usable ? 1u : 0u)) << c.what;
    }
}

TEST_F(Box2dAdapterTest, ADynamicBodyWithoutDensityStillFalls) {
    struct Case {
        const char* what;
        bool startStatic;
    };
    for (const Case c : {Case{"dynamic from the start", false}, Case{"made dynamic later", true}}) {
        Box2dBody* body = makeBody(c.what, V2f(0.0f, 0.0f), V2f(0.0f, 0.0f));
        // In the second case the body is static when its weightless box is added, so the mass has
        // to be put right by the later change of type.
        if (c.startStatic) Box2dAdapter::setType(body, b2_staticBody);
        addBox(body->getNode(), V2f(0.5f, 0.5f), 0.0f);
        if (c.startStatic) Box2dAdapter::setType(body, b2_dynamicBody);
        // The box has density 0 and adds nothing, yet the body must have a mass of exactly 1
        // whichever way it became dynamic.
        EXPECT_EQ(body->b2body()->GetMass(), 1.0f) << c.what;
        for (int i = 0; i < 30; ++i) Box2dManager::step(dt);
        // After 30 steps, 1/6 of a second, gravity of about 10 gives a fall of roughly 0.14, far
        // beyond this bound.
        EXPECT_LT(body->b2body()->GetPosition().y, -0.01f) << c.what;
        Node::destroy(body->getNode(), false);
    }
    // A body that loses its only dense fixture keeps falling too.
    Box2dBody* body = makeBody("losing", V2f(0.0f, 0.0f));
    addBox(body->getNode(), V2f(0.5f, 0.5f), 0.0f);
    // Takes away the fixture that gave the body its mass and leaves the box of density 0, so the
    // mass has to be set again on a removal too.
    body->getNode()->removeComponent(fixtureOf(body), true);
    EXPECT_EQ(body->b2body()->GetMass(), 1.0f);
}

} // namespace
