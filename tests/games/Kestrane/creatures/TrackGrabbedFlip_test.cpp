// A grabbing bird turns to face the way the tagged object it holds faces,
// one flip at a time, and keeps its facing after the release.
#include "../bird/BirdBodyTestSupport.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/creatures/TrackGrabbedFlip.h"
#include "components/animation/AnimationController.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

class TrackGrabbedFlipTest : public BirdBodyFixture {
protected:
    // A grabbing bird with a controller and the tracking of these tags.
    BodyBird holder(std::vector<FixedSymbol> tags = {FixedSymbol("rabbit")}) {
        BirdBodyParts parts;
        parts.grabber = true;
        parts.extras = [this, tags](Node* node, std::vector<Component*>& made) {
            own = part<AnimationController>(node, AnimationController::Def(), made);
            TrackGrabbedFlip::Def def;
            def.tags = tags;
            track = part<TrackGrabbedFlip>(node, def, made);
        };
        testing::internal::CaptureStderr();
        BodyBird b = bird(parts);
        testing::internal::GetCapturedStderr();
        return b;
    }
    // A held object facing the other way, tagged rabbit unless told, with
    // a controller of its own when asked.
    Node* prey(bool tagged = true, bool withController = true) {
        Node* node = makeBody("prey", V2f(0.0f, 48.0f))->getNode();
        if (tagged) node->addTags(u64(1) << 6, false);
        if (withController) {
            std::vector<Component*> made;
            theirs = part<AnimationController>(node, AnimationController::Def(), made);
            testing::internal::CaptureStderr();
            for (u32 stage : {2u, 3u, 4u}) theirs->setInitStage(stage);
            testing::internal::GetCapturedStderr();
            theirs->setFlipped(true);
        }
        return node;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    AnimationController* own = nullptr;
    AnimationController* theirs = nullptr;
    TrackGrabbedFlip* track = nullptr;
};

TEST_F(TrackGrabbedFlipTest, TheBirdTurnsOnceToFaceTheHeldObject) {
    BodyBird b = holder();
    EXPECT_EQ(track->tagMask(), u64(1) << 6);
    b.grabber->hold(prey());
    ASSERT_TRUE(theirs->isMirrored());
    ASSERT_FALSE(own->isMirrored());
    track->update(UpdatePhase::FixedLogic);
    const f32 target = own->flipTarget;
    EXPECT_NE(target, 0.0f) << "a flip started";
    track->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(own->flipTarget, target) << "one flip until it ends";
    ASSERT_TRUE(runUntil([&] { return own->flipTarget == 0.0f; }, 3.0));
    EXPECT_TRUE(own->isMirrored());
    track->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(own->flipTarget, 0.0f) << "the same facing does nothing";

    // After the release the bird keeps its facing.
    b.grabber->letGo(true);
    theirs->setFlipped(false);
    frames(30);
    EXPECT_TRUE(own->isMirrored());
}

TEST_F(TrackGrabbedFlipTest, WhileTheHeldObjectFlipsTheBirdWaitsThenComparesAgain) {
    BodyBird b = holder();
    b.grabber->hold(prey());
    // The held object is in the middle of a flip (its physics finishes
    // flips of held bodies at once, so the test stands in for one).
    theirs->flipTarget = 1.0f;
    track->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(own->flipTarget, 0.0f) << "waits for the held object's flip";
    theirs->setFlipped(true);
    ASSERT_EQ(theirs->flipTarget, 0.0f);
    track->update(UpdatePhase::FixedLogic);
    EXPECT_NE(own->flipTarget, 0.0f) << "compares again and follows";
}

TEST_F(TrackGrabbedFlipTest, UntaggedUnknownTagsOrNoControllerAreNeverFollowed) {
    struct Row {
        const char* name;
        std::vector<FixedSymbol> tags;
        bool tagged, controller;
    } rows[] = {
        {"held node without the tag", {FixedSymbol("rabbit")}, false, true},
        {"a name that is no tag", {FixedSymbol("noSuchTag")}, true, true},
        {"no tags", {}, true, true},
        {"held node without a controller", {FixedSymbol("rabbit")}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyBird b = holder(row.tags);
        b.grabber->hold(prey(row.tagged, row.controller));
        frames(20);
        EXPECT_FALSE(own->isMirrored());
        EXPECT_EQ(own->flipTarget, 0.0f);
        Node::destroyAll();
    }
}

TEST_F(TrackGrabbedFlipTest, WithoutAControllerItLogsOnceAndDoesNothing) {
    BirdBodyParts parts;
    parts.grabber = true;
    parts.extras = [this](Node* node, std::vector<Component*>& made) {
        TrackGrabbedFlip::Def def;
        def.tags = {FixedSymbol("rabbit")};
        track = part<TrackGrabbedFlip>(node, def, made);
    };
    testing::internal::CaptureStderr();
    BodyBird b = bird(parts);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("TrackGrabbedFlip on bird: no AnimationController"), std::string::npos) << logged;
    b.grabber->hold(prey());
    track->update(UpdatePhase::FixedLogic);
    EXPECT_EQ(theirs->flipTarget, 0.0f);
}

} // namespace
} // namespace KestraneTest
