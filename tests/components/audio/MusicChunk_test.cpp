// The music chunk on the silent device in manual mode, its loops read back
// sample by sample from the mixed output on the mixer's clock.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "MusicTestSupport.h"
#include "components/logic/MarkovChainComponent.h"

namespace KestraneTest {

class MusicChunkTest : public MusicFixture {
protected:
    static constexpr u64 none = MusicChunk::noTime;

    // Loops "a" (0.25) and "b" (0.5) of `bars` bars, chosen in turn.
    MusicChunk::Def alternating(u8 bars, u32 soundBars = 0) {
        makeLoop("a", soundBars ? soundBars : bars, 0.25f);
        makeLoop("b", soundBars ? soundBars : bars, 0.5f);
        MusicChunk::Def def;
        def.loops = {Symbol("a"), Symbol("b")};
        def.loopLength = {bars};
        def.neverRepeat = true;
        return def;
    }
    // Loops without sounds (no such sound resource) and of no length: each
    // boundary queues the next loop at the start of the bar that has begun,
    // so every frame makes one choice.
    static MusicChunk::Def silentLoops(u32 count) {
        MusicChunk::Def def;
        for (u32 i = 0; i < count; ++i) def.loops.push_back(Symbol(("silent" + std::to_string(i)).c_str()));
        def.loopLength = {0};
        return def;
    }
    // The loop chosen at each of `frames` frames.
    std::vector<u32> choices(MusicChunk* c, u32 frames) {
        std::vector<u32> out;
        for (u32 i = 0; i < frames; ++i) {
            frame();
            out.push_back(c->lastLoopIndex());
        }
        return out;
    }
};

TEST_F(MusicChunkTest, TheDefaultsQueueNothing) {
    MusicChunk* c = chunk<MusicChunk>(MusicChunk::Def());
    c->findProperty("start")->invoke(c);
    EXPECT_TRUE(c->isStarted());
    EXPECT_EQ(none, c->nextLoopTime());
    runBars(2);
    bool playing = true;
    ASSERT_TRUE(c->findProperty("isPlaying")->getValue(c, playing));
    EXPECT_FALSE(playing);
    EXPECT_EQ(firstDifferent(0, 0.0f), output.size());
}

TEST_F(MusicChunkTest, ABarStartBeginsOnTheNextBarAndTheLoopsFollowWithoutAGap) {
    MusicChunk* c = chunk<MusicChunk>(alternating(2));
    runTo(bar + bar / 2);
    c->onStart();
    EXPECT_EQ(2 * bar, c->nextLoopTime());
    frame(static_cast<u32>(2 * bar - dsp() - 1));
    EXPECT_FALSE(c->isPlaying());
    frame(1);
    EXPECT_TRUE(c->isPlaying()) << "the first update at or after the loop's first sample";
    // The second loop waits on the other channel, two bars on.
    EXPECT_EQ(0u, c->soundingIndex());
    EXPECT_EQ(1u, c->scheduledIndex());
    EXPECT_EQ(4 * bar, c->nextLoopTime());
    EXPECT_TRUE(c->channel(1).isPlaying());
    runTo(6 * bar + 10);
    EXPECT_EQ(0.0f, heard(2 * bar - 1));
    EXPECT_EQ(4 * bar, firstDifferent(2 * bar, 0.25f));
    EXPECT_EQ(6 * bar, firstDifferent(4 * bar, 0.5f));
    EXPECT_EQ(0.25f, heard(6 * bar));
}

TEST_F(MusicChunkTest, ADirectStartIsHeardAHundredthLaterAtTheBarsOffset) {
    // A loop of two bars whose level steps half a bar in.
    makeSound("step", {{bar / 2, 0.25f}, {bar + bar / 2, 0.5f}});
    MusicChunk::Def def;
    def.loops = {Symbol("step")};
    def.loopLength = {2};
    def.playTiming = MusicTiming::direct;
    MusicChunk* c = chunk<MusicChunk>(def);
    runTo(beat);
    c->onStart();
    const u64 target = beat + 480;
    EXPECT_EQ(target, c->nextLoopTime());
    runTo(2 * bar + 100);
    EXPECT_EQ(0.0f, heard(target - 1));
    EXPECT_EQ(0.25f, heard(target));
    // The loop keeps to the bar grid: its step lies half a bar after bar 0.
    EXPECT_EQ(bar / 2, firstDifferent(target, 0.25f));
    EXPECT_EQ(2 * bar, firstDifferent(bar / 2, 0.5f));
    EXPECT_EQ(0.25f, heard(2 * bar)) << "the next loop two bars after the timeline began";
}

TEST_F(MusicChunkTest, ABeatStartOnABarStartSkipsTheLoopsFirstBar) {
    makeSound("two", {{bar, 0.25f}, {bar, 0.5f}});
    MusicChunk::Def def;
    def.loops = {Symbol("two")};
    def.loopLength = {2};
    def.playTiming = MusicTiming::beat;
    MusicChunk* c = chunk<MusicChunk>(def);
    runTo(3 * beat + frameSamples);
    c->onStart();
    EXPECT_EQ(bar, c->nextLoopTime());
    runTo(bar + 1);
    // Two bars after the bar in which the boundary was noticed.
    EXPECT_EQ(3 * bar, c->nextLoopTime());
    runTo(3 * bar + 100);
    EXPECT_EQ(0.0f, heard(bar - 1));
    EXPECT_EQ(0.5f, heard(bar));
    EXPECT_EQ(2 * bar, firstDifferent(bar, 0.5f));
    EXPECT_EQ(3 * bar, firstDifferent(2 * bar, 0.0f));
    EXPECT_EQ(0.25f, heard(3 * bar));
}

TEST_F(MusicChunkTest, ReferenceCountingDecidesWhichStopStops) {
    struct Case {
        bool useReferenceCount;
        const char* calls;  // '+' start, '-' stop
        const char* started;
        std::vector<i32> counts;
    } cases[] = {
        {true, "++--", "+++-", {1, 2, 1, 0}},
        {false, "++--", "++--", {1, 2, 1, 0}},
        {true, "-+-", "-+-", {0, 1, 0}},
        {false, "+-+", "+-+", {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.calls) + (c.useReferenceCount ? " counted" : " not counted"));
        MusicChunk::Def def = alternating(1);
        def.useReferenceCount = c.useReferenceCount;
        MusicChunk* m = chunk<MusicChunk>(def);
        for (std::size_t i = 0; c.calls[i]; ++i) {
            if (c.calls[i] == '+')
                m->onStart();
            else
                m->onStop();
            EXPECT_EQ(c.started[i] == '+', m->isStarted()) << "after call " << i;
            EXPECT_EQ(c.counts[i], m->referenceCount()) << "after call " << i;
        }
        Node::destroyAll();
    }
}

TEST_F(MusicChunkTest, AStartWhileInactiveOnlyCounts) {
    MusicChunk* c = chunk<MusicChunk>(alternating(1));
    c->applyActive(false);
    c->onStart();
    EXPECT_FALSE(c->isStarted());
    EXPECT_EQ(1, c->referenceCount());
    EXPECT_EQ(none, c->nextLoopTime());
    c->applyActive(true);
    c->onStop();
    EXPECT_EQ(0, c->referenceCount());
    runBars(2);
    EXPECT_FALSE(c->isPlaying());
}

TEST_F(MusicChunkTest, ABarStopDropsTheQueuedLoopAndCutsTheSoundingOneOnTheNextBar) {
    // Sounds twice as long as their loops: the cut is heard.
    MusicChunk* c = chunk<MusicChunk>(alternating(1, 2));
    c->onStart();
    runTo(bar + bar / 4);
    ASSERT_EQ(2 * bar, c->nextLoopTime());
    c->onStop();
    EXPECT_EQ(none, c->nextLoopTime());
    EXPECT_FALSE(c->channel(1).isPlaying()) << "the queued loop is dropped at once";
    EXPECT_EQ(2 * bar, c->stopTime());
    runTo(2 * bar - frameSamples);
    EXPECT_TRUE(c->isPlaying());
    frame();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_FALSE(c->channel(0).isPlaying());
    runTo(4 * bar);
    EXPECT_EQ(0.25f, heard(2 * bar - 1));
    EXPECT_EQ(output.size(), firstDifferent(2 * bar, 0.0f));
}

TEST_F(MusicChunkTest, AChunkStopFallsALoopsLengthOfBarsOn) {
    MusicChunk::Def def = alternating(4);
    def.stopTiming = MusicTiming::chunk;
    MusicChunk* c = chunk<MusicChunk>(def);
    c->onStart();
    runTo(2 * bar + bar / 2);
    c->onStop();
    EXPECT_EQ(6 * bar, c->stopTime());
    EXPECT_EQ(none, c->nextLoopTime());
    runTo(6 * bar - frameSamples);
    EXPECT_TRUE(c->isPlaying());
    frame();
    EXPECT_FALSE(c->isPlaying());
}

TEST_F(MusicChunkTest, AStartBeforeTheStopTimeResumesExactlyThere) {
    // Two-bar loops whose second bar is quieter: where a loop's second bar
    // is heard tells where it began.
    makeSound("a", {{bar, 0.25f}, {bar, 0.125f}});
    makeSound("b", {{bar, 0.5f}, {bar, 0.375f}});
    MusicChunk::Def def;
    def.loops = {Symbol("a"), Symbol("b")};
    def.loopLength = {2};
    def.neverRepeat = true;
    MusicChunk* c = chunk<MusicChunk>(def);
    c->onStart();
    runTo(bar + bar / 2);
    c->onStop();
    ASSERT_EQ(2 * bar, c->stopTime());
    runTo(bar + 3 * bar / 4);
    c->onStart();
    EXPECT_EQ(none, c->stopTime());
    EXPECT_EQ(2 * bar, c->nextLoopTime());
    runTo(5 * bar);
    EXPECT_TRUE(c->isPlaying());
    // "b" was chosen last (and dropped): the piece begins again with "a",
    // from its first sample at the former stop time, without a break.
    EXPECT_EQ(3 * bar, firstDifferent(bar, 0.25f));
    EXPECT_EQ(4 * bar, firstDifferent(3 * bar, 0.125f));
    EXPECT_EQ(0.5f, heard(4 * bar));
}

TEST_F(MusicChunkTest, NeverRepeatNeverChoosesTheLastLoopAgain) {
    MusicChunk::Def def = silentLoops(3);
    def.neverRepeat = true;
    MusicChunk* c = chunk<MusicChunk>(def);
    c->onStart();
    std::vector<u32> seen = {c->lastLoopIndex()};
    runTo(bar - frameSamples);
    for (u32 choice : choices(c, 300)) seen.push_back(choice);
    std::set<u32> used;
    for (std::size_t i = 1; i < seen.size(); ++i) {
        EXPECT_NE(seen[i - 1], seen[i]) << "choice " << i;
        used.insert(seen[i]);
    }
    EXPECT_EQ((std::set<u32>{0, 1, 2}), used);

    // The very first draw covers the loops before the last one only.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        Node::destroyAll();
        std::srand(seed);
        MusicChunk* first = chunk<MusicChunk>(def);
        first->onStart();
        EXPECT_LT(first->lastLoopIndex(), 2u) << "seed " << seed;
    }

