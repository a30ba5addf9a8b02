/*
 * Plays a piece of music as a chain of loops on two channels in turn, so that one sounds while its
 * successor is already queued at a DSP clock time. A start queues the first loop; update() notices
 * when a queued loop begins, and onLoopBoundary() then swaps the channels and queues the next
 * choice. m_started says that the piece is wanted, m_playing that a queued loop has begun; they
 * differ before the first boundary and between a stop and the time it takes effect. m_nextLoopTime
 * and m_stopTime hold what is planned, with noTime for nothing.
 */
#include "components/audio/MusicChunk.h"

#include <cstdlib>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "components/logic/MarkovChainComponent.h"
#include "core/Node.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/FMod/SoundManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MusicChunk, UpdatePhase::PostRender | UpdatePhase::PostSound)

namespace {
// Separate tags let one event's connection be replaced while the other stays.
constexpr EventConnections::Tag musicChunkStartTag = 0;
constexpr EventConnections::Tag musicChunkStopTag = 1;
constexpr const char* musicChunkVolumeHint = "min=0.0 max=1.0 step=0.05";
// In bars, like every loop length: it stands in for entries that the length list doesn't cover.
constexpr u8 unsetLength = 4;
constexpr u8 loopPriority = 5;

MusicManager& music() { return MusicManager::instance(); }
SoundManager& musicChunkSounds() { return SoundManager::instance(); }
} // namespace

// The sound is looked up by its serial at the time of use, so a Loop holds no pointer to it.
// playLoop() copes with a null result.
Sound* MusicChunk::Loop::sound() const { return musicChunkSounds().soundOfSerial(soundSerial); }

void MusicChunk::registerProperties() {
    using Self = MusicChunk;
    const PropertyRegistrar<Def> defs{"MusicChunk::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "startEvent", "", &Def::startEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "stopEvent", "", &Def::stopEvent, Symbol());
    defs.field<SymbolArray>(ValueType::SymbolList, "loops", "", &Def::loops, SymbolArray());
    defs.field<u8Array>(ValueType::U8List, "loopLength", "", &Def::loopLength, u8Array{unsetLength});
    defs.field<u32>(ValueType::U32, "loopStartIndex", "", &Def::loopStartIndex, noIndex);
    defs.field<f32>(ValueType::F32, "volume", musicChunkVolumeHint, &Def::volume, 1.0f);
    defs.field<bool>(ValueType::Bool, "useReferenceCount", "", &Def::useReferenceCount, false);
    defs.field<MusicTiming::Type>(ValueType::MusicTiming, "playTiming", "", &Def::playTiming, MusicTiming::bar);
    defs.field<MusicTiming::Type>(ValueType::MusicTiming, "stopTiming", "", &Def::stopTiming, MusicTiming::bar);
    defs.field<Symbol>(ValueType::ObjectName, "markovChain", "", &Def::markovChain, Symbol());
    defs.field<bool>(ValueType::Bool, "neverRepeat", "", &Def::neverRepeat, false);

    const PropertyRegistrar<Self> own{"MusicChunk"};
    // Properties whose change needs more than a store go through setters: events reconnect, loops
    // look up their sounds, the chain is bound anew. The plain fields are read when next needed.
    own.rw<Symbol, &Self::startEvent, &Self::setStartEvent>(ValueType::SymbolName, "startEvent", "", Symbol());
    own.rw<Symbol, &Self::stopEvent, &Self::setStopEvent>(ValueType::SymbolName, "stopEvent", "", Symbol());
    own.rw<SymbolArray, &Self::loops, &Self::setLoops>(ValueType::SymbolList, "loops", "", SymbolArray());
    own.rw<u8Array, &Self::loopLength, &Self::setLoopLength>(ValueType::U8List, "loopLength", "",
                                                             u8Array{unsetLength});
    own.field<u32>(ValueType::U32, "loopStartIndex", "", &Self::loopStartIndex, noIndex);
    own.field<f32>(ValueType::F32, "volume", musicChunkVolumeHint, &Self::volume, 1.0f);
    own.field<bool>(ValueType::Bool, "useReferenceCount", "", &Self::useReferenceCount, false);
    own.field<MusicTiming::Type>(ValueType::MusicTiming, "playTiming", "", &Self::playTiming, MusicTiming::bar);
    own.field<MusicTiming::Type>(ValueType::MusicTiming, "stopTiming", "", &Self::stopTiming, MusicTiming::bar);
    own.rw<Symbol, &Self::markovChain, &Self::setMarkovChain>(ValueType::ObjectName, "markovChain", "", Symbol());
    own.field<bool>(ValueType::Bool, "neverRepeat", "", &Self::neverRepeat, false);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Self, &Self::onStart>("MusicChunk", "start", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::onStop>("MusicChunk", "stop", ""));
    own.ro<bool, &Self::isPlaying>(ValueType::Bool, "isPlaying");
}

MusicChunk::~MusicChunk() { releaseChannels(); }

void MusicChunk::releaseChannels() {
    // Stopped and let go: no end of the old channels reaches a later use.
    for (SoundChannel& channel : m_channels) {
        // Stop comes before reset: once the handle is let go, the channel could no longer be
        // stopped through it.
        channel.stop();
        channel.reset();
    }
}

// Stage 0 clears the state, stage 2 binds the chain and stage 3 connects the events. Names set
// before their stage are kept and take effect there.
void MusicChunk::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        releaseChannels();
        m_connections.forget();
        m_scheduledIndex = 0;
        m_soundingIndex = noIndex;
        m_lastLoopIndex = noIndex;
        m_started = false;
        m_playing = false;
        m_startEvent = Symbol();
        m_stopEvent = Symbol();
        m_referenceCount = 0;
        m_pieceStart = 0;
        m_currentLoop.reset();
        m_markovChainComponent = PoolHandle();
        m_nextLoopTime = noTime;
        m_stopTime = noTime;
        // A reused slot starts from the defaults, not from its last piece.
        m_loops.clear();
        m_markovChain = Symbol();
        volume = 1.0f;
        loopStartIndex = noIndex;
        useReferenceCount = false;
        playTiming = MusicTiming::bar;
        stopTiming = MusicTiming::bar;
        neverRepeat = false;
    } else if (stage == 2) {
        // Siblings exist now: a chain made after the chunk is found.
        setMarkovChain(m_markovChain);
    } else if (stage == 3) {
        // Passing the stored path back in is deliberate: before stage 3 the setter just records
        // it, and from here on it connects too.
        setStartEvent(m_startEvent);
        setStopEvent(m_stopEvent);
    }
}

