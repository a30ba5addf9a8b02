#pragma once
// One piece of level music: a list of loops, each a sound with a length in
// bars, played one after another without gaps. The following loop is chosen
// at random, at random without repeating the last one, or through a Markov
// chain component of the node. Starts and stops come from two node events
// or the "start" and "stop" callbacks and align to the music clock's grid:
// at once, on the next beat, on the next bar, or a loop's length ahead. With
// the reference count several triggers share one piece.
//
// Every time is a sample of the sound manager's clock. Each loop is handed
// to the mixer ahead of time with its exact start sample, on one of two
// channels used in turn: while one loop sounds, the next already waits on
// the other channel. The frame update (phases 32768 and 65536, around the
// sound manager's update) only notices that a start or stop time has
// passed, to prepare the next step.
//
//   state     started  playing
//   idle      false    false    nothing queued or heard
//   waiting   true     false    the first loop is queued
//   playing   true     true     one loop sounds, the next is queued
//   stopping  false    true     the sounding loop ends at the stop time
//
// The chunk keeps its own copy of the loop it queued last, so the "loops"
// list may change under a playing piece: a change reaches the later
// choices only. When no loop is left to queue, the piece ends where the
// next loop would have begun.
//
// The faded and the transitioned chunks derive from this one and override
// its virtual operations.
#include <optional>
#include <vector>
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/MathTypes.h"
#include "core/MusicManager.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"
#include "platform/FMod/Sound.h"

namespace TUL {

class MarkovChain;

class MusicChunk : public Component {
    TUL_COMPONENT(MusicChunk, Component)
public:
    static constexpr u32 noIndex = 0xFFFFFFFFu;
    static constexpr u64 noTime = ~u64(0);

    // One loop of the piece (also the transitions of a transitioned chunk).
    // The sound is reached through its checked serial: an unloaded sound
    // answers as none.
    struct Loop {
        Symbol name;
        u64 soundSerial = 0;
        u8 length = 0;
        Sound* sound() const;
    };

    struct Def : Component::Def {
        Symbol startEvent;
        Symbol stopEvent;
        SymbolArray loops;
        u8Array loopLength{4};
        u32 loopStartIndex = noIndex;
        f32 volume = 1.0f;
        bool useReferenceCount = false;
        MusicTiming::Type playTiming = MusicTiming::bar;
        MusicTiming::Type stopTiming = MusicTiming::bar;
        Symbol markovChain;
        bool neverRepeat = false;
    };

    MusicChunk() : MusicChunk(&s_componentType) {}
    ~MusicChunk() override;

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    virtual void setChannelVolume(SoundChannel& channel, f32 volume);
    // The queued loop has begun.
    virtual void onLoopBoundary();
    virtual const Loop* chooseFirstLoop();
    virtual bool canStopNow();
    virtual void handleStart();
    virtual bool handleStop();
    virtual void update(u32 phase);

    // The "start" and "stop" callbacks and the handlers of the two events.
    void onStart();
    void onStop();

    Symbol startEvent() const { return m_startEvent; }
    void setStartEvent(Symbol path);
    Symbol stopEvent() const { return m_stopEvent; }
    void setStopEvent(Symbol path);
    SymbolArray loops() const;
    void setLoops(SymbolArray names);
    u8Array loopLength() const;
    void setLoopLength(u8Array lengths);
    Symbol markovChain() const { return m_markovChain; }
    void setMarkovChain(Symbol name);
    bool isPlaying() const { return m_playing; }

    const std::vector<Loop>& loopList() const { return m_loops; }
    // The copy of the loop queued last, or null.
    const Loop* currentLoop() const { return m_currentLoop ? &*m_currentLoop : nullptr; }
    // The bound chain, or null (none bound, or its component is gone).
    MarkovChain* boundChain() const;
    bool isStarted() const { return m_started; }
    i32 referenceCount() const { return m_referenceCount; }
    u32 lastLoopIndex() const { return m_lastLoopIndex; }
    u64 nextLoopTime() const { return m_nextLoopTime; }
    u64 stopTime() const { return m_stopTime; }
    u64 pieceStart() const { return m_pieceStart; }
    u32 scheduledIndex() const { return m_scheduledIndex; }
    u32 soundingIndex() const { return m_soundingIndex; }
    const SoundChannel& channel(u32 index) const { return m_channels[index & 1]; }

    // Editable values, read when a loop is queued or a start or stop comes.
    f32 volume = 1.0f;
    u32 loopStartIndex = noIndex;
    bool useReferenceCount = false;
    MusicTiming::Type playTiming = MusicTiming::bar;
    MusicTiming::Type stopTiming = MusicTiming::bar;
    bool neverRepeat = false;

protected:
    explicit MusicChunk(const ComponentType* type) : Component(type) {}

    // The base sequence of readDef and writeDef, for the variants.
    void readChunkDef(const Def& def);
    void writeChunkDef(Def& def) const;

    // The name and the sound of a record: the empty name has none; a name
    // the sound manager doesn't know (and no default sound) keeps the sound
    // the record had.
    static void assignLoop(Loop& loop, Symbol name);

    const Loop* chooseNextLoop();
    // Queues the loop on the scheduled channel to be heard from clock
    // start + offset, at offset samples into its sound. Without a loop
    // nothing is queued: the piece ends at that time.
    void playLoop(const Loop* loop, u64 start, u32 offset);
    void cancelScheduled();
    void replaceScheduled(const Loop* loop);
    void playLoopAfterBars(const Loop* loop, u32 bars);
    void startAtTiming();
    void scheduleStop();
    void stopSounding();

    // The clock fields and flags, shared with the variants.
    u32 m_scheduledIndex = 0;
    u32 m_soundingIndex = noIndex;
    u64 m_nextLoopTime = noTime;
    u64 m_stopTime = noTime;
    i32 m_referenceCount = 0;
    u32 m_lastLoopIndex = noIndex;
    u64 m_pieceStart = 0;
    std::optional<Loop> m_currentLoop;
    bool m_started = false;
    bool m_playing = false;
    SoundChannel m_channels[2];

private:
    static void startThunk(void* listener, void* payload);
    static void stopThunk(void* listener, void* payload);
    void releaseChannels();

    Symbol m_startEvent;
    Symbol m_stopEvent;
    Symbol m_markovChain;
    PoolHandle m_markovChainComponent;
    std::vector<Loop> m_loops;
    EventConnections m_connections;
};

} // namespace TUL