    // One loop is chosen without a draw: the shared random sequence goes
    // on where it was.
    Node::destroyAll();
    MusicChunk* single = chunk<MusicChunk>(silentLoops(1));
    single->neverRepeat = true;
    std::srand(77);
    single->onStart();
    runTo(dsp() + bar);
    for (u32 choice : choices(single, 20)) EXPECT_EQ(0u, choice);
    const int after = std::rand();
    std::srand(77);
    EXPECT_EQ(std::rand(), after) << "the single loop drew numbers";
}

TEST_F(MusicChunkTest, LoopLengthsSpreadOverTheLoopsAndReadBackShort) {
    MusicChunk* c = chunk<MusicChunk>(MusicChunk::Def());
    PropertyBase* lengths = c->findProperty("loopLength");
    u8Array read;
    ASSERT_TRUE(lengths->getValue(c, read));
    EXPECT_EQ((u8Array{4}), read) << "no loops";
    c->setLoops({Symbol("x"), Symbol("y"), Symbol("z")});
    struct Case {
        u8Array written;
        std::vector<u8> each;
        u8Array readBack;
    } cases[] = {
        {{8}, {8, 8, 8}, {8}},
        {{2, 4}, {2, 4, 4}, {2, 4, 4}},
        {{1, 2, 3, 4}, {1, 2, 3}, {1, 2, 3}},
        {{}, {4, 4, 4}, {4}},
    };
    for (const Case& k : cases) {
        ASSERT_TRUE(lengths->setValue(c, k.written));
        std::vector<u8> each;
        for (const MusicChunk::Loop& loop : c->loopList()) each.push_back(loop.length);
        EXPECT_EQ(k.each, each);
        ASSERT_TRUE(lengths->getValue(c, read));
        EXPECT_EQ(k.readBack, read);
    }
    // Loops added at run time have no length until it is set again; such a
    // loop's successor is queued at the start of its bar, that is at once.
    c->setLoops({Symbol("x"), Symbol("y"), Symbol("z"), Symbol("w")});
    EXPECT_EQ(0u, c->loopList()[3].length);
    EXPECT_EQ((u8Array{4, 4, 4, 0}), c->loopLength());
}