void MusicChunk::release() {
    releaseChannels();
    Component::release();
    m_connections.forget();
}

void MusicChunk::readChunkDef(const Def& def) {
    Component::readDef(&def, false);
    setStartEvent(def.startEvent);
    setStopEvent(def.stopEvent);
    // The loops come before their lengths, which are stored in the list's entries, and before the
    // chain, whose number of states is compared with the size of the list.
    setLoops(def.loops);
    setLoopLength(def.loopLength);
    loopStartIndex = def.loopStartIndex;
    volume = DataChecks::within(this, "volume", def.volume, 0.0f, 1.0f, Def().volume);
    useReferenceCount = def.useReferenceCount;
    playTiming = def.playTiming;
    stopTiming = def.stopTiming;
    setMarkovChain(def.markovChain);
    neverRepeat = def.neverRepeat;
}

void MusicChunk::writeChunkDef(Def& def) const {
    Component::writeDef(&def);
    def.startEvent = m_startEvent;
    def.stopEvent = m_stopEvent;
    def.loops = loops();
    def.loopLength = loopLength();
    def.loopStartIndex = loopStartIndex;
    def.volume = volume;
    def.useReferenceCount = useReferenceCount;
    def.playTiming = playTiming;
    def.stopTiming = stopTiming;
    def.markovChain = m_markovChain;
    def.neverRepeat = neverRepeat;
}

