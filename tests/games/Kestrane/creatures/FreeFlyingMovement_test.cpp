// A flying creature without the bird's flight: the force that pulls its
// body toward the pilot's velocity, when it stops, and a flight to a
// Navigate's target.
#include <cmath>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/creatures/FreeFlyingMovement.h"
#include "components/ai/Brain.h"
#include "components/ai/Navigate.h"
#include "components/ai/PilotBase.h"
#include "core/stateMachine/State.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class FreeFlyingMovementTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }
    // A flyer at the position: body, pilot, brain (with the states
    // "stunned" and "dead" added), the movement, and a Navigate if asked.
    void flyer(V2f at, bool withNavigate = false) {
        body = makeBody("flyer", at);
        body->setAllowSleep(false);
        node = body->getNode();
        std::vector<Component*> made;
        const auto kept = [&made](auto* component) {
            made.push_back(component);
            return component;
        };
        pilot = kept(add<PilotBase>(node));
        brain = kept(add<Brain>(node));
        if (withNavigate) {
            Navigate::Def def;
            def.useRouter = def.usePathFinder = false;
            navigate = kept(add<Navigate>(node));
            navigate->readDef(&def, true);
        }
        movement = kept(add<FreeFlyingMovement>(node));
        testing::internal::CaptureStderr();
        for (u32 stage : {2u, 3u, 4u})
            for (Component* component : made) component->setInitStage(stage);
        testing::internal::GetCapturedStderr();
        for (const char* name : {"stunned", "dead"}) brain->registerState(name, new State(name, false, node));
    }

    // Exactly one fixed step: a frame that tops up what the last frame
    // left in the accumulator to one step's length.
    void oneStep() {
        const u32 before = services.steps;
        frame(1.0 / 180.0 - engine.accumulator() + 1e-9);
        while (services.steps == before) frame(1e-6);
    }

    Node* node = nullptr;
    Box2dBody* body = nullptr;
    PilotBase* pilot = nullptr;
    Brain* brain = nullptr;
    Navigate* navigate = nullptr;
    FreeFlyingMovement* movement = nullptr;
};

TEST_F(FreeFlyingMovementTest, TheForceIsThePilotsVelocityLessTheBodys) {
    flyer(V2f(0.0f, 50.0f));
    // A twin body that raw Box2D pushes with the expected force.
    Box2dBody* twin = makeBody("twin", V2f(0.0f, 80.0f));
    twin->setAllowSleep(false);
    for (Box2dBody* b : {body, twin}) b->setVelocity(V2f(1.0f, 1.0f));
    pilot->setEnabled(true);
    pilot->setDirection(V2f(3.0f, 0.0f));
    twin->b2body()->ApplyForceToCenter(Box2dManager::toPhysics(V2f(2.0f, -1.0f)), true);
    oneStep();
    EXPECT_NE(body->velocity(), V2f(1.0f, 1.0f));
    EXPECT_NEAR(body->velocity().x, twin->velocity().x, 1e-5f);
    EXPECT_NEAR(body->velocity().y, twin->velocity().y, 1e-5f);

    // At the pilot's velocity there is nothing to pull.
    body->setVelocity(V2f(3.0f, 0.0f));
    oneStep();
    EXPECT_NEAR(body->velocity().x, 3.0f, 1e-5f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 1e-5f);
}

TEST_F(FreeFlyingMovementTest, NoForceWithThePilotOffOrWhileStunnedOrDead) {
    flyer(V2f(0.0f, 50.0f));
    pilot->setDirection(V2f(3.0f, 0.0f));
    pilot->setEnabled(false);
    body->setVelocity(V2f(1.0f, 1.0f));
    oneStep();
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f) << "no brake either";
    EXPECT_NEAR(body->velocity().y, 1.0f, 1e-5f);

    pilot->setEnabled(true);
    for (const char* state : {"stunned", "dead"}) {
        SCOPED_TRACE(state);
        brain->setState(Symbol(state));
        ASSERT_STREQ(brain->currentState().c_str(), state);
        body->setVelocity(V2f(1.0f, 1.0f));
        oneStep();
        EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f);
        brain->setState(Symbol("routine"));
        oneStep();
        EXPECT_GT(body->velocity().x, 1.0f) << "the next step pulls again";
    }
}

TEST_F(FreeFlyingMovementTest, ABodyOnANavigateFliesToItsTarget) {
    flyer(V2f(0.0f, 50.0f), true);
    navigate->navigateTo(V2f(3.0f, 52.0f));
    ASSERT_TRUE(runUntil([&] { return navigate->targetReached(); }, 10.0));
    const V2f offset = node->pivotWorldPosition() - V2f(3.0f, 52.0f);
    EXPECT_LT(std::sqrt(offset.x * offset.x + offset.y * offset.y), 1.5f);
}

TEST_F(FreeFlyingMovementTest, DerivedPilotsAndBrainsAreNotTakenAndNothingMoves) {
    body = makeBody("other", V2f(0.0f, 50.0f));
    node = body->getNode();
    testing::internal::CaptureStderr();
    attach<FreeFlyingMovement>(node, FreeFlyingMovement::Def());
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("FreeFlyingMovement on other: no PilotBase, Brain"), std::string::npos) << logged;
    body->setVelocity(V2f(1.0f, 1.0f));
    oneStep();
    EXPECT_NEAR(body->velocity().x, 1.0f, 1e-5f);
}

} // namespace
} // namespace KestraneTest