TEST_F(MusicChunkTest, AChainOfAsManyStatesAsLoopsChoosesTheLoops) {
    node = make("music");
    auto* markov = addTo<MarkovChainComponent>(node);
    MarkovChainComponent::Def chainDef;
    chainDef.name = Symbol("intensity");
    // 0 -> 1 -> 2 -> 0 ...
    chainDef.weights = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    markov->readDef(&chainDef, true);
    MusicChunk::Def def = silentLoops(3);
    def.markovChain = Symbol("intensity");
    def.loopStartIndex = 2;
    MusicChunk* c = load<MusicChunk>(node, def);
    startScene(node);
    ASSERT_EQ(&markov->chain(), c->boundChain());
    c->onStart();
    EXPECT_EQ(2u, c->lastLoopIndex());
    EXPECT_EQ(2u, markov->chain().current()) << "the chain starts from the first loop";
    runTo(bar - frameSamples);
    EXPECT_EQ((std::vector<u32>{0, 1, 2, 0, 1, 2}), choices(c, 6));

    // Four states for three loops: no binding, the choice is random.
    Node::destroyAll();
    node = make("music");
    markov = addTo<MarkovChainComponent>(node);
    chainDef.weights.assign(16, 1.0f);
    markov->readDef(&chainDef, true);
    c = load<MusicChunk>(node, def);
    startScene(node);
    EXPECT_EQ(nullptr, c->boundChain());
    // Nor one of another name.
    c->setMarkovChain(Symbol("elsewhere"));
    EXPECT_EQ(nullptr, c->boundChain());
}

