// Carried by wind: a body pushed in every fixed step with four times the
// wind of the level's grid at its node, the bird left to its own flight
// with the wind published, and the cases that give no wind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "components/box2d/ForceTestSupport.h"
#include "components/fluid/ForceGrid.h"
#include "core/properties/Property.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "support/Quietly.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TUL::V4f;
using TulvarGames::CarriedByWind;

// A grid of 20 x 10 cells of edge 6 over (-60, -30) to (60, 30), without a
// resource (every static force (0, 0) until a test writes one), on the
// node "forceGrid".
class CarriedByWindTest : public ForceWorldFixture {
protected:
    void SetUp() override {
        ForceWorldFixture::SetUp();
        auto* camera = new TUL::Camera2D("camera1");
        camera->setWorldFrame(V4f(-60.0f, -30.0f, 120.0f, 60.0f));
        camera->viewBounds = V4f(-60.0f, -30.0f, 60.0f, 30.0f);
        TUL::RenderManager::instance().registerCamera(camera);
        TUL::RenderManager::instance().cameraList().push_back(camera);
    }
    void TearDown() override {
        TUL::RenderManager::instance().clearCameras();
        ForceWorldFixture::TearDown();
    }

    ForceGrid* grid(const char* nodeName = "forceGrid") {
        TUL::Node* node = TUL::Node::create(nodeName, TUL::Symbol());
        refreshPaths(node);
        ForceGrid* made = nullptr;
        quietly([&] { made = attach<ForceGrid>(node, ForceGrid::Def()); });
        return made;
    }
    // Writes the forces into the cell at the position.
    static void blow(ForceGrid* grid, V2f at, V2f staticForce, V2f dynamicForce) {
        ForceGrid::Cell* cell = nullptr;
        ASSERT_TRUE(grid->findCell(at, &cell));
        cell->staticForce = staticForce;
        cell->dynamicForce = dynamicForce;
    }
    // A dynamic body at the position whose box lies off its origin (the
    // centre of mass at (0.5, 0.25) from it), carried by the wind.
    CarriedByWind* carried(const char* name, V2f at, bool interpolated = false, bool bird = false) {
        TUL::Box2dBody* body = makeBody(name, at, V2f(0.0f, 0.0f));
        addPolygon(body->getNode(), {V2f(0.0f, -0.25f), V2f(1.0f, -0.25f), V2f(1.0f, 0.75f), V2f(0.0f, 0.75f)},
                   1.0f);
        body->setBodyType(b2_dynamicBody);
        if (bird) attach<TulvarGames::BirdFlyingMovement>(body->getNode(), TulvarGames::BirdFlyingMovement::Def());
        CarriedByWind::Def def;
        def.useInterpolatedForce = interpolated;
        return attach<CarriedByWind>(body->getNode(), def);
    }
    static TUL::Box2dBody* bodyOf(CarriedByWind* wind) { return wind->getNode()->getComponent<TUL::Box2dBody>(); }
    template <class Work> static void quietly(Work&& work) { KestraneTest::quietly(work); }
};

TEST_F(CarriedByWindTest, ABodyIsPushedWithFourTimesTheWindAtItsCentreOfMass) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(3.0f, 0.0f), V2f(0.0f, 1.0f));
    CarriedByWind* crate = carried("crate", V2f(0.0f, 0.0f));
    TUL::Box2dBody* body = bodyOf(crate);
    const float mass = body->b2body()->GetMass();
    ASSERT_GT(mass, 0.0f);

    step();
    EXPECT_EQ(V2f(3.0f, 1.0f), crate->appliedForce());
    // One fixed step of (12, 4): dv = F / m x 1/180, and no turn.
    EXPECT_NEAR(12.0f / mass / 180.0f, body->velocity().x, 1e-5f);
    EXPECT_NEAR(4.0f / mass / 180.0f, body->velocity().y, 1e-5f);
    EXPECT_NEAR(0.0f, body->b2body()->GetAngularVelocity(), 1e-6f);

    // The property reads the same and is never saved.
    const TUL::PropertyBase* applied = crate->findProperty("appliedForce");
    ASSERT_NE(nullptr, applied);
    V2f read(0.0f, 0.0f);
    ASSERT_TRUE(applied->getValue(crate, read));
    EXPECT_EQ(V2f(3.0f, 1.0f), read);
    EXPECT_FALSE(applied->serialisable);
}

TEST_F(CarriedByWindTest, OnTheBirdNothingIsPushedAndTheWindIsPublished) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(3.0f, 0.0f), V2f(0.0f, 1.0f));
    CarriedByWind* bird = carried("bird", V2f(0.0f, 0.0f), false, true);
    EXPECT_TRUE(bird->hasFlyingMovement());
    step();
    step();
    EXPECT_EQ(V2f(3.0f, 1.0f), bird->appliedForce());
    EXPECT_EQ(V2f(0.0f, 0.0f), bodyOf(bird)->velocity());
}

TEST_F(CarriedByWindTest, WindThatCancelsOrIsNotThereReadsZeroAndPushesNothing) {
    ForceGrid* wind = grid();
    blow(wind, V2f(0.0f, 0.0f), V2f(3.0f, -2.0f), V2f(-3.0f, 2.0f));
    blow(wind, V2f(12.0f, 0.0f), V2f(5e-7f, 0.0f), V2f(0.0f, 5e-7f));
    for (ForceGrid::Cell& cell : wind->cells)
        if (cell.staticForce == V2f(0.0f, 0.0f)) cell.staticForce = V2f(0.0f, 2.0f);
    const struct {
        const char* name;
        V2f at;
    } cases[] = {
        {"cancelling", V2f(0.0f, 0.0f)},
        {"tiny", V2f(12.0f, 0.0f)},
        {"outside", V2f(200.0f, 0.0f)},
    };
    std::vector<CarriedByWind*> bodies;
    for (const auto& c : cases) bodies.push_back(carried(c.name, c.at));
    CarriedByWind* blown = carried("blown", V2f(24.0f, 0.0f));
    for (int i = 0; i < 3; ++i) step();
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(V2f(0.0f, 0.0f), bodies[i]->appliedForce());
        EXPECT_EQ(V2f(0.0f, 0.0f), bodyOf(bodies[i])->velocity());
    }
    EXPECT_EQ(V2f(0.0f, 2.0f), blown->appliedForce());
    EXPECT_GT(bodyOf(blown)->velocity().y, 0.0f);
}

