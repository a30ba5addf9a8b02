// Objects that go back where they started: a crate with a body, a
// Grabable and the component on a real world, held and let go by the
// bird's Grabber, with the task pass on the engine's game time.
#include "PassageTestSupport.h"

#include "Kestrane/gameplay/ResetPosition.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/NodeUtils.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace KestraneTest {
namespace {

using TUL::Box2dBody;
using TUL::Node;
using TUL::V2f;
using TulvarGames::Grabable;
using TulvarGames::Grabber;
using TulvarGames::ResetPosition;

const V2f start(1.0f, 2.0f);

// The petrifier is read by name ("Petrify" / "isPetrifier"). Until the
// game's own type of that name is in the program, the tests register this
// double under the name, once, at run time; with the real type present
// they use that one through the same two names.
class PetrifierDouble : public TUL::Component {
    TUL_COMPONENT(PetrifierDouble, TUL::Component)
public:
    struct Def : TUL::Component::Def {};
    PetrifierDouble() : TUL::Component(&s_componentType) {}
    bool isPetrifier = false;
};

TUL::ComponentType PetrifierDouble::s_componentType("Petrify", &TUL::Component::s_componentType);
TUL::ComponentPool<PetrifierDouble>* PetrifierDouble::s_pool = nullptr;

TUL::u32 petrifyTypeId() {
    const TUL::Symbol name("Petrify");
    if (TUL::ComponentManager::typeIdOrNone(name) == TUL::ComponentType::noId) {
        PetrifierDouble::s_pool = new TUL::ComponentPool<PetrifierDouble>();
        PetrifierDouble::s_pool->init(4);
        TUL::ComponentManager::registerType(PetrifierDouble::s_componentType, PetrifierDouble::s_pool, 0);
        const TUL::PropertyRegistrar<PetrifierDouble> own{"Petrify"};
        own.field<bool>(TUL::ValueType::Bool, "isPetrifier", "", &PetrifierDouble::isPetrifier, false);
    }
    return TUL::ComponentManager::typeIdOrNone(name);
}
constexpr TUL::f64 resetFrameTime = 1.0 / 60.0;

class ResetPositionTest : public PassageFixture {
protected:
    ResetPosition* crate(TUL::f32 timeout) {
        Node* node = object("crate", start);
        held = grabable(node);
        ResetPosition::Def def;
        def.timeout = timeout;
        ResetPosition* reset = attach<ResetPosition>(node, def);
        hear(node, {"onReset"});
        body = node->getComponent<Box2dBody>();
        return reset;
    }
    Grabber* bird(const char* name = "bird") { return grabber(object(name, V2f(-4.0f, 0.0f))); }
    // A creature that turns what it carries to stone.
    Grabber* petrifier() {
        Node* node = object("petrifier", V2f(4.0f, 0.0f));
        TUL::NodeUtils::addComponent(node, petrifyTypeId());
        const bool on = true;
        EXPECT_TRUE(node->setComponentProperty("Petrify", "isPetrifier", &on));
        return grabber(node);
    }
    // Held, carried away and let go at (5, 5) moving at (1, 0).
    void carryAndDrop(Grabber* holder) {
        holder->grab(held, start, true);
        ASSERT_TRUE(held->isGrabbedBy(holder->getNode()));
        body->teleport(V2f(5.0f, 5.0f));
        holder->letGo(false);
        body->setVelocity(V2f(1.0f, 0.0f));
    }
    static void expectAt(V2f expected, V2f actual, TUL::f32 tolerance = 1e-4f) {
        EXPECT_NEAR(expected.x, actual.x, tolerance);
        EXPECT_NEAR(expected.y, actual.y, tolerance);
    }