// The chunk keeps its own copy of the loop it queued last: "loops" set at
// run time to a longer list moves the records, and the boundary, a restart
// and a "chunk" stop read the copy, never the old list.
TEST_F(MusicChunkTest, ALoopListChangedWhilePlayingReachesTheLaterChoicesOnly) {
    MusicChunk::Def def = alternating(1);
    def.stopTiming = MusicTiming::chunk;
    MusicChunk* c = chunk<MusicChunk>(def);
    c->onStart();
    runTo(bar + bar / 2);
    ASSERT_EQ(2 * bar, c->nextLoopTime());
    c->setLoops({Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b")});
    c->setLoopLength({1});
    runTo(2 * bar + 1);
    EXPECT_EQ(0.5f, heard(2 * bar)) << "the queued loop starts as planned";
    EXPECT_EQ(3 * bar, c->nextLoopTime()) << "one bar after the loop that began";
    c->setLoops({Symbol("b"), Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b")});
    c->onStop();
    EXPECT_EQ(3 * bar, c->stopTime());
    c->setLoops({Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b"), Symbol("a"), Symbol("b"), Symbol("a"),
                  Symbol("b")});
    c->onStart();
    EXPECT_EQ(3 * bar, c->nextLoopTime()) << "the restart takes the planned stop time";
    runTo(4 * bar);
    EXPECT_EQ(0.5f, heard(3 * bar - 1));
    EXPECT_NE(0.0f, heard(3 * bar));
}

// With no loop left to queue, nothing is queued: the piece ends where the
// next loop would have begun.
TEST_F(MusicChunkTest, APieceWithoutALoopToFollowEndsWhereItWouldHaveBegun) {
    MusicChunk* c = chunk<MusicChunk>(alternating(1));
    c->onStart();
    runTo(bar + bar / 2);
    c->setLoops({});
    runTo(2 * bar);
    EXPECT_EQ(none, c->nextLoopTime());
    EXPECT_EQ(3 * bar, c->stopTime());
    runTo(3 * bar - frameSamples);
    EXPECT_TRUE(c->isPlaying());
    frame();
    EXPECT_FALSE(c->isPlaying());
    runTo(4 * bar);
    EXPECT_EQ(3 * bar, firstDifferent(2 * bar, 0.5f));
    EXPECT_EQ(output.size(), firstDifferent(3 * bar, 0.0f));

    // A start while stopping with nothing to begin again keeps the stop.
    Node::destroyAll();
    c = chunk<MusicChunk>(alternating(1));
    c->onStart();
    runTo(dsp() + 2 * bar);
    c->onStop();
    const u64 end = c->stopTime();
    c->setLoops({});
    c->onStart();
    EXPECT_EQ(end, c->stopTime());
    EXPECT_EQ(none, c->nextLoopTime());
    runTo(end);
    EXPECT_FALSE(c->isPlaying());
}

// A bound chain whose weights grow at run time can step to a state past the
// loops, and a bound chain can be removed: both fall back to the random
// choice.
TEST_F(MusicChunkTest, ChainStatesPastTheLoopsAndARemovedChainChooseAtRandom) {
    node = make("music");
    auto* markov = addTo<MarkovChainComponent>(node);
    MarkovChainComponent::Def chainDef;
    chainDef.name = Symbol("mood");
    chainDef.weights.assign(9, 1.0f);
    markov->readDef(&chainDef, true);
    MusicChunk::Def def = silentLoops(3);
    def.markovChain = Symbol("mood");
    MusicChunk* c = load<MusicChunk>(node, def);
    startScene(node);
    ASSERT_NE(nullptr, c->boundChain());
    c->onStart();
    runTo(bar);
    // Every row now leads to state 3, which has no loop.
    markov->setWeights({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::set<u32> used;
    for (u32 choice : choices(c, 60)) {
        EXPECT_LT(choice, 3u);
        used.insert(choice);
    }
    EXPECT_EQ(3u, markov->chain().current());
    EXPECT_EQ(3u, used.size());

    ComponentManager::destroyComponent(MarkovChainComponent::s_componentType.id, markov->handle());
    EXPECT_EQ(nullptr, c->boundChain());
    used.clear();
    for (u32 choice : choices(c, 60)) {
        EXPECT_LT(choice, 3u);
        used.insert(choice);
    }
    EXPECT_EQ(3u, used.size());
}

TEST_F(MusicChunkTest, ReleaseStopsBothChannelsAndLetsThemGo) {
    MusicChunk* c = chunk<MusicChunk>(alternating(1));
    c->onStart();
    runTo(bar + bar / 2);
    Sound* a = sound().find(FixedSymbol("a"));
    Sound* b = sound().find(FixedSymbol("b"));
    ASSERT_TRUE(c->channel(0).isPlaying());
    ASSERT_TRUE(c->channel(1).isPlaying());
    EXPECT_EQ(1, a->playCount);
    EXPECT_EQ(1, b->playCount);
    Node::destroyAll();
    EXPECT_EQ(0, a->playCount);
    EXPECT_EQ(0, b->playCount);
    frame();
    EXPECT_EQ(0, a->playCount) << "no late end counts twice";
    EXPECT_EQ(0u, sound().mixer().playingChannelCount());
    EXPECT_EQ(0.0f, heard(dsp() - 1));
}

} // namespace KestraneTest
