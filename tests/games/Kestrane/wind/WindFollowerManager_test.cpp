// The wind-follower manager with real spawners and followers: the
// followers its node's spawners make at start-up, the settings it hands
// them, the camera test that switches them and the jumpTime it moves over
// time from its activation.
#include <gtest/gtest.h>

#include <tinyxml.h>
#include <vector>
#include "Kestrane/wind/ForceGridWindMovement.h"
#include "Kestrane/wind/WindFollowerManager.h"
#include "components/logic/Spawner.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/TemplateManager.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGridWindMovement;
using TUL::V2f;
using TulvarGames::WindFollowerManager;

// The leaf's own values differ from the ones the tests hand over (jumpTime 0.7 against 2 to 6,
// requiredForce "1 30" against "0 5"), so an assertion can tell a copied setting from a kept one.
const char* const kLeafTemplates = R"(<root>
	<node templateName="Leaf">
		<SpriteRenderer size="2 2" />
		<ForceGridWindMovement jumpTime="0.7" jumpTimeRange="0.4" speed="0" accelerationFactor="0" requiredForce="1 30" />
	</node>
</root>)";

class WindFollowerManagerTest : public WindPaintFixture {
protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs without the "Leaf"
    // template.
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
        // Force and magnitude are separate fields, and writing one doesn't update the other, so
        // both are set. The strength 5 lies between the two numbers of the template's
        // requiredForce, 1 and 30.
        for (TUL::ForceGrid::Cell& cell : grid->cells) {
            cell.staticForce = V2f(5.0f, 0.0f);
            cell.staticMagnitude = 5.0f;
        }
        TUL::TemplateManager::instance().clear();
        // The document is a member, so the parsed elements live as long as the fixture and not
        // just until SetUp returns.
        document.Parse(kLeafTemplates);
        ASSERT_FALSE(document.Error());
        TUL::TemplateManager::instance().load(document.RootElement()->FirstChildElement(), TUL::Sym::level);
        ASSERT_NE(nullptr, TUL::TemplateManager::instance().getNodeTemplate(TUL::Symbol("Leaf")));
    }
    void TearDown() override {
        // The nodes made from the templates go before the templates themselves. The base TearDown
        // calls destroyAll again, then on an emptied scene.
        TUL::Node::destroyAll();
        TUL::TemplateManager::instance().clear();
        WindPaintFixture::TearDown();
    }
    // A manager on a node at the position with a spawner of three leaves
    // (and a sprite of that size for its bounds).
    WindFollowerManager* manager(WindFollowerManager::Def def, V2f at = V2f(0.0f, 0.0f), TUL::u32 leaves = 3) {
        // The node gets its position and refreshed paths before any component is attached, so the
        // components start at the final place.
        TUL::Node* node = TUL::Node::create("leaves", TUL::Symbol());
        node->setPosition(at);
        refreshPaths(node);
        TUL::SpriteRenderer::Def look;
        look.size = V2f(10.0f, 10.0f);
        TUL::Spawner::Def spawn;
        spawn.templateName = TUL::Symbol("Leaf");
        spawn.amount = leaves;
        spawn.poolSize = leaves;
        WindFollowerManager* made = nullptr;
        // The manager is attached last, because it takes its followers from the spawners that its
        // node already has at start-up. The lambda can't return the component through quietly,
        // which gives back the captured error text, so it writes to a captured pointer.
        quietly([&] {
            attach<TUL::SpriteRenderer>(node, look);
            attach<TUL::Spawner>(node, spawn);
            made = attach<WindFollowerManager>(node, def);
        });
        return made;
    }
    // Followers are pool handles, not pointers. One for which movementOf gives null is left out,
    // so the result can be shorter than followers(). Tests that loop over it check the size first
    // where an empty list would let the loop pass without a single assertion.
    static std::vector<ForceGridWindMovement*> movements(const WindFollowerManager* m) {
        std::vector<ForceGridWindMovement*> found;
        for (TUL::PoolHandle follower : m->followers())
            if (ForceGridWindMovement* movement = WindFollowerManager::movementOf(follower)) found.push_back(movement);
        return found;
    }
    // These are copies taken at the time of the call; call it again after more frames to see new
    // values.
    static std::vector<float> jumpTimes(const WindFollowerManager* m) {
        std::vector<float> times;
        for (ForceGridWindMovement* movement : movements(m)) times.push_back(movement->jumpTime);
        return times;
    }

    TUL::ForceGrid* grid = nullptr;
    TiXmlDocument document;
};