void MusicChunk::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    readChunkDef(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void MusicChunk::writeDef(Component::Def* def) const {
    if (!def) return;
    writeChunkDef(*static_cast<Def*>(def));
}

Component::Def* MusicChunk::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MusicChunk::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Starts and stops -------------------------------------------------------

void MusicChunk::onStart() {
    // The count goes up even if handleStart() ignores the call, so that starts during play are
    // matched by their stops.
    handleStart();
    ++m_referenceCount;
}

void MusicChunk::onStop() {
    // Lowered before handleStop() reads it, so the last stop sees 0. With useReferenceCount, two
    // starts and one stop leave 1 and the piece plays on. The floor at 0 keeps a surplus stop from
    // cancelling out a later start.
    if (m_referenceCount > 0) --m_referenceCount;
    handleStop();
}

void MusicChunk::startThunk(void* listener, void*) { static_cast<MusicChunk*>(listener)->onStart(); }
void MusicChunk::stopThunk(void* listener, void*) { static_cast<MusicChunk*>(listener)->onStop(); }

void MusicChunk::setStartEvent(Symbol path) {
    // The old connection goes first, so a changed or emptied path leaves no listener on the old
    // event.
    m_connections.disconnect(musicChunkStartTag, this);
    m_startEvent = path;
    if (initStage() >= 3 && !path.empty()) m_connections.connect(musicChunkStartTag, m_node, path, this, &MusicChunk::startThunk);
}

void MusicChunk::setStopEvent(Symbol path) {
    m_connections.disconnect(musicChunkStopTag, this);
    m_stopEvent = path;
    if (initStage() >= 3 && !path.empty()) m_connections.connect(musicChunkStopTag, m_node, path, this, &MusicChunk::stopThunk);
}

// Three cases follow: nothing sounds yet, a queued loop is still in place, or a stop is planned.
// m_currentLoop tells the last two apart, since scheduleStop() empties it.
void MusicChunk::handleStart() {
    if (!isActive() || m_started) return;
    const bool wasPlaying = m_playing;
    m_started = true;
    if (!wasPlaying) {
        startAtTiming();
        return;
    }
    if (m_currentLoop) {
        // A variant deferred the stop: the queued loop gets a fresh choice.
        replaceScheduled(chooseNextLoop());
        return;
    }
    // The stop was planned: the piece begins again exactly there, and the
    // sounding loop plays on up to it.
    const Loop* first = chooseFirstLoop();
    // Cleared before replaceScheduled() and not after: if there is no loop to play, playLoop()
    // plans a new stop time, which has to survive.
    m_stopTime = noTime;
    replaceScheduled(first);
}

// Returns false just when canStopNow() refuses. By then m_started is already false, but the queued
// loop and m_currentLoop are left as they were.
bool MusicChunk::handleStop() {
    if (!m_started) return true;
    if (useReferenceCount && m_referenceCount > 0) return true;
    const bool wasPlaying = m_playing;
    m_started = false;
    if (wasPlaying && !canStopNow()) return false;
    // Before the first boundary this is the whole stop: the queued loop is dropped and, with
    // m_playing false, no stop time is needed.
    cancelScheduled();
    if (m_playing) scheduleStop();
    return true;
}

bool MusicChunk::canStopNow() { return true; }

void MusicChunk::startAtTiming() {
    const Loop* first = chooseFirstLoop();
    if (!first) return;
    u64 target = 0;
    switch (playTiming) {
    case MusicTiming::bar:
    // No loop is running whose end could be waited for, so chunk timing starts on the next bar
    // like bar timing.
    case MusicTiming::chunk:
        playLoopAfterBars(first, 1);
        return;
    case MusicTiming::direct:
        target = musicChunkSounds().secondsToDspClock(0.01f, true);
        break;
    case MusicTiming::beat:
        target = music().nextBeat();
        break;
    default:
        return;
    }
    // The loop's timeline stays on the bar grid: it is heard from the
    // target on, with what lies between the bar's start and the target
    // skipped.
    const u64 barStart = music().nextBarBoundary(0);
    // Say the bar starts at 96000 and the target is 120000: the offset is 24000, so the loop is
    // heard from clock 120000, beginning at its sample 24000.
    playLoop(first, barStart, static_cast<u32>(target - barStart));
}

void MusicChunk::scheduleStop() {
    switch (stopTiming) {
    case MusicTiming::direct:
        m_stopTime = musicChunkSounds().secondsToDspClock(0.01f, true);
        break;
    case MusicTiming::beat:
        m_stopTime = music().nextBeat();
        break;
    case MusicTiming::bar:
        m_stopTime = music().nextBar();
        break;
    case MusicTiming::chunk:
        // Has to be read before m_currentLoop is emptied at the end of this method.
        if (m_currentLoop)
            m_stopTime = music().nextBarBoundary(m_currentLoop->length);
        else if (m_stopTime == noTime)
            // The piece already ends where its loops ran out; without such an
            // end it ends on the next bar.
            m_stopTime = music().nextBar();
        break;
    default:
        break;
    }
    // A start that arrives before the stop takes effect queues its first loop at m_pieceStart, so
    // the new run joins on where the old one would have ended.
    m_pieceStart = m_stopTime;
    m_currentLoop.reset();
}

void MusicChunk::stopSounding() {
    // noIndex fails this test, so a piece with no sounding channel just has its flag cleared.
    if (m_soundingIndex < 2) {
        m_channels[m_soundingIndex].stop();
        m_soundingIndex = noIndex;
    }
    m_playing = false;
}

// ---- Loops on the channels ----------------------------------------------------

void MusicChunk::setChannelVolume(SoundChannel& channel, f32 value) { channel.setVolume(value); }

// Queues a loop on the channel that is not sounding. start is where the loop's own timeline
// begins, offset how many samples of it are skipped; the loop is heard from their sum.
void MusicChunk::playLoop(const Loop* loop, u64 start, u32 offset) {
    m_pieceStart = start;
    const u64 at = start + offset;
    if (!loop) {
        // No loop is left to follow: nothing is queued, and what sounds ends
        // where the next loop would have begun.
        m_currentLoop.reset();
        m_nextLoopTime = noTime;
        // If nothing sounds, there is nothing to end and no stop is planned.
        if (m_playing) m_stopTime = at;
        return;
    }
    // The pointer leads into m_loops, which setLoops() can resize. The copy kept in m_currentLoop
    // holds its length whatever happens to the list.
    const Loop chosen = *loop;
    if (Sound* sound = chosen.sound()) {
        SoundChannel& channel = m_channels[m_scheduledIndex & 1];
        channel.stop();
        sound->play(channel, true);
        setChannelVolume(channel, volume);
        channel.setPriority(loopPriority);
        channel.set3D(false);
        musicChunkSounds().setChannelGroup(channel, Symbol("music"));
        channel.setPositionSamples(offset);
        channel.setStartDelay(at);
        // Unpaused last, when volume, group, position and delay are all in place, so the loop
        // can't be heard early or with the wrong settings.
        channel.setPaused(false);
    }
    // A loop without a sound lasts its length in silence.
    m_currentLoop = chosen;
    m_nextLoopTime = at;
}

// The sounding loop is not touched: onLoopBoundary() has already moved m_scheduledIndex on to the
// other channel.
void MusicChunk::cancelScheduled() {
    m_channels[m_scheduledIndex & 1].stop();
    m_nextLoopTime = noTime;
}

void MusicChunk::replaceScheduled(const Loop* loop) {
    cancelScheduled();
    // m_pieceStart still holds the time planned for the loop being replaced, so the new one takes
    // over its place on the bar grid.
    playLoop(loop, m_pieceStart, 0);
}

void MusicChunk::playLoopAfterBars(const Loop* loop, u32 bars) {
    playLoop(loop, music().nextBarBoundary(bars), 0);
}

void MusicChunk::onLoopBoundary() {
    const u32 old = m_scheduledIndex;
    // Set here and not when the loop is queued, so a stop before this point has nothing to fade
    // out or wait for.
    m_playing = true;
    // A loop queued on channel 0 is now the sounding one, and the next goes to channel 1; at the
    // following boundary the roles change back.
    m_scheduledIndex = (old + 1) % 2;
    if (!m_started) return;
    m_soundingIndex = old;
    // The loop that has just begun decides when its successor starts.
    const u32 bars = m_currentLoop ? m_currentLoop->length : 0;
    // Queued a whole loop ahead: after a loop of 4 bars has begun, its successor is set for the
    // bar boundary 4 bars on.
    playLoopAfterBars(chooseNextLoop(), bars);
}

void MusicChunk::update(u32 phase) {
    const u64 now = musicChunkSounds().dspClock();
    if (phase == UpdatePhase::PostSound) {
        // There is no separate test for noTime. This comparison and the one for the stop rely on
        // it lying above any clock value.
        if (now >= m_nextLoopTime) {
            // Cleared before the call, because onLoopBoundary() usually stores the next loop's
            // time here; clearing it afterwards would end the chain.
            m_nextLoopTime = noTime;
            onLoopBoundary();
        }
        return;
    }
    if (now >= m_stopTime) {
        m_stopTime = noTime;
        stopSounding();
    }
}

// ---- Choosing ------------------------------------------------------------------

MarkovChain* MusicChunk::boundChain() const {
    if (m_markovChainComponent.isNull()) return nullptr;
    Component* component =
        ComponentManager::getComponentIfValid(MarkovChainComponent::s_componentType.id, m_markovChainComponent);
    // A freed slot keeps its serial until it is used again.
    if (!component || component->state() == 0) return nullptr;
    return &static_cast<MarkovChainComponent*>(component)->chain();
}

// Asks the bound chain first and draws at random if it gives no usable state. The result points
// into m_loops and holds until the list changes; it is null for an empty list.
const MusicChunk::Loop* MusicChunk::chooseNextLoop() {
    const u32 n = static_cast<u32>(m_loops.size());
    if (n == 0) return nullptr;
    u32 i = noIndex;
    if (MarkovChain* chain = boundChain(); chain && chain->stateCount() > 0) {
        // Its weights may have changed since binding: a state past the list
        // falls back to the random choice.
        const u32 state = chain->next();
        if (state < n) i = state;
    }
    if (i == noIndex) {
        const u32 drawn = static_cast<u32>(std::rand());
        if (neverRepeat && n == 1) {
            i = 0;
        } else if (neverRepeat) {
            // Draws from one loop fewer and steps over the last one. With 4 loops and loop 1
            // played last, the draws 0, 1 and 2 become 0, 2 and 3.
            i = drawn % (n - 1);
            if (i >= m_lastLoopIndex) i += 1;
        } else {
            i = drawn % n;
        }
    }
    // Noted for the chain's choices too, so a later random draw still knows which loop came last.
    // neverRepeat itself doesn't limit what the chain picks.
    m_lastLoopIndex = i;
    return &m_loops[i];
}

const MusicChunk::Loop* MusicChunk::chooseFirstLoop() {
    // The default noIndex, an index past the end and an empty list all fail this test and leave
    // the choice to chooseNextLoop().
    if (loopStartIndex < m_loops.size()) {
        // The chain is moved to the same state, so its next step follows on from this loop.
        if (MarkovChain* chain = boundChain()) chain->setCurrent(loopStartIndex);
        m_lastLoopIndex = loopStartIndex;
        return &m_loops[loopStartIndex];
    }
    return chooseNextLoop();
}

// ---- The loop list ---------------------------------------------------------------

void MusicChunk::assignLoop(Loop& loop, Symbol name) {
    loop.name = name;
    if (name.empty()) {
        loop.soundSerial = 0;
        return;
    }
    // Sounds are filed under fixed names: a name without one is no sound.
    if (Sound* sound = musicChunkSounds().get(FixedSymbol::find(name.c_str()))) loop.soundSerial = sound->serial();
}

SymbolArray MusicChunk::loops() const {
    SymbolArray names;
    names.reserve(m_loops.size());
    for (const Loop& loop : m_loops) names.push_back(loop.name);
    return names;
}

void MusicChunk::setLoops(SymbolArray names) {
    // Entries that remain keep their lengths, since assignLoop() changes just the name and the
    // sound.
    m_loops.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) assignLoop(m_loops[i], names[i]);
}

