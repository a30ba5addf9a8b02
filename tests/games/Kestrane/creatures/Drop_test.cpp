// A flying creature folds its wings exactly while its target lies below it
// in direct sight, far enough and within its drop angle.
#include <cmath>
#include "FlightTestSupport.h"
#include "Kestrane/creatures/Drop.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Gives a flying bird a Drop, sends it towards a target with navigateTo and reads the folding flag
// that Drop writes to the pilot. The flag is true only with direct sight, a distance above 5 and
// an angle from straight down within maxDropAngle. Both member pointers belong to the bird built
// last, so the scene is reset before another one is built.
class DropTest : public CreatureFlightFixture {
protected:
    BodyBird dropping(f32 maxDropAngle) {
        Drop::Def def;
        def.maxDropAngle = maxDropAngle;
        // Swallows what building the bird logs. The capture must end before the function returns,
        // because GoogleTest allows just one stderr capture at a time.
        testing::internal::CaptureStderr();
        BodyBird b = flyingBird(straightFlight(), fly, BirdBodyParts(),
                                [&](Node* node, std::vector<Component*>& made) { drop = part<Drop>(node, def, made); });
        testing::internal::GetCapturedStderr();
        return b;
    }
    // Offset at `degrees` from straight down, `distance` away.
    static V2f offDown(f32 degrees, f32 distance) {
        const f32 a = degrees * 0.017453292f;
        return V2f(std::sin(a) * distance, -std::cos(a) * distance);
    }

    FlyToPosition* fly = nullptr;
    Drop* drop = nullptr;
};

TEST_F(DropTest, FoldsExactlyForATargetBelowInSightFarEnoughAndWithinTheAngle) {
    struct Row {
        const char* what;
        V2f offset;
        f32 maxDropAngle;
        bool folds;
    } rows[] = {
        {"straight below at 10", {0.0f, -10.0f}, 20.0f, true},
        {"30 degrees off with 20", offDown(30.0f, 10.0f), 20.0f, false},
        {"30 degrees off with 45", offDown(30.0f, 10.0f), 45.0f, true},
        {"30 degrees off to the left with 45", offDown(-30.0f, 10.0f), 45.0f, true},
        {"exactly 5 away", {0.0f, -5.0f}, 20.0f, false},
        {"just beyond 5", {0.0f, -5.01f}, 20.0f, true},
        {"above at 100 degrees with 90", offDown(100.0f, 10.0f), 90.0f, false},
        {"above at 100 degrees with 101", offDown(100.0f, 10.0f), 101.0f, true},
        {"below but beyond direct sight", {0.0f, -80.0f}, 20.0f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BodyBird b = dropping(row.maxDropAngle);
        fly->navigateTo(b.node->position() + row.offset);
        ASSERT_EQ(fly->hasDirectSight(), row.offset.y > -60.0f);
        // Starts from the opposite value, so a Drop that wrote nothing would fail in each row.
        b.pilot->setIsFolding(!row.folds);
        // Updated by hand, so the bird hasn't moved since the target was set and the limit at
        // exactly 5 holds.
        drop->update(UpdatePhase::FixedPostPhysics);
        EXPECT_EQ(b.pilot->isFolding(), row.folds);
        resetScene();
    }
}

TEST_F(DropTest, AHiddenTargetNeverFoldsAndTheFlagIsRewrittenEachFixedStepWhileActive) {
    BodyBird b = dropping(20.0f);
    // A wall between the bird and its target hides it.
    wall(b.node->position() + V2f(-5.0f, -3.0f), b.node->position() + V2f(5.0f, -3.0f), 2);
    fly->navigateTo(b.node->position() + V2f(0.0f, -10.0f));
    ASSERT_FALSE(fly->hasDirectSight());
    b.pilot->setIsFolding(true);
    oneStep();
    EXPECT_FALSE(b.pilot->isFolding());

    resetScene();
    b = dropping(20.0f);
    // At 30 below, three steps of flight don't bring the bird near the limit of 5.
    fly->navigateTo(b.node->position() + V2f(0.0f, -30.0f));
    ASSERT_TRUE(fly->hasDirectSight());
    for (int i = 0; i < 3; ++i) {
        b.pilot->setIsFolding(false);
        oneStep();
        EXPECT_TRUE(b.pilot->isFolding()) << "step " << i;
    }
    // Inactive, it writes nothing: the pilot keeps the last value.
    drop->applyActive(false);
    b.pilot->setIsFolding(false);
    oneStep();
    EXPECT_FALSE(b.pilot->isFolding());
}

TEST_F(DropTest, WithoutFlyToPositionOrPilotNothingIsWrittenAndItIsLoggedOnce) {
    Box2dBody* body = makeBody("plain", V2f(0.0f, 50.0f));
    std::vector<Component*> made;
    auto* lone = part<Drop>(body->getNode(), Drop::Def(), made);
    for (u32 stage : {2u, 3u, 4u}) lone->setInitStage(stage);
    // The capture begins after the init stages, so the line found below was logged by the updates.
    testing::internal::CaptureStderr();
    lone->update(UpdatePhase::FixedPostPhysics);
    lone->update(UpdatePhase::FixedPostPhysics);
    const std::string logged = testing::internal::GetCapturedStderr();
    const std::string line = "Drop on plain: no FlyToPosition, Pilot";
    ASSERT_NE(logged.find(line), std::string::npos) << logged;
    // Searches on from one character after the first hit; finding nothing proves that the second
    // update kept quiet.
    EXPECT_EQ(logged.find(line, logged.find(line) + 1), std::string::npos) << "once";
}

} // namespace
} // namespace KestraneTest
