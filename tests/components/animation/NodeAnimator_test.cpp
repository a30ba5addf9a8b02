// The node animator's clock: playing, ending, looping, pausing, remote and
// editor control, seeking, and what it does when its track goes away or its
// clock gives no numbers. A recording animator stands in for the node.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "AnimationTestSupport.h"
#include "components/animation/NodeAnimator.h"
#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {

// Records what the base hands a subclass: every blend and keyframe change.
class RecordedNodeAnimator : public TUL::NodeAnimator {
    TUL_COMPONENT(RecordedNodeAnimator, TUL::NodeAnimator)
public:
    struct Def : TUL::NodeAnimator::Def {};
    // One applyBlend call: both weights and the currentIndex at that moment. The index names the
    // keyframe that current weighs, and -1 stands for the start pose.
    struct Blend {
        TUL::f32 current, next;
        TUL::i32 index;
    };

    RecordedNodeAnimator() : TUL::NodeAnimator(&s_componentType) {}
    TUL::Component::Def* createDef() const override {
        auto* def = new Def();
        writeDef(def);
        return def;
    }
    // Pooled objects are reused: a new life starts with empty records.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override {
        TUL::NodeAnimator::onInitStage(def, stage);
        if (stage == 0) {
            blends.clear();
            changes.clear();
            captures = 0;
        }
    }
    void applyBlend(TUL::f32 current, TUL::f32 next) override { blends.push_back({current, next, currentIndex}); }
    // Counts the call and leaves the keyframe as it was: the tests here look at when a pose is
    // captured, not at what it holds.
    void capturePose(TUL::Animation::Keyframe&) override { ++captures; }
    void onKeyframeChanged() override { changes.push_back(currentIndex); }

    std::vector<Blend> blends;
    std::vector<TUL::i32> changes;
    int captures = 0;
};

TUL_REGISTER_COMPONENT(RecordedNodeAnimator, TUL::UpdatePhase::FrameAnimation)
void RecordedNodeAnimator::registerProperties() {}

} // namespace KestraneTest

using namespace KestraneTest;
using namespace TUL;

namespace {

// Each call of animator() builds a fresh node with a started recorder and joins its
// animationFinished event to one shared log. Tests that build an animator per case clean up at the
// end of the case themselves, since TearDown runs once per test.
class NodeAnimatorTest : public AnimationFixture {
protected:
    // A started recording animator on a node of its own.
    RecordedNodeAnimator* animator(const char* nodeName = "limb") {
        node = make(nodeName);
        auto* a = load<RecordedNodeAnimator>(node, RecordedNodeAnimator::Def());
        start(a);
        finished.listen(node, "animationFinished");
        return a;
    }
    // True for an empty record as well, so it does not prove that a blend happened.
    static bool finite(const RecordedNodeAnimator& a) {
        for (const auto& b : a.blends)
            if (!std::isfinite(b.current) || !std::isfinite(b.next)) return false;
        return true;
    }

    Node* node = nullptr;
    AnimationEventLog finished;
};

} // namespace