// Equal lengths are folded into one value: 4, 4, 4 gives a list with a single 4, while 4, 8, 4 is
// returned in full. setLoopLength() spreads a single value over all loops again, so both forms
// survive writing and reading.
u8Array MusicChunk::loopLength() const {
    if (m_loops.empty()) return u8Array{unsetLength};
    bool same = true;
    for (const Loop& loop : m_loops) same = same && loop.length == m_loops.front().length;
    if (same) return u8Array{m_loops.front().length};
    u8Array lengths;
    for (const Loop& loop : m_loops) lengths.push_back(loop.length);
    return lengths;
}

void MusicChunk::setLoopLength(u8Array lengths) {
    for (std::size_t i = 0; i < m_loops.size(); ++i) {
        // For three loops, a single 8 gives 8, 8, 8, while 2, 8 gives 2, 8 and the default 4. An
        // empty list sets every loop to the default, and surplus lengths are ignored.
        if (lengths.size() == 1)
            m_loops[i].length = lengths.front();
        else
            m_loops[i].length = i < lengths.size() ? lengths[i] : unsetLength;
    }
}

void MusicChunk::setMarkovChain(Symbol name) {
    m_markovChain = name;
    if (name.empty()) {
        m_markovChainComponent = PoolHandle();
        return;
    }
    // Without a node there is nowhere to search; the name is kept and stage 2 tries again.
    if (!m_node) return;
    Component* found = m_node->findComponent(static_cast<u16>(MarkovChainComponent::s_componentType.id), false, name,
                                             false, false);
    // A chain state is used directly as an index into the loops, so a chain is bound only if it
    // has exactly one state for each loop.
    if (found && static_cast<MarkovChainComponent*>(found)->chain().stateCount() == m_loops.size())
        m_markovChainComponent = found->handle();
}

} // namespace TUL