TEST_F(CarriedByWindTest, InterpolatedWindIsSampledAtTheBodyAndEndsBeforeTheLastTwoColumns) {
    ForceGrid* wind = grid();
    for (ForceGrid::Cell& cell : wind->cells) cell.staticForce = V2f(2.0f, 0.0f);
    // The second-last column (18) is centred on x = 48.
    CarriedByWind* edge = carried("edge", V2f(48.0f, 0.0f), true);
    CarriedByWind* inner = carried("inner", V2f(0.0f, 0.0f), true);
    step();
    EXPECT_EQ(V2f(0.0f, 0.0f), edge->appliedForce());
    EXPECT_EQ(V2f(0.0f, 0.0f), bodyOf(edge)->velocity());
    EXPECT_EQ(V2f(2.0f, 0.0f), inner->appliedForce());
    EXPECT_NEAR(8.0f / bodyOf(inner)->b2body()->GetMass() / 180.0f, bodyOf(inner)->velocity().x, 1e-5f);
    // The cell lookup there still finds the cell's wind.
    CarriedByWind* plain = carried("plain", V2f(48.0f, 0.0f));
    step();
    EXPECT_EQ(V2f(2.0f, 0.0f), plain->appliedForce());
}

TEST_F(CarriedByWindTest, NoGridNodeNoBodyOrAGoneGridGiveNoWind) {
    ForceGrid* elsewhere = grid("someOtherGrid");
    for (ForceGrid::Cell& cell : elsewhere->cells) cell.staticForce = V2f(1.0f, 1.0f);
    CarriedByWind* unbound = carried("unbound", V2f(0.0f, 0.0f));
    EXPECT_EQ(nullptr, unbound->forceGrid());

    ForceGrid* wind = grid();
    for (ForceGrid::Cell& cell : wind->cells) cell.staticForce = V2f(1.0f, 1.0f);
    // A node without a body, even a bird's.
    TUL::Node* ghost = TUL::Node::create("ghost", TUL::Symbol());
    attach<TulvarGames::BirdFlyingMovement>(ghost, TulvarGames::BirdFlyingMovement::Def());
    CarriedByWind* bodiless = attach<CarriedByWind>(ghost, CarriedByWind::Def());
    CarriedByWind* crate = carried("crate", V2f(0.0f, 0.0f));
    ASSERT_EQ(wind, crate->forceGrid());
    step();
    EXPECT_EQ(V2f(0.0f, 0.0f), unbound->appliedForce());
    EXPECT_EQ(V2f(0.0f, 0.0f), bodyOf(unbound)->velocity());
    EXPECT_EQ(V2f(0.0f, 0.0f), bodiless->appliedForce());
    EXPECT_EQ(V2f(1.0f, 1.0f), crate->appliedForce());

    // The grid goes with its node: the handle no longer reaches it.
    TUL::Node::destroy(wind->getNode(), false);
    step();
    EXPECT_EQ(nullptr, crate->forceGrid());
    EXPECT_EQ(V2f(0.0f, 0.0f), crate->appliedForce());
}

TEST_F(CarriedByWindTest, StagesDefAndAnInactiveNode) {
    grid();
    TUL::Node* node = TUL::Node::create("sleeper", TUL::Symbol());
    node->setActive(false);
    CarriedByWind::Def def;
    def.useInterpolatedForce = true;
    CarriedByWind* wind = attach<CarriedByWind>(node, def);
    // Stage 3 does not deactivate it, and it starts without a Def of its own.
    EXPECT_TRUE(wind->isActive());
    EXPECT_EQ(nullptr, wind->ownDef());
    EXPECT_FALSE(wind->noSave());
    EXPECT_FALSE(wind->hasFlyingMovement());
    EXPECT_NE(nullptr, wind->forceGrid());
    EXPECT_TRUE(wind->useInterpolatedForce);
    std::unique_ptr<TUL::Component::Def> written(wind->createDef());
    EXPECT_TRUE(static_cast<CarriedByWind::Def*>(written.get())->useInterpolatedForce);
    EXPECT_FALSE(static_cast<const CarriedByWind::Def*>(wind->defaultDef())->useInterpolatedForce);
    wind->readDef(wind->defaultDef(), true);
    EXPECT_FALSE(wind->useInterpolatedForce);

    // A slot used again starts afresh.
    wind->setOwnDef(wind->createDef());
    wind->setNoSave(true);
    const TUL::PoolHandle old = wind->handle();
    TUL::Node::destroy(node, false);
    TUL::Node* next = TUL::Node::create("next", TUL::Symbol());
    auto* again = static_cast<CarriedByWind*>(
        next->addComponent(static_cast<TUL::u16>(CarriedByWind::s_componentType.id), nullptr));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(old.index(), again->handle().index());
    EXPECT_EQ(nullptr, again->ownDef());
    EXPECT_FALSE(again->noSave());
    EXPECT_EQ(nullptr, again->forceGrid());
    EXPECT_EQ(V2f(0.0f, 0.0f), again->appliedForce());
}

} // namespace
} // namespace KestraneTest
