// The faded and the transitioned music chunks, read back from the mixed
// output on the mixer's clock; fades run on the engine's scaled frame time.
#include <gtest/gtest.h>
#include <cmath>
#include <tinyxml.h>
#include <memory>
#include <string>
#include <vector>
#include "MusicTestSupport.h"
#include "components/audio/MusicChunkVariants.h"

namespace KestraneTest {

// Drives the faded and the transitioned music chunk through starts and stops, then checks their
// state and the mixed samples. The fixtures build loops of constant level, so a sample's value
// tells which sound is heard and how far it is faded. Each test starts a chunk, runs the mixer to
// a chosen point in the bar, makes its call there and reads the output back. At 120 beats a minute
// a bar lasts 2 s, or 96000 samples. Loop boundaries follow the mixer's clock, while fades advance
// with the frames, so many cases turn on which of the two comes first.
class MusicChunkFadedTest : public MusicFixture {
protected:
    static constexpr u32 fadingIn = MusicChunkFaded::fadingIn;
    static constexpr u32 fadingOut = MusicChunkFaded::fadingOut;
    static constexpr u32 idle = MusicChunkFaded::fadeIdle;

    // Loops "a" (0.25) and "b" (0.5) of `bars` bars in turn, their sounds
    // `soundBars` long (as long as the loops without).
    MusicChunkFaded::Def faded(u8 bars, MusicTiming::Type type, V2f duration, u32 soundBars = 0) {
        makeLoop("a", soundBars ? soundBars : bars, 0.25f);
        makeLoop("b", soundBars ? soundBars : bars, 0.5f);
        MusicChunkFaded::Def def;
        def.loops = {Symbol("a"), Symbol("b")};
        // One length serves both loops, since a short list's last value spreads over the rest.
        def.loopLength = {bars};
        // With two loops this leaves a single candidate at every choice, so the order is a, b, a,
        // b and the tests can predict each level without seeding the random sequence.
        def.neverRepeat = true;
        def.fadeType = type;
        def.fadeDuration = duration;
        return def;
    }
    // Frames (of 1/60 s) until the fade leaves the state, at most `limit`.
    u32 framesIn(MusicChunkFaded* c, u32 state, u32 limit = 2000) {
        u32 frames = 0;
        // The limit ends the wait for a fade that stays in its state: 2000 frames are about 33 s,
        // far beyond the lengths expected here, so the caller's check fails instead of hanging. If
        // the state is not current at the call, the result is 0.
        while (c->fadeState() == state && frames < limit) {
            frame();
            ++frames;
        }
        return frames;
    }
};

TEST_F(MusicChunkFadedTest, FadeLengthsComeFromTheClockAndTheUnit) {
    struct Case {
        const char* what;
        // Kept as a plain integer so that the last row can hold 9, which names no timing; it is
        // cast when the Def is built.
        i32 type;
        V2f duration;
        u8Array lengths;
        u32 loopStartIndex;
        f32 in, out;
    } cases[] = {
        {"the defaults: a bar of 4 beats at 120", MusicTiming::bar, {1, 1}, {1}, MusicChunk::noIndex, 2.0f, 2.0f},
        {"seconds", MusicTiming::direct, {0, 0.5f}, {1}, MusicChunk::noIndex, 0.0f, 0.5f},
        {"beats", MusicTiming::beat, {2, 1}, {1}, MusicChunk::noIndex, 1.0f, 0.5f},
        {"the first loop's bars", MusicTiming::chunk, {1, 0.5f}, {4, 2}, MusicChunk::noIndex, 8.0f, 4.0f},
        {"the start loop's bars", MusicTiming::chunk, {1, 1}, {4, 2}, 1, 4.0f, 4.0f},
        {"no loop at the start index: a bar", MusicTiming::chunk, {1, 1}, {4, 2}, 5, 2.0f, 2.0f},
        {"a value outside the timings", 9, {3, 3}, {1}, MusicChunk::noIndex, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicChunkFaded::Def def = faded(1, static_cast<MusicTiming::Type>(c.type), c.duration);
        def.loopLength = c.lengths;
        def.loopStartIndex = c.loopStartIndex;
        MusicChunkFaded* m = chunk<MusicChunkFaded>(def);
        EXPECT_FLOAT_EQ(c.in, m->fadeInSeconds());
        EXPECT_FLOAT_EQ(c.out, m->fadeOutSeconds());
        // Each row gets a scene of its own, so no earlier chunk is left beside the next one.
        Node::destroyAll();
    }
    MusicChunkFaded::Def none;
    none.fadeType = MusicTiming::chunk;
    MusicChunkFaded* empty = chunk<MusicChunkFaded>(none);
    EXPECT_FLOAT_EQ(2.0f, empty->fadeInSeconds()) << "no loops: a bar";
}

TEST_F(MusicChunkFadedTest, ThePieceStartsSilentAndFadesInOverItsFadeLength) {
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(4, MusicTiming::bar, {1, 1}));
    c->onStart();
    // A start at time 0 is heard on the next bar line, so the fade is measured from there and not
    // from the call.
    runTo(bar);
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(fadingIn, c->fadeState());
    const u32 frames = framesIn(c, fadingIn);
    // Frames are whole, so the measured length may miss the exact one by a frame at either end;
    // the tolerance is one and a half frames.
    EXPECT_NEAR(2.0, frames / 60.0, 1.5 / 60.0);
    EXPECT_EQ(1.0f, c->fadeValue());
    // One more frame is mixed with the fade already at 1, so that the last sample read below has
    // the loop's full level.
    frame();
    EXPECT_EQ(0.0f, heard(bar)) << "silent at its first sample";
    EXPECT_NEAR(0.125f, heard(bar + 48000), 0.01f) << "half way after a second";
    EXPECT_EQ(0.25f, heard(dsp() - 1));
}

TEST_F(MusicChunkFadedTest, AFadeOfNoLengthTakesLongerThanASecond) {
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(4, MusicTiming::direct, {0, 0.5f}));
    c->onStart();
    runTo(bar);
    // A zero fade-in is not instant: it is expected to take about 1.1 s. The loop lasts 4 bars, so
    // neither this fade nor the half second of fade-out after it meets a loop boundary.
    EXPECT_NEAR(1.1, framesIn(c, fadingIn) / 60.0, 1.5 / 60.0);
    c->onStop();
    EXPECT_EQ(fadingOut, c->fadeState());
    EXPECT_NEAR(0.5, framesIn(c, fadingOut) / 60.0, 1.5 / 60.0);
    EXPECT_EQ(0.0f, c->fadeValue());
    EXPECT_FALSE(c->isStarted());
}