    Grabable* held = nullptr;
    Box2dBody* body = nullptr;
};

TEST_F(ResetPositionTest, LetGoAndLeftTheObjectIsBackAfterTheTimeoutKeepingItsVelocity) {
    ResetPosition* reset = crate(2.0f);
    Grabber* holder = bird();
    tick();
    carryAndDrop(holder);
    const TUL::f64 dropped = clock();
    EXPECT_NEAR(2.0f, reset->timeLeft(), 1e-4f);
    pass(1.0);
    EXPECT_NEAR(1.0f, reset->timeLeft(), resetFrameTime + 1e-4);
    ASSERT_TRUE(waitFor([&] { return count("onReset") == 1; }, 2.0));
    EXPECT_NEAR(dropped + 2.0, heard.back().time, resetFrameTime + 1e-6);
    EXPECT_EQ(reset, heard.back().payload);
    expectAt(start, body->position(), 0.05f);
    expectAt(V2f(1.0f, 0.0f), body->velocity());
    pass(3.0);
    EXPECT_EQ(1, count("onReset"));
    EXPECT_FLOAT_EQ(2.0f, reset->timeLeft());
}

TEST_F(ResetPositionTest, AGrabWithinTheTimeoutCancelsTheReset) {
    ResetPosition* reset = crate(2.0f);
    Grabber* holder = bird();
    tick();
    carryAndDrop(holder);
    pass(1.0);
    holder->grab(held, body->position(), true);
    EXPECT_FLOAT_EQ(2.0f, reset->timeLeft());
    pass(3.0);
    EXPECT_EQ(0, count("onReset"));
    // Let go again: a full timeout from now.
    holder->letGo(false);
    const TUL::f64 dropped = clock();
    ASSERT_TRUE(waitFor([&] { return count("onReset") == 1; }, 3.0));
    EXPECT_NEAR(dropped + 2.0, clock(), resetFrameTime + 1e-6);
}

TEST_F(ResetPositionTest, AnInactiveComponentIgnoresReleasesButAGrabStillStopsTheTimer) {
    ResetPosition* reset = crate(2.0f);
    Grabber* holder = bird();
    tick();
    reset->setActive(false);
    carryAndDrop(holder);
    pass(3.0);
    EXPECT_EQ(0, count("onReset"));

    reset->setActive(true);
    holder->grab(held, body->position(), true);
    holder->letGo(false);
    pass(1.0);
    reset->setActive(false);
    holder->grab(held, body->position(), true);
    pass(3.0);
    EXPECT_EQ(0, count("onReset"));
    EXPECT_FLOAT_EQ(2.0f, reset->timeLeft());
}

TEST_F(ResetPositionTest, APetrifierNeitherStopsNorStartsTheTimerAndLetsGoAtTheReset) {
    ResetPosition* reset = crate(2.0f);
    Grabber* holder = bird();
    Grabber* stone = petrifier();
    tick();
    // Grabbed and let go by the petrifier alone: no timer.
    stone->grab(held, start, true);
    stone->letGo(false);
    pass(3.0);
    EXPECT_EQ(0, count("onReset"));
    EXPECT_FLOAT_EQ(2.0f, reset->timeLeft());

    // A timer started by the bird runs on through the petrifier's grab,
    // and the reset makes the petrifier let go.
    carryAndDrop(holder);
    const TUL::f64 dropped = clock();
    pass(0.5);
    stone->grab(held, body->position(), true);
    ASSERT_TRUE(stone->isGrabbing());
    EXPECT_LT(reset->timeLeft(), 1.6f);
    ASSERT_TRUE(waitFor([&] { return count("onReset") == 1; }, 2.0));
    EXPECT_NEAR(dropped + 2.0, clock(), resetFrameTime + 1e-6);
    EXPECT_FALSE(stone->isGrabbing());
    EXPECT_FALSE(held->isGrabbed());
    expectAt(start, body->position(), 0.05f);
    pass(3.0);
    EXPECT_EQ(1, count("onReset"));
}

TEST_F(ResetPositionTest, TheResetCallbackActsAtOnceAndTheHolderLetsGo) {
    ResetPosition* reset = crate(10.0f);
    Grabber* holder = bird();
    tick();
    holder->grab(held, start, true);
    body->teleport(V2f(-3.0f, 4.0f));
    body->setVelocity(V2f(0.0f, 2.0f));
    ASSERT_TRUE(holder->isGrabbing());
    EXPECT_TRUE(reset->getNode()->callComponentCallback("ResetPosition", "reset"));
    EXPECT_EQ(1, count("onReset"));
    EXPECT_FALSE(holder->isGrabbing());
    EXPECT_FALSE(held->isGrabbed());
    expectAt(start, body->position());
    expectAt(V2f(0.0f, 2.0f), body->velocity());
}

TEST_F(ResetPositionTest, ATimeoutOfZeroResetsAtTheNextTaskPass) {
    crate(0.0f);
    Grabber* holder = bird();
    tick();
    carryAndDrop(holder);
    EXPECT_EQ(0, count("onReset"));
    TUL::TaskManager::instance().update();
    EXPECT_EQ(1, count("onReset"));
    expectAt(start, body->position());
}

TEST_F(ResetPositionTest, AHolderThatIsGoneIsSkippedAtTheReset) {
    ResetPosition* reset = crate(10.0f);
    Grabber* holder = bird();
    tick();
    holder->grab(held, start, true);
    body->teleport(V2f(-3.0f, 4.0f));
    Node::destroy(holder->getNode(), false);
    tick();
    reset->reset();
    EXPECT_EQ(1, count("onReset"));
    expectAt(start, body->position());
}

} // namespace
} // namespace KestraneTest