TEST_F(WindFollowerManagerTest, TheSpawnersFollowersGetTheManagersSettings) {
    // jumpTimeRange is left at its default here, which is the case in which the manager doesn't
    // touch the lifetimes of its leaves.
    WindFollowerManager::Def def;
    def.onlySpawnInside = true;
    def.requiredForce = V2f(0.0f, 5.0f);
    WindFollowerManager* m = manager(def);
    ASSERT_EQ(3u, m->followers().size());
    const std::vector<ForceGridWindMovement*> found = movements(m);
    ASSERT_EQ(3u, found.size());
    for (ForceGridWindMovement* f : found) {
        EXPECT_EQ(V2f(0.0f, 5.0f), f->requiredForce());
        EXPECT_EQ(m->getNode(), f->spawnInsideNode());
        // Without a jumpTimeRange their own lifetimes stay.
        EXPECT_EQ(0.7f, f->jumpTime);
        EXPECT_EQ(0.4f, f->jumpTimeRange);
    }
    // Followers spawn inside the manager's bounds (-5, -5) to (5, 5).
    ticks(30);
    // The sprite is 10 by 10 around the origin, so each coordinate may reach 5 in size; the small
    // addition only allows for rounding.
    for (ForceGridWindMovement* f : found) {
        const V2f at = f->getNode()->position();
        EXPECT_LE(std::fabs(at.x), 5.0f + 1e-4f);
        EXPECT_LE(std::fabs(at.y), 5.0f + 1e-4f);
    }
    // x at -1 is not copied.
    TUL::Node::destroyAll();
    // destroyAll took the node of the old grid along, so the pointer has to be replaced before
    // anything reads it.
    grid = makeGrid();
    WindFollowerManager::Def keep;
    // The -1 rejects the pair as a whole: the 5 in y isn't copied either, and the leaves keep (1,
    // 30) from their template.
    keep.requiredForce = V2f(-1.0f, 5.0f);
    for (ForceGridWindMovement* f : movements(manager(keep))) EXPECT_EQ(V2f(1.0f, 30.0f), f->requiredForce());
}

TEST_F(WindFollowerManagerTest, JumpTimeRunsFromTheFirstToTheSecondValueAndThenStops) {
    WindFollowerManager::Def def;
    def.jumpTimeRange = V2f(2.0f, 6.0f);
    def.jumpTimeInterpolationDuration = 10.0f;
    WindFollowerManager* m = manager(def);
    // The run is measured from the manager's activation and not from time 0, so every expected
    // value below is relative to this.
    const float start = m->activationTime();
    // No frame has run yet: the first value and the cleared spread are already written during
    // start-up.
    for (ForceGridWindMovement* f : movements(m)) {
        EXPECT_EQ(2.0f, f->jumpTime);
        EXPECT_EQ(0.0f, f->jumpTimeRange);
    }
    // Five seconds are about 300 frames, so the limit of 400 leaves room. Halfway through, the
    // expected value is 2 + 4 * 5 / 10 = 4; the formula uses the real time of the frame, which may
    // lie slightly past the 5 s.
    ASSERT_TRUE(tickUntil([&] { return now() >= start + 5.0f; }, 400));
    for (float t : jumpTimes(m)) EXPECT_NEAR(2.0f + 4.0f * (now() - start) / 10.0f, t, 1e-4f);
    ASSERT_TRUE(tickUntil([&] { return now() >= start + 10.0f; }, 400));
    ASSERT_EQ(3u, jumpTimes(m).size());
    // A frame ending on the 10 s writes 6 itself; one past it writes
    // nothing and leaves the value of the frame before, short by a frame.
    for (float t : jumpTimes(m)) EXPECT_NEAR(6.0f, t, 4.0f / 10.0f / 60.0f + 1e-4f);
    // Two more frames put the clock clearly past the end, since a frame that lands exactly on it
    // still writes. The 9 lies outside 2 to 6, so any later write by the manager would show.
    ticks(2);
    for (ForceGridWindMovement* f : movements(m)) f->jumpTime = 9.0f;
    ticks(30);
    for (float t : jumpTimes(m)) EXPECT_EQ(9.0f, t) << "nothing is written after the end";
}

TEST_F(WindFollowerManagerTest, WithoutADurationLaterFramesKeepTheFirstValue) {
    WindFollowerManager::Def def;
    def.jumpTimeRange = V2f(2.0f, 6.0f);
    WindFollowerManager* m = manager(def);
    ASSERT_EQ(3u, jumpTimes(m).size()) << "the spawner's three leaves follow";
    ticks(30);
    // Half a second has passed, yet the second value, 6, has no influence without a duration.
    const std::vector<float> later = jumpTimes(m);
    ASSERT_EQ(3u, later.size());
    for (float t : later) EXPECT_EQ(2.0f, t);
}