TEST_F(MusicChunkFadedTest, AStopBeforeTheFirstLoopIsHeardHasNoEffect) {
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(4, MusicTiming::direct, {0.5f, 0.5f}));
    c->onStart();
    runTo(bar / 2);
    c->onStop();
    EXPECT_TRUE(c->isStarted());
    EXPECT_EQ(idle, c->fadeState());
    // The queued loop keeps its place, so the ignored stop neither delays nor drops the first
    // sound.
    EXPECT_EQ(bar, c->nextLoopTime());
    runTo(2 * bar);
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(1.0f, c->fadeValue());
    EXPECT_EQ(0.25f, heard(2 * bar - 1));
}

TEST_F(MusicChunkFadedTest, AFadeOutEndingInsideALoopCutsItAtTheNextBar) {
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(4, MusicTiming::direct, {0.5f, 0.5f}));
    c->onStart();
    // The loop began at bar 1 and would run to bar 5. The stop comes a quarter into bar 2 and the
    // fade takes 0.5 s, another quarter, so silence is reached at about 2.5 bars and the cut falls
    // on bar 3.
    runTo(2 * bar + bar / 4);
    ASSERT_EQ(idle, c->fadeState());
    c->onStop();
    framesIn(c, fadingOut);
    // The base stop ran once the fade-out reached silence.
    EXPECT_FALSE(c->isStarted());
    EXPECT_EQ(MusicChunk::noTime, c->nextLoopTime());
    EXPECT_EQ(3 * bar, c->stopTime());
    EXPECT_LT(dsp(), 3 * bar);
    // One frame short of the stop time the chunk must still count as playing, though it is already
    // silent; the next frame ends it.
    runTo(3 * bar - frameSamples);
    EXPECT_TRUE(c->isPlaying());
    EXPECT_EQ(0.0f, heard(dsp() - 1)) << "the rest of the bar is silent";
    frame();
    EXPECT_FALSE(c->isPlaying());
    EXPECT_FALSE(c->channel(0).isPlaying());
}