// Tracks run at 10 frames per second, so keyframe 10 lies at 1 s and 20 at 2 s. Wrapping moves
// startTime forward by the loop's length. At 2.5 s the raw frame is 25; the loop from 10 to 20
// takes off 10 frames, and frame 15 lies halfway through segment 1, hence 0.5 and 0.5 with a shift
// of 1 s. At 10.5 s the raw frame 105 has wrapped nine times, which leaves 15 again and a shift of
// 9 s.
TEST_F(NodeAnimatorTest, PlaybackEndsLoopsAndBlendsByTheClock) {
    struct Case {
        const char* label;
        std::vector<i32> indices;
        // A loop needs a keyframe to go back to whose index is below the last one's. The last
        // keyframe itself, a position past the list and {0, 10, 10} from 1 give no such length;
        // wrapping there could not bring the clock back before the end, so the track ends.
        i32 loopAt;
        f64 run;
        i32 state, index;
        std::size_t finishedCount;
        // Weights of the last blend, and how far startTime has moved since play. With keyframes 10
        // and 20, frame 5 blends from the captured pose at 5 / 10, with index -1.
        f32 current, next, startShift;
    } cases[] = {
        {"one keyframe at 0 ends at once", {0}, -1, 0.0, NodeAnimator::Stopped, 0, 1, 1.0f, 0.0f, 0.0f},
        {"loopAt 1 wraps once", {0, 10, 20}, 1, 2.5, NodeAnimator::Playing, 1, 0, 0.5f, 0.5f, 1.0f},
        {"loopAt 1 never ends", {0, 10, 20}, 1, 10.5, NodeAnimator::Playing, 1, 0, 0.5f, 0.5f, 9.0f},
        {"no loop ends on the last keyframe", {0, 10, 20}, -1, 2.5, NodeAnimator::Stopped, 2, 1, 1.0f, 0.0f, 0.0f},
        {"loopAt the last index ends", {0, 10, 20}, 2, 2.5, NodeAnimator::Stopped, 2, 1, 1.0f, 0.0f, 0.0f},
        {"loopAt past the list ends", {0, 10, 20}, 3, 2.5, NodeAnimator::Stopped, 2, 1, 1.0f, 0.0f, 0.0f},
        {"an empty loop ends", {0, 10, 10}, 1, 2.5, NodeAnimator::Stopped, 2, 1, 1.0f, 0.0f, 0.0f},
        {"halfway to the first keyframe", {10, 20}, -1, 0.5, NodeAnimator::Playing, -1, 0, 0.5f, 0.5f, 0.0f},
        {"equal indices: the later wins", {0, 10, 10, 20}, -1, 1.5, NodeAnimator::Playing, 2, 0, 0.5f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedNodeAnimator* a = animator();
        Animation* t = track("walk", AnimationType::Transformation, c.indices, c.loopAt);
        a->play(t);
        const f32 started = a->startTime;
        EXPECT_FLOAT_EQ(now(), started);
        EXPECT_EQ(1, a->captures) << "the pose is captured at play";
        advance(c.run);
        EXPECT_EQ(c.state, a->playbackState);
        EXPECT_EQ(c.index, a->currentIndex);
        EXPECT_EQ(c.finishedCount, finished.count());
        if (c.finishedCount) {
            EXPECT_EQ(static_cast<void*>(a), finished.payloads.front()) << "sent by the animator";
        }
        ASSERT_FALSE(a->blends.empty());
        EXPECT_NEAR(c.current, a->blends.back().current, 1e-3f);
        EXPECT_NEAR(c.next, a->blends.back().next, 1e-3f);
        EXPECT_NEAR(c.startShift, a->startTime - started, 1e-3f);
        EXPECT_TRUE(finite(*a));
        // Ended tracks stay ended.
        const std::size_t blends = a->blends.size();
        if (c.state == NodeAnimator::Stopped) {
            advance(0.5);
            EXPECT_EQ(blends, a->blends.size());
            EXPECT_EQ(c.finishedCount, finished.count());
            EXPECT_TRUE(a->animationFinished());
        }
        // Nodes go before the tracks, as in TearDown, so no live animator is left with a freed
        // track.
        Node::destroyAll();
        AnimationManager::instance().clear();
        finished.payloads.clear();
    }
}

TEST_F(NodeAnimatorTest, PausingHoldsTheClockAndAStoppedTrackRestarts) {
    RecordedNodeAnimator* a = animator();
    a->play(track("walk", AnimationType::Transformation, {0, 10, 20}));
    advance(0.5);
    a->setPaused(true);
    EXPECT_EQ(NodeAnimator::Paused, a->playbackState);
    const std::size_t blends = a->blends.size();
    // Two seconds pass on the game clock, yet elapsed() must still read 0.5 after resuming, so the
    // time spent paused may not count.
    advance(2.0);
    EXPECT_EQ(blends, a->blends.size()) << "nothing is applied while paused";
    // A second pause must not take a new pause moment or lose the state to go back to; the single
    // resume below still returns to 0.5 s.
    a->setPaused(true);
    a->setPaused(false);
    EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
    EXPECT_NEAR(0.5f, a->elapsed(), 1e-3f) << "continues where it was";
    // 0.5 s + 0.25 s is frame 7.5 of the segment from 0 to 10, which leaves the current keyframe a
    // weight of 0.25.
    advance(0.25);
    EXPECT_EQ(0, a->currentIndex);
    EXPECT_NEAR(0.25f, a->blends.back().current, 1e-3f);

    // Ended, paused and resumed: the track plays again from its start.
    advance(2.0);
    // By now 2.75 s have been played, past the end at 2 s. An ended track has nothing to continue,
    // so resuming plays it anew: new startTime, second capture, index back at 0.
    ASSERT_EQ(NodeAnimator::Stopped, a->playbackState);
    a->setPaused(true);
    advance(1.0);
    a->setPaused(false);
    EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
    EXPECT_FLOAT_EQ(now(), a->startTime);
    EXPECT_EQ(2, a->captures);
    EXPECT_EQ(0, a->currentIndex);
}

// The queue flag decides what play() does under remote control: with it the new track is stored
// and waits, without it remote control ends and the track runs at once. The current name changes
// right away in both cases.
TEST_F(NodeAnimatorTest, RemoteControlHoldsItsRecordAndQueuesOrEndsOnPlay) {
    struct Case {
        const char* label;
        bool queue;
        i32 stateAfterPlay;
    } cases[] = {{"queued", true, NodeAnimator::Remote}, {"not queued", false, NodeAnimator::Playing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedNodeAnimator* a = animator();
        Animation* walk = track("walk", AnimationType::Transformation, {0, 10, 20});
        Animation* hop = track("hop", AnimationType::Transformation, {0, 10});
        a->play(walk);
        advance(0.5);
        // The returned pointer is the animator's own startPose, so the caller steers by writing
        // into it. The index goes to -1 because no keyframe of the track is in use.
        Animation::Keyframe* record = a->setRemoteControlled(true, c.queue);
        ASSERT_EQ(&a->startPose, record);
        EXPECT_TRUE(a->isRemoteControlled());
        EXPECT_EQ(-1, a->currentIndex);
        record->setRotation(1.5f);
        a->blends.clear();
        frame(0.05);
        ASSERT_EQ(1u, a->blends.size()) << "the record is applied at every update";
        EXPECT_EQ(1.0f, a->blends.back().current);
        EXPECT_EQ(-1, a->blends.back().index);

        advance(1.0);
        a->play(hop);
        EXPECT_EQ(c.stateAfterPlay, a->playbackState);
        EXPECT_EQ(Symbol("hop"), a->currentAnimationName());
        if (c.queue) {
            advance(1.0);
            EXPECT_EQ(NodeAnimator::Remote, a->playbackState) << "the stored track waits";
            // Letting go returns null, as there is no record left to write, and starts the stored
            // track at the present time, not at the time of play().
            EXPECT_EQ(nullptr, a->setRemoteControlled(false, false));
            EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
            EXPECT_EQ(Symbol("hop"), a->currentAnimationName());
            EXPECT_FLOAT_EQ(now(), a->startTime) << "it starts from the beginning";
        }
        Node::destroyAll();
        AnimationManager::instance().clear();
    }
}

// Editor control is laid over the state that was there: leaving it brings back remote control, its
// queue flag and the activity. Locked remote control refuses the editor, so it is replaced by the
// plain kind before the second try.
TEST_F(NodeAnimatorTest, EditorControlDeactivatesAndGivesRemoteControlBack) {
    RecordedNodeAnimator* a = animator();
    a->play(track("walk", AnimationType::Transformation, {0, 10, 20}));
    a->setRemoteControlledLocked(true, false);
    a->setEditorControlled(true);
    EXPECT_EQ(NodeAnimator::RemoteLocked, a->playbackState) << "locked remote control keeps the editor out";
    EXPECT_TRUE(a->isActive());

    a->setRemoteControlled(true, true);
    a->speed = 2.0f;
    a->setEditorControlled(true);
    EXPECT_EQ(NodeAnimator::Editor, a->playbackState);
    EXPECT_FALSE(a->isActive());
    // Taking over resets the speed of 2 to 1, so seeks under the editor start out unscaled.
    EXPECT_EQ(1.0f, a->speed);
    EXPECT_EQ(&a->startPose, a->setRemoteControlled(true, false)) << "nothing changes under the editor";
    EXPECT_EQ(NodeAnimator::Editor, a->playbackState);
    a->applyActive(true);
    EXPECT_FALSE(a->isActive()) << "activation is refused under the editor";

    a->setEditorControlled(false);
    EXPECT_EQ(NodeAnimator::Remote, a->playbackState);
    EXPECT_TRUE(a->queuePlayWhileRemote);
    EXPECT_TRUE(a->isActive());
}

// seek turns seconds into a frame as seconds * rate * speed, rounded, and uses that same frame to
// find the segment and to weight it. 0.75 s at rate 10 and speed 2 is frame 15, half of segment 1.
// 0.98 s is 9.8, rounded to 10: segment 1 with next 0, where an unrounded search would still find
// segment 0. 5 s is past keyframe 20, so the last keyframe holds alone.
TEST_F(NodeAnimatorTest, SeekFindsItsSegmentAndBlendsOnTheSameScaledTime) {
    struct Case {
        const char* label;
        bool editor;
        f32 speed, seconds;
        i32 index;
        f32 next;
    } cases[] = {
        {"the track's rate", false, 1.0f, 0.5f, 0, 0.5f},
        {"the editor's 30 frames per second", true, 1.0f, 0.5f, 1, 0.5f},
        {"speed 2", false, 2.0f, 0.75f, 1, 0.5f},
        {"speed 0.5", false, 0.5f, 3.0f, 1, 0.5f},
        {"rounded up into the next segment", false, 1.0f, 0.98f, 1, 0.0f},
        {"past the end", false, 1.0f, 5.0f, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedNodeAnimator* a = animator();
        // setAnimation assigns the track without playing it: nothing is blended yet and the state
        // stays Stopped, so the one blend counted below is the seek's.
        a->setAnimation(track("walk", AnimationType::Transformation, {0, 10, 20}));
        // Comes before the speed is set, since taking editor control resets it. The rate changes
        // from the track's 10 to 30 frames per second, which makes 0.5 s frame 15.
        if (c.editor) a->setEditorControlled(true);
        a->speed = c.speed;
        a->seek(c.seconds);
        EXPECT_EQ(c.index, a->currentIndex);
        ASSERT_EQ(1u, a->blends.size());
        EXPECT_NEAR(c.next, a->blends.back().next, 1e-4f);
        EXPECT_NEAR(1.0f - c.next, a->blends.back().current, 1e-4f);
        EXPECT_EQ(c.editor ? NodeAnimator::Editor : NodeAnimator::Stopped, a->playbackState)
            << "seeking changes no state";
        EXPECT_EQ(0u, finished.count());
        Node::destroyAll();
        AnimationManager::instance().clear();
    }
}

TEST_F(NodeAnimatorTest, AfterSeekingToTheLastKeyframePlaybackWrapsOrEnds) {
    struct Case {
        const char* label;
        i32 loopAt;
        i32 state;
        std::size_t finishedCount;
    } cases[] = {{"a looping track goes on", 1, NodeAnimator::Playing, 0},
                 {"any other ends", -1, NodeAnimator::Stopped, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedNodeAnimator* a = animator();
        // Played at its start, then posed on its last keyframe: the clock
        // says frame 0, the index says the end.
        a->play(track("walk", AnimationType::Transformation, {0, 10, 20}, c.loopAt));
        a->seek(5.0f);
        ASSERT_EQ(2, a->currentIndex);
        // No time has passed since the seek. The last keyframe has no successor to blend toward,
        // so the index decides here: a looping track wraps, another ends and sends its event once.
        a->animate();
        EXPECT_EQ(c.state, a->playbackState);
        EXPECT_EQ(c.finishedCount, finished.count());
        EXPECT_LE(a->currentIndex, 2);
        advance(0.5);
        EXPECT_TRUE(finite(*a));
        Node::destroyAll();
        AnimationManager::instance().clear();
        finished.payloads.clear();
    }
}

// Rate times speed has to be positive and finite. Otherwise nothing is blended, the track neither
// advances nor ends, and frameDuration and currentFrame give 0; casting a NaN or infinite frame to
// an integer would be undefined.
TEST_F(NodeAnimatorTest, AClockWithoutARateLeavesThePoseAlone) {
    struct Case {
        const char* label;
        f32 frameRate, speed;
    } cases[] = {
        {"frame rate 0", 0.0f, 1.0f},
        {"negative frame rate", -30.0f, 1.0f},
        {"speed 0", 10.0f, 0.0f},
        {"infinite speed", 10.0f, INFINITY},
        {"NaN speed", 10.0f, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RecordedNodeAnimator* a = animator();
        a->play(track("walk", AnimationType::Transformation, {0, 10, 20}, -1, c.frameRate));
        a->speed = c.speed;
        // play() ran while the speed was still 1 and may have blended; dropping that leaves what
        // happens under the bad clock.
        a->blends.clear();
        advance(0.5);
        a->seek(0.5f);
        EXPECT_TRUE(a->blends.empty()) << "nothing is applied";
        EXPECT_EQ(0.0f, a->frameDuration());
        EXPECT_EQ(0, a->currentFrame());
        EXPECT_EQ(0u, finished.count());
        Node::destroyAll();
        AnimationManager::instance().clear();
    }
}

TEST_F(NodeAnimatorTest, ATrackReplacedOrUnloadedUnderTheAnimatorIsLookedUpAgain) {
    RecordedNodeAnimator* a = animator();
    a->play(track("walk", AnimationType::Transformation, {0, 10, 20}));
    advance(0.5);
    // A level load defines the track again: the old object is freed.
    Animation::Definition definition;
    definition.frameRate = 10.0f;
    for (i32 index : {0, 40}) {
        Animation::Keyframe keyframe;
        keyframe.index = index;
        definition.keyframes.push_back(keyframe);
    }
    // The 0.5 s already played keep counting. After another 0.5 s the clock stands at frame 10 of
    // the new segment from 0 to 40, so next weighs 0.25 and current 0.75.
    AnimationManager::instance().reload(FixedSymbol("walk"), definition);
    a->blends.clear();
    advance(0.5);
    ASSERT_FALSE(a->blends.empty());
    EXPECT_NEAR(0.75f, a->blends.back().current, 1e-3f) << "1 s into the new 4 s segment";
    EXPECT_EQ(Symbol("walk"), a->currentAnimationName());

    // With the track gone the animator stops and forgets the name. The seek and the pause pair
    // below must then do nothing, although resuming an ended track normally restarts it.
    AnimationManager::instance().unload(FixedSymbol("walk"));
    a->blends.clear();
    advance(0.5);
    EXPECT_TRUE(a->blends.empty());
    EXPECT_EQ(NodeAnimator::Stopped, a->playbackState);
    EXPECT_EQ(Symbol(), a->currentAnimationName());
    EXPECT_EQ(0.0f, a->frameDuration());
    EXPECT_EQ(0, a->currentFrame());
    a->seek(1.0f);
    a->setPaused(true);
    a->setPaused(false);
    EXPECT_TRUE(a->blends.empty());
}

TEST_F(NodeAnimatorTest, TracksAreRefusedWhenTheyCantBeFoundAgain) {
    RecordedNodeAnimator* a = animator();
    a->play(track("empty", AnimationType::Transformation, {}));
    EXPECT_EQ(NodeAnimator::Stopped, a->playbackState) << "a track without keyframes";
    Animation loose;
    // Two keyframes, so the track is refused for being unknown to the manager and not for being
    // empty.
    loose.keyframes.resize(2);
    a->play(&loose);
    EXPECT_EQ(NodeAnimator::Stopped, a->playbackState) << "a track the manager does not hold";
    EXPECT_EQ(Symbol(), a->currentAnimationName());
    a->playAnimation(Symbol("nowhere"));
    EXPECT_EQ(NodeAnimator::Stopped, a->playbackState);
    track("walk", AnimationType::Transformation, {0, 10});
    a->findProperty("animationName")->fromText(a, "walk");
    EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
    EXPECT_EQ(Symbol("walk"), a->currentAnimationName());
}

TEST_F(NodeAnimatorTest, SyncAndSkipMoveTheClock) {
    Node* one = nullptr;
    RecordedNodeAnimator* first = animator("first");
    one = node;
    RecordedNodeAnimator* second = animator("second");
    first->play(track("a", AnimationType::Transformation, {0, 10, 20}));
    advance(0.4);
    second->play(track("b", AnimationType::Transformation, {0, 10, 20}));
    EXPECT_NEAR(0.0f, second->elapsed(), 1e-4f);
    // Takes over the other's startTime and blends at once: the weights agree although no frame has
    // run since.
    second->syncWith(first);
    EXPECT_EQ(first->startTime, second->startTime);
    EXPECT_NEAR(first->blends.back().next, second->blends.back().next, 1e-4f);
    EXPECT_EQ(4, second->currentFrame());
    second->skipTime(1.0f);
    EXPECT_NEAR(1.4f, second->elapsed(), 1e-3f);
    EXPECT_EQ(14, second->currentFrame());
    EXPECT_NEAR(0.1f, second->frameDuration(), 1e-6f);
    (void)one;
}

TEST_F(NodeAnimatorTest, PropertiesAndDefinition) {
    struct Case {
        const char* name;
        const char* hint;
        bool serialisable, callback;
    } cases[] = {
        {"animationName", "", false, false},
        {"animationFinished", " readonly=true ", false, false},
        {"isRemoteControlled", " readonly=true ", false, false},
        {"stopRemoteControl", "", false, true},
        {"startRemoteControl", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyBase* p = PropertyManager::instance().findProperty("NodeAnimator", c.name);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(c.hint, p->hint);
        EXPECT_EQ(c.serialisable, p->serialisable);
        EXPECT_EQ(c.callback, p->isCallback());
    }
    EXPECT_TRUE(ComponentManager::isAbstract(NodeAnimator::s_componentType.id));

    RecordedNodeAnimator* a = animator();
    track("walk", AnimationType::Transformation, {0, 10});
    a->findProperty("startRemoteControl")->invoke(a);
    EXPECT_EQ(NodeAnimator::Remote, a->playbackState);
    EXPECT_TRUE(a->queuePlayWhileRemote);
    // The track's name travels in the Def, as the property itself is not serialisable. Read under
    // queued remote control it stores the track, createDef gives the stored name back, and
    // stopping remote control plays it.
    RecordedNodeAnimator::Def def;
    def.animationName = Symbol("walk");
    a->readDef(&def, false);
    EXPECT_EQ(NodeAnimator::Remote, a->playbackState) << "queued under remote control";
    std::unique_ptr<Component::Def> written(a->createDef());
    EXPECT_EQ(Symbol("walk"), static_cast<NodeAnimator::Def*>(written.get())->animationName);
    a->findProperty("stopRemoteControl")->invoke(a);
    EXPECT_EQ(NodeAnimator::Playing, a->playbackState);
}