TEST_F(WindFollowerManagerTest, OnlyTheUserInterfaceCameraSwitchesEveryFollowerOffAfterItsFlight) {
    // The fixture's camera1 is replaced by one with the same view, so only its name can explain
    // why the manager collects no camera.
    TUL::RenderManager::instance().clearCameras();
    auto* ui = new TUL::Camera2D("cameraUI");
    ui->viewBounds = TUL::V4f(-60.0f, -30.0f, 60.0f, 30.0f);
    TUL::RenderManager::instance().registerCamera(ui);
    TUL::RenderManager::instance().cameraList().push_back(ui);
    WindFollowerManager::Def def;
    def.needsCameras = true;
    def.onlySpawnInside = true;
    def.jumpTimeRange = V2f(2.0f, 6.0f);
    def.jumpTimeInterpolationDuration = 1.0f;
    WindFollowerManager* m = manager(def);
    EXPECT_TRUE(m->cameras().empty());
    tick();
    EXPECT_FALSE(m->insideCamera());
    // After a single frame a leaf may be in flight and marked, or already inactive; both are
    // accepted.
    for (ForceGridWindMovement* f : movements(m)) EXPECT_TRUE(f->deactivateAfterJump() || !f->isActive());
    // Each goes at the end of its current flight.
    ASSERT_TRUE(tickUntil([&] {
        // The condition holds once no follower is active. The limit of 300 frames is 5 s, well
        // above the jumpTime of 2 s that the leaves hold.
        for (ForceGridWindMovement* f : movements(m))
            if (f->isActive()) return false;
        return true;
    }, 300));
    // Another second is the whole interpolation duration, so a manager that still interpolated
    // would have moved the value off 2 by now.
    ticks(60);
    for (float t : jumpTimes(m)) EXPECT_EQ(2.0f, t) << "nothing is interpolated";
}

TEST_F(WindFollowerManagerTest, TheCameraTestUsesTheScaledViewAndSwitchesOnlyOnAChange) {
    // camera1 sees (-60, -30) to (60, 30); the manager's box is (75..85, -5..5).
    const struct {
        // At factor 1 the view ends at x = 60, left of the box, which begins at 75. At factor 2 it
        // reaches 120 and takes the box in. In the last row the box is outside again, but without
        // needsCameras that doesn't count.
        bool needsCameras;
        float factor;
        bool switchedOff;
    } cases[] = {{true, 1.0f, true}, {true, 2.0f, false}, {false, 1.0f, false}};
    for (const auto& c : cases) {
        // The number names the failing row: 11, 12 and 1 for the three cases in order.
        SCOPED_TRACE(c.factor + (c.needsCameras ? 10.0f : 0.0f));
        // Each row starts from an empty scene, so no manager or follower of the row before is
        // left; the grid goes too and is made anew.
        TUL::Node::destroyAll();
        grid = makeGrid();
        WindFollowerManager::Def def;
        def.needsCameras = c.needsCameras;
        def.insideCameraFactor = c.factor;
        WindFollowerManager* m = manager(def, V2f(80.0f, 0.0f));
        // The camera is collected even in the row that doesn't need cameras; only the use of the
        // test differs.
        ASSERT_EQ(1u, m->cameras().size());
        tick();
        EXPECT_EQ(!c.switchedOff, m->insideCamera());
        for (ForceGridWindMovement* f : movements(m)) EXPECT_EQ(c.switchedOff, f->deactivateAfterJump());
    }
}

TEST_F(WindFollowerManagerTest, ADestroyedFollowerIsSkipped) {
    WindFollowerManager::Def def;
    def.jumpTimeRange = V2f(2.0f, 6.0f);
    def.jumpTimeInterpolationDuration = 10.0f;
    // The manager sits at the origin, inside camera1's view, so the camera test passes and the
    // interpolation goes on.
    def.needsCameras = true;
    WindFollowerManager* m = manager(def);
    ASSERT_EQ(3u, m->followers().size());
    // The middle follower is taken, so the survivors lie on both sides of the stale handle and a
    // loop that stopped there would miss the last one.
    TUL::Node::destroy(TUL::Node::get(m->followers()[1]), false);
    ticks(60);
    const std::vector<float> times = jumpTimes(m);
    ASSERT_EQ(2u, times.size());
    // After 60 frames, one second, the value is about 2 + 4 * 1 / 10 = 2.4.
    for (float t : times) EXPECT_GT(t, 2.0f);
}

} // namespace
} // namespace KestraneTest
