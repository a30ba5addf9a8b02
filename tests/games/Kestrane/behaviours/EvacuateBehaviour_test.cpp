// Evacuating to a free spot: the order of the candidates around the
// creature, widening and wrapping circles, what the ray counts as in the
// way, and what entering and leaving do to the Navigate.
#include <cmath>
#include <memory>
#include <vector>
#include "../creatures/ShardFollowTestSupport.h"
#include "Kestrane/behaviours/EvacuateBehaviour.h"
#include "Kestrane/creatures/GameBrain.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/SoftCollision.h"

namespace KestraneTest {

using namespace TUL;

namespace {

using TulvarGames::EvacuateBehaviour;
using TulvarGames::GameBrain;

class EvacuateTest : public ShardFollowFixture {
protected:
    struct Creature : CreatureParts {
        GameBrain* brain = nullptr;
        EvacuateBehaviour* evacuate = nullptr;
        Box2dFixture* fixture = nullptr;
        void enter() const { brain->setCurrentStateName(Symbol("lost")); }
        void leave() const { brain->setCurrentStateName(Symbol("routine")); }
    };
    // A creature at the origin on a small static body of its own (group 3),
    // its evacuation bound to "lost" (entered by name only).
    Creature creature(f32 startDistance = 10.0f) {
        // One step takes up what the clock has left over: each step() of
        // the test is then one fixed step.
        step();
        Creature c;
        static_cast<CreatureParts&>(c) = creatureParts(V2f(0.0f, 0.0f), [&](Node* node) {
            c.brain = part<GameBrain>(node, GameBrain::Def());
        });
        auto* body = static_cast<Box2dBody*>(c.node->addComponent(static_cast<u16>(Box2dBody::s_componentType.id), nullptr));
        body->setBodyType(b2_staticBody);
        c.fixture = addBox(c.node, V2f(0.4f, 0.4f), 1.0f);
        EvacuateBehaviour::Def def;
        def.state = Symbol("lost");
        def.startDistance = startDistance;
        c.evacuate = part<EvacuateBehaviour>(c.node, def);
        c.node->initialize(nullptr);
        c.fixture->setGroupIndex(3);
        c.pilot->setEnabled(false);
        return c;
    }
    static V2f onCircle(f32 radius, f32 angle) { return V2f(radius * std::sin(angle), radius * std::cos(angle)); }
    // Only the cell of the point is open, in a grid of 11 x 11 cells
    // around it (every cell outside the grid is a wall too). The boxes that
    // marked the walls then leave the world: the ray meets only the walls
    // a test lays.
    void passable(const Creature& c, V2f point) {
        const V2f corner(std::floor(point.x) - 5.0f, std::floor(point.y) - 5.0f);
        openOnly(c, V4f(corner.x, corner.y, 11.0f, 11.0f), {point});
        pathGrid->removeBlocks();
    }
    void passableAll(const Creature& c) { openGrid(c, V4f(-30.0f, -30.0f, 61.0f, 61.0f)); }
    // A static wall of the category "environment" around the point.
    Node* wall(V2f at, V2f half, i16 group = 0) {
        Box2dBody* body = box("wall", at, half, b2_staticBody);
        Box2dFixture* fixture = body->getNode()->getComponent<Box2dFixture>();
        fixture->setCollisionCategoryBits(2);
        body->getNode()->initialize(nullptr);
        if (group != 0) fixture->setGroupIndex(group);
        return body->getNode();
    }
};

TEST_F(EvacuateTest, CandidatesAlternateAroundUpAndEnteringAgainGoesOnWithTheNext) {
    EXPECT_FLOAT_EQ(EvacuateBehaviour::candidateAngle(1), 0.1f);
    EXPECT_FLOAT_EQ(EvacuateBehaviour::candidateAngle(2), -0.2f);
    EXPECT_FLOAT_EQ(EvacuateBehaviour::candidateAngle(31), 3.1f);
    EXPECT_FLOAT_EQ(EvacuateBehaviour::candidateAngle(32), -3.2f);
    EXPECT_GT(EvacuateBehaviour::candidateAngle(33), 3.1415927f);

    Creature c = creature();
    passableAll(c);
    c.enter();
    EXPECT_FALSE(c.evacuate->foundTarget());
    step();
    ASSERT_TRUE(c.evacuate->foundTarget());
    EXPECT_TRUE(near2(c.navigate->target(), V2f(0.998f, 9.950f), 1e-3f));
    EXPECT_FALSE(c.navigate->usePathFinder()) << "straight there";
    EXPECT_TRUE(c.navigate->savedUsePathFinder());
    const V2f first = c.navigate->target();
    step();
    EXPECT_EQ(c.navigate->target(), first) << "found: no more search";

    c.leave();
    EXPECT_FALSE(c.evacuate->foundTarget());
    EXPECT_TRUE(c.navigate->usePathFinder());
    EXPECT_EQ(c.navigate->target(), first) << "the target stays";
    c.enter();
    step();
    EXPECT_TRUE(near2(c.navigate->target(), V2f(-1.987f, 9.801f), 1e-3f)) << "the angles went on";
}

TEST_F(EvacuateTest, TheLastCandidatesLieBesideDownAndTheNextEndsTheCircle) {
    Creature c = creature();
    // Only around straight down: the first candidates there are k = 31 and 32.
    passable(c, onCircle(10.0f, 3.1f));
    c.enter();
    step();
    ASSERT_TRUE(c.evacuate->foundTarget());
    EXPECT_TRUE(near2(c.navigate->target(), onCircle(10.0f, 3.1f), 1e-4f));
    EXPECT_GT(c.navigate->target().x, 0.0f);
    EXPECT_EQ(c.evacuate->angleIndex(), 31);
    c.leave();
    c.enter();
    step();
    EXPECT_TRUE(near2(c.navigate->target(), onCircle(10.0f, -3.2f), 1e-4f));
    EXPECT_GT(c.navigate->target().x, 0.0f);
    c.leave();
    c.enter();
    step();
    EXPECT_FALSE(c.evacuate->foundTarget()) << "k = 33 ends the circle";
    EXPECT_EQ(c.evacuate->angleIndex(), 0);
    EXPECT_FLOAT_EQ(c.evacuate->distance, 20.0f);
}

TEST_F(EvacuateTest, ABlockedCircleWidensAndTheSearchWrapsPastAThousand) {
    Creature c = creature();
    passable(c, onCircle(20.0f, 0.1f));
    c.enter();
    step();
    EXPECT_FALSE(c.evacuate->foundTarget());
    EXPECT_FLOAT_EQ(c.evacuate->distance, 20.0f);
    step();
    ASSERT_TRUE(c.evacuate->foundTarget());
    EXPECT_TRUE(near2(c.navigate->target(), onCircle(20.0f, 0.1f), 1e-3f)) << "the wider circle from +0.1";

    // 995 is searched, 1005 is not: the next step starts over at 10.
    c.leave();
    passable(c, onCircle(1005.0f, 0.1f));
    c.enter();
    c.evacuate->distance = 995.0f;
    step();
    EXPECT_FLOAT_EQ(c.evacuate->distance, 1005.0f);
    step();
    EXPECT_FALSE(c.evacuate->foundTarget());
    EXPECT_FLOAT_EQ(c.evacuate->distance, 20.0f) << "10 was searched in place of 1005";

    // A start beyond a thousand searches its one circle every step.
    Node::destroyAll();
    Creature far = creature(1500.0f);
    far.enter();
    for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_FLOAT_EQ(far.evacuate->distance, 1510.0f);
    }
    passable(far, onCircle(1500.0f, 0.1f));
    step();
    EXPECT_TRUE(far.evacuate->foundTarget());
}

TEST_F(EvacuateTest, TheRayIsStoppedByWallsButNotBySoftObstaclesOrItsOwnGroup) {
    struct Case {
        const char* what;
        bool soft;
        i16 group;
        int foundAngle;  // k of the spot taken
    };
    const Case cases[] = {
        {"a wall in the way of the first", false, 0, 2},
        {"a soft obstacle", true, 0, 1},
        {"a fixture of the creature's own group", false, 3, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Node::destroyAll();
        Creature c = creature();
        passableAll(c);
        Node* obstacle = wall(V2f(0.5f, 5.0f), V2f(0.3f, 0.3f), k.group);
        if (k.soft) {
            part<SoftCollision>(obstacle, SoftCollision::Def());
            obstacle->raiseComponentStage(obstacle->getComponent<SoftCollision>());
        }
        step();
        c.enter();
        step();
        ASSERT_TRUE(c.evacuate->foundTarget());
        EXPECT_TRUE(near2(c.navigate->target(), onCircle(10.0f, EvacuateBehaviour::candidateAngle(k.foundAngle)), 1e-3f));
    }
}

TEST_F(EvacuateTest, WithoutAPathfinderNoSpotIsPassable) {
    Creature c = creature();
    c.node->removeComponent(c.finder, true);
    c.enter();
    for (int i = 0; i < 5; ++i) step();
    EXPECT_FALSE(c.evacuate->foundTarget());
    EXPECT_FLOAT_EQ(c.evacuate->distance, 60.0f);
    std::unique_ptr<Component::Def> written(c.evacuate->createDef());
    EXPECT_FLOAT_EQ(static_cast<const EvacuateBehaviour::Def*>(written.get())->distance, 60.0f)
        << "the current radius is what is written";
}

} // namespace
} // namespace KestraneTest