TEST_F(MusicChunkFadedTest, AFadeOutLongerThanTheLoopFadesBackInAtTheBoundary) {
    // The stop at 1.5 bars leaves 1 s until the boundary at bar 2, a tenth of the 10 s fade-out.
    // The value has then fallen only to about 0.9, and the boundary turns the fade round instead
    // of ending the piece.
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(1, MusicTiming::direct, {0.25f, 10.0f}));
    c->onStart();
    runTo(bar + bar / 2);
    ASSERT_EQ(1.0f, c->fadeValue());
    c->onStop();
    runTo(2 * bar - frameSamples);
    EXPECT_EQ(fadingOut, c->fadeState());
    // Taken before the boundary frame, because the fade-in that follows raises the value again.
    const f32 reached = c->fadeValue();
    frame();
    EXPECT_EQ(fadingIn, c->fadeState());
    EXPECT_TRUE(c->isStarted()) << "the piece goes on";
    runBars(1);
    EXPECT_EQ(1.0f, c->fadeValue());
    EXPECT_TRUE(c->isPlaying());
    EXPECT_GT(reached, 0.8f);
}

TEST_F(MusicChunkFadedTest, StopUnfadedDropsTheQueuedLoopAndEndsAtFullVolume) {
    // Sounds longer than their loops: the end at the stop timing is heard.
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(1, MusicTiming::direct, {0.1f, 0.1f}, 2));
    c->onStart();
    runTo(bar + bar / 2);
    ASSERT_EQ(1.0f, c->fadeValue());
    c->findProperty("stopUnfaded")->invoke(c);
    EXPECT_EQ(MusicChunk::noTime, c->nextLoopTime());
    // Loop "b" was already waiting on the second channel; it has to be dropped, or it would begin
    // just where the piece should end.
    EXPECT_FALSE(c->channel(1).isPlaying());
    EXPECT_EQ(2 * bar, c->stopTime());
    EXPECT_EQ(idle, c->fadeState());
    runTo(3 * bar);
    EXPECT_FALSE(c->isPlaying());
    // The search begins at the call, long after the 0.1 s fade-in, so any dip in level before bar
    // 2 would show up as an earlier sample.
    EXPECT_EQ(2 * bar, firstDifferent(bar + bar / 2, 0.25f)) << "full volume up to the stop";
    // A result equal to the output's size means that no sample differed: silence lasts to the end.
    EXPECT_EQ(output.size(), firstDifferent(2 * bar, 0.0f));
}

TEST_F(MusicChunkFadedTest, AStoppedGameClockHoldsTheFadeWhileTheLoopsGoOn) {
    MusicChunkFaded* c = chunk<MusicChunkFaded>(faded(1, MusicTiming::bar, {1, 1}));
    c->onStart();
    // A quarter of a bar is 0.5 s of a 2 s fade, so the value held is about 0.25; the two bounds
    // only make sure that the fade is under way.
    runTo(bar + bar / 4);
    const f32 held = c->fadeValue();
    ASSERT_GT(held, 0.1f);
    ASSERT_LT(held, 0.5f);
    engine.setTimeScale(0.0f);
    runTo(4 * bar + bar / 4);
    EXPECT_EQ(held, c->fadeValue());
    EXPECT_EQ(fadingIn, c->fadeState());
    EXPECT_EQ(5 * bar, c->nextLoopTime()) << "the loops went on";
    // Bars 1 to 4 begin a, b, a, b, so bar 3 carries 0.25 and bar 4 carries 0.5, both scaled by
    // the same held value.
    EXPECT_NEAR(0.25f * held, heard(3 * bar + 10), 1e-4f);
    EXPECT_NEAR(0.5f * held, heard(4 * bar + 10), 1e-4f);
    engine.setTimeScale(1.0f);
    // About 1.5 s of the fade remain, and two bars give it 4 s.
    runBars(2);
    EXPECT_EQ(1.0f, c->fadeValue());
}

// A level file names every value by its text form; the Def written back
// gives the same texts.
TEST_F(MusicChunkFadedTest, ALevelElementSetsEveryValueAndWritesItBack) {
    makeLoop("a", 2, 0.25f);
    makeLoop("b", 4, 0.5f);
    TiXmlDocument document;
    document.Parse("<MusicChunkFaded startEvent=\".go\" stopEvent=\"halt\" loops=\"a,b\" loopLength=\"2,4\" "
                   "loopStartIndex=\"1\" volume=\"0.5\" useReferenceCount=\"true\" playTiming=\"direct\" "
                   "stopTiming=\"chunk\" neverRepeat=\"true\" fadeDuration=\"1 0.5\" fadeType=\"chunk\" />");
    ASSERT_TRUE(document.RootElement());
    node = make("music");
    auto* c = addTo<MusicChunkFaded>(node);
    c->loadDef(document.RootElement());
    startScene(node);
    EXPECT_EQ((SymbolArray{Symbol("a"), Symbol("b")}), c->loops());
    EXPECT_EQ((u8Array{2, 4}), c->loopLength());
    EXPECT_EQ(1u, c->loopStartIndex);
    EXPECT_EQ(0.5f, c->volume);
    EXPECT_TRUE(c->useReferenceCount);
    EXPECT_EQ(MusicTiming::direct, c->playTiming);
    EXPECT_EQ(MusicTiming::chunk, c->stopTiming);
    EXPECT_TRUE(c->neverRepeat);
    // "chunk" fades count the bars of the start loop: 4 bars of 2 s.
    EXPECT_FLOAT_EQ(8.0f, c->fadeInSeconds());
    EXPECT_FLOAT_EQ(4.0f, c->fadeOutSeconds());
    // The leading dot of the start event is not part of the key: ".go" answers the key "go" sent
    // without a node, while "halt" is sent to the chunk's own node.
    EventManager::instance().sendKey(Symbol("go"), nullptr);
    EXPECT_TRUE(c->isStarted());
    EXPECT_EQ(1u, c->lastLoopIndex());
    EventManager::instance().send(node, "halt", nullptr);
    // The count shows that the stop event arrived. Nothing has sounded yet, and a stop at that
    // point can leave the piece started, so the started flag would prove little.
    EXPECT_EQ(0, c->referenceCount());

    std::unique_ptr<Component::Def> def(c->createDef());
    TiXmlElement written("MusicChunkFaded");
    c->writeDefXml(def.get(), &written);
    for (const auto& [name, text] : std::vector<std::pair<const char*, const char*>>{
             {"startEvent", ".go"}, {"loops", "a,b"}, {"loopLength", "2, 4"}, {"playTiming", "direct"},
             {"stopTiming", "chunk"}, {"fadeType", "chunk"}, {"neverRepeat", "true"}}) {
        // Attribute returns null for a missing name, so this must stop the test before the text is
        // compared.
        ASSERT_TRUE(written.Attribute(name)) << name;
        EXPECT_STREQ(text, written.Attribute(name)) << name;
    }
}

// The four levels all differ, so the output alone tells which of the loops and transitions was
// heard, and where one gave way to the next.
class MusicChunkTransitionedTest : public MusicFixture {
protected:
    // Loops "a" (0.25) and "b" (0.5) in turn and, when asked, an
    // in-transition (0.125) and an out-transition (0.375), all a bar long.
    MusicChunkTransitioned::Def transitioned(bool withTransitions) {
        makeLoop("a", 1, 0.25f);
        makeLoop("b", 1, 0.5f);
        makeLoop("in", 1, 0.125f);
        makeLoop("out", 1, 0.375f);
        MusicChunkTransitioned::Def def;
        def.loops = {Symbol("a"), Symbol("b")};
        def.loopLength = {1};
        def.neverRepeat = true;
        if (withTransitions) {
            def.inTransition = Symbol("in");
            def.outTransition = Symbol("out");
        }
        return def;
    }
};

TEST_F(MusicChunkTransitionedTest, WithoutTransitionSoundsItIsAPlainChunk) {
    // Both chunks run side by side on one mixer and one random sequence. The two alternating loops
    // leave no real choice, so neither chunk can drift from the other by drawing different
    // numbers.
    const MusicChunkTransitioned::Def def = transitioned(false);
    MusicChunk* plain = chunk<MusicChunk>(def, "plain");
    MusicChunk* other = chunk<MusicChunkTransitioned>(def, "transitioned");
    struct Seen {
        bool started, playing;
        u64 next, stop;
        u32 last;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [](const MusicChunk* c) {
        return Seen{c->isStarted(), c->isPlaying(), c->nextLoopTime(), c->stopTime(), c->lastLoopIndex()};
    };
    const struct {
        u64 at;
        // The second start comes before the stop planned for bar 4 and so tests resuming. The last
        // stop lies just past a boundary, and the loop below makes each call at the first whole
        // frame at or after its time.
        bool start;
    } calls[] = {{bar / 2, true}, {3 * bar + bar / 4, false}, {3 * bar + bar / 2, true}, {5 * bar + 10, false}};
    for (const auto& call : calls) {
        while (dsp() < call.at) {
            frame();
            ASSERT_TRUE(seen(plain) == seen(other)) << "at " << dsp();
        }
        for (MusicChunk* c : {plain, other}) call.start ? c->onStart() : c->onStop();
        ASSERT_TRUE(seen(plain) == seen(other)) << "after the call at " << dsp();
    }
    runBars(2);
    EXPECT_TRUE(seen(plain) == seen(other));
    EXPECT_FALSE(other->isPlaying());
}

TEST_F(MusicChunkTransitionedTest, TransitionLengthsKeepTheirLowEightBits) {
    MusicChunkTransitioned* c = chunk<MusicChunkTransitioned>(transitioned(true));
    EXPECT_EQ(V2u(1, 1), c->transitionsLength());
    ASSERT_TRUE(c->findProperty("transitionsLength")->setValue(c, V2u(300, 2)));
    // Each length is kept in 8 bits: 300 - 256 = 44, and the write still reports success.
    EXPECT_EQ(V2u(44, 2), c->transitionsLength());
    EXPECT_EQ(Symbol("in"), c->inTransition());
}

TEST_F(MusicChunkTransitionedTest, AStopBeforeTheInTransitionIsHeardDropsItWithoutAnOutTransition) {
    MusicChunkTransitioned* c = chunk<MusicChunkTransitioned>(transitioned(true));
    runTo(bar / 2);
    c->onStart();
    ASSERT_EQ(bar, c->nextLoopTime());
    runTo(3 * bar / 4);
    c->onStop();
    EXPECT_EQ(MusicChunk::noTime, c->nextLoopTime());
    // 120 frames make one bar, so this watches four bars, long enough for either transition to
    // show itself had it been queued.
    for (u32 i = 0; i < 4 * 120; ++i) {
        frame();
        ASSERT_FALSE(c->isPlaying());
    }
    EXPECT_EQ(output.size(), firstDifferent(0, 0.0f));
}

TEST_F(MusicChunkTransitionedTest, AStopDuringTheFirstLoopPlaysTheOutTransitionInPlaceOfTheSecond) {
    MusicChunkTransitioned* c = chunk<MusicChunkTransitioned>(transitioned(true));
    c->onStart();
    runTo(2 * bar + bar / 2);
    ASSERT_EQ(3 * bar, c->nextLoopTime());
    c->onStop();
    // The boundary stays where it was; only the sound queued there changes from "b" to the
    // out-transition, so the first loop runs its full length.
    EXPECT_EQ(3 * bar, c->nextLoopTime());
    ASSERT_NE(nullptr, c->currentLoop());
    EXPECT_EQ(Symbol("out"), c->currentLoop()->name);
    runTo(4 * bar - frameSamples);
    EXPECT_TRUE(c->isPlaying());
    // The piece ends when the one-bar out-transition does: 3 + 1 bars.
    EXPECT_EQ(4 * bar, c->stopTime());
    frame();
    EXPECT_FALSE(c->isPlaying());
    runTo(5 * bar);
    EXPECT_EQ(2 * bar, firstDifferent(bar, 0.125f));
    EXPECT_EQ(3 * bar, firstDifferent(2 * bar, 0.25f));
    EXPECT_EQ(4 * bar, firstDifferent(3 * bar, 0.375f));
    EXPECT_EQ(output.size(), firstDifferent(4 * bar, 0.0f));
}

TEST_F(MusicChunkTransitionedTest, AStartBeforeTheOutTransitionBeginsPutsANewLoopThere) {
    MusicChunkTransitioned* c = chunk<MusicChunkTransitioned>(transitioned(true));
    c->onStart();
    runTo(2 * bar + bar / 2);
    c->onStop();
    runTo(2 * bar + 3 * bar / 4);
    c->onStart();
    EXPECT_EQ(3 * bar, c->nextLoopTime());
    // "b" was chosen last and replaced: the fresh choice is "a".
    ASSERT_NE(nullptr, c->currentLoop());
    EXPECT_EQ(Symbol("a"), c->currentLoop()->name);
    runTo(5 * bar + 10);
    EXPECT_TRUE(c->isPlaying());
    // Two runs of "a" follow each other from bar 2 to bar 4, although repeats are barred, because
    // the rule looks at the last choice and not at the last loop heard. An out-transition of 0.375
    // or a gap would end the run at bar 3.
    EXPECT_EQ(4 * bar, firstDifferent(2 * bar, 0.25f));
    // The run goes a little past bar 5, so the change found there is a mixed sample and not merely
    // the end of the output.
    EXPECT_EQ(5 * bar, firstDifferent(4 * bar, 0.5f));
}

} // namespace KestraneTest
