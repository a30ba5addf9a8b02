/*
 * Plays a named sound on mixer channels when an event, a callback or a direct call asks for it,
 * and passes play, stop and stopLoop on to a linked sound event. Settings come in through
 * readOwnDef or the setters; the group name is worked out from init stage 2 on and the events are
 * connected at stage 3. Each play takes a free channel handle, starts it paused, draws its random
 * values, and then lets it sound. The file-wide lists of reached sound events end a chain that
 * loops back, and the play count links play with stop for single-instance sounds.
 */
#include "components/audio/SoundEvent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/motion/MotionSupport.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/PropertyRegistrar.h"
#include "graphics/DebugDraw.h"
#include "platform/FMod/SoundManager.h"
#include "utils/Random.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SoundEvent, UpdatePhase::SoundDebugDraw)

namespace {

constexpr EventConnections::Tag playTag = 0;
constexpr EventConnections::Tag soundEventStopTag = 1;
constexpr const char* soundEventVolumeHint = "min=0 max=1 step=0.05";
constexpr const char* panHint = "min=-1 max=1 step=0.1";
constexpr const char* pitchHint = "min=0 max=10 step=0.1";
constexpr f32 offsetFloor = 0.000001f;
constexpr f32 soundEventDebugDepth = 15.0f;

SoundManager& soundEventSounds() { return SoundManager::instance(); }

// Settings and levels name the kinds before any sound event exists.
struct SoundEventRegisterAtStartup {
    SoundEventRegisterAtStartup() { addInitCallback(&SoundEvent::registerSoundEnumerations); }
} soundEventRegisterAtStartup;

// The sound events one play, stop or stopLoop call has reached along the
// linked names, so that a chain coming back to one of them ends there.
enum Walk { playWalk, stopWalk, stopLoopWalk, walkCount };
// One list for each kind of walk, so a stop issued while a play is still under way begins a chain
// of its own and isn't cut short by the play's entries.
std::vector<const SoundEvent*> reached[walkCount];

// Marks one sound event as reached for as long as the outermost call runs. With A linked to B and
// B back to A, A finds the list empty and becomes outermost, B is added, and the second call on A
// finds itself and returns. B's step leaves the list alone when it ends; only A's clears it, so
// the next call starts fresh. Callers must test has before making a step, since the constructor
// adds without looking.
class WalkStep {
public:
    WalkStep(Walk walk, const SoundEvent* event) : list(reached[walk]), outermost(list.empty()) {
        list.push_back(event);
    }
    ~WalkStep() {
        if (outermost) list.clear();
    }
    WalkStep(const WalkStep&) = delete;
    WalkStep& operator=(const WalkStep&) = delete;
    static bool has(Walk walk, const SoundEvent* event) {
        const auto& list = reached[walk];
        return std::find(list.begin(), list.end(), event) != list.end();
    }

private:
    std::vector<const SoundEvent*>& list;
    bool outermost;
};

} // namespace

// A node whose full name is "bird" gives "bird.positional"; no node gives the empty symbol. The
// positioner and the sound events must both take the name from here to meet in the same group.
Symbol positionalGroupName(const Node* node) {
    if (!node) return Symbol();
    return Symbol((std::string(node->fullName().c_str()) + ".positional").c_str());
}

void SoundEvent::registerSoundEnumerations() {
    // These names do more than label values in data: setSoundType uses the name of a kind as the
    // name of its channel group, so renaming "sfx" here would also send those sounds to a group of
    // the new name.
    EnumDescriptor::define("SoundType", ValueType::SoundType,
                           {{"none", Sound::none},
                            {"sfx", Sound::sfx},
                            {"environment", Sound::environment},
                            {"positional", Sound::positional},
                            {"music", Sound::music},
                            {"menu", Sound::menu},
                            {"video", Sound::video}});
    EnumDescriptor::define("SpeakerType", ValueType::SpeakerType,
                           {{"default", Sound::speakerDefault},
                            {"tv", Sound::tv},
                            {"drc", Sound::drc},
                            {"drc + tv", Sound::drcAndTv}});
}

void SoundEvent::registerProperties() {
    // Comes first so that the two enumerations exist before properties of their value types are
    // registered.
    registerSoundEnumerations();
    using D = Def;
    const PropertyRegistrar<D> defs{"SoundEvent::Def"};
    defs.field<Symbol>(ValueType::SoundName, "sound", "", &D::sound, FixedSymbol("defaultSound"));
    defs.field<Symbol>(ValueType::SymbolName, "playEvent", "", &D::playEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "stopEvent", "", &D::stopEvent, Symbol());
    defs.field<f32>(ValueType::F32, "volume", soundEventVolumeHint, &D::volume, 1.0f);
    defs.field<f32>(ValueType::F32, "pan", panHint, &D::pan, 0.0f);
    defs.field<f32>(ValueType::F32, "pitch", pitchHint, &D::pitch, 1.0f);
    defs.field<V3f>(ValueType::Vec3f, "variations", "", &D::variations, V3f(0.0f));
    defs.field<V2f>(ValueType::Vec2f, "offsetRange", "", &D::offsetRange, V2f(0.0f));
    defs.field<Sound::Type>(ValueType::SoundType, "soundType", "", &D::soundType, Sound::environment);
    defs.field<Sound::SpeakerType>(ValueType::SpeakerType, "speakerType", "", &D::speakerType, Sound::speakerDefault);
    defs.field<V2f>(ValueType::Vec2f, "distances", "", &D::distances, V2f(5.0f, 150.0f));
    defs.field<u8>(ValueType::U8, "priority", "", &D::priority, u8(128));
    defs.field<bool>(ValueType::Bool, "singleInstance", "", &D::singleInstance, false);
    defs.field<f32>(ValueType::F32, "minInterval", "", &D::minInterval, -1.0f);
    defs.field<Symbol>(ValueType::ObjectName, "linkedSoundName", "", &D::linkedSoundName, Symbol());

    using S = SoundEvent;
    const PropertyRegistrar<S> own{"SoundEvent"};
    own.rw<Symbol, &S::sound, &S::setSound>(ValueType::SoundName, "sound", "", FixedSymbol("defaultSound"));
    own.rw<Symbol, &S::playEvent, &S::setPlayEvent>(ValueType::SymbolName, "playEvent", "", Symbol());
    own.rw<Symbol, &S::stopEvent, &S::setStopEvent>(ValueType::SymbolName, "stopEvent", "", Symbol());
    own.rw<f32, &S::volume, &S::setVolume>(ValueType::F32, "volume", soundEventVolumeHint, 1.0f);
    own.rw<f32, &S::pan, &S::setPan>(ValueType::F32, "pan", panHint, 0.0f);
    own.rw<f32, &S::pitch, &S::setPitch>(ValueType::F32, "pitch", pitchHint, 1.0f);
    own.rw<V3f, &S::variations, &S::setVariations>(ValueType::Vec3f, "variations", "", V3f(0.0f));
    own.field<V2f>(ValueType::Vec2f, "offsetRange", "", &S::offsetRange, V2f(0.0f));
    own.rw<Sound::Type, &S::soundType, &S::setSoundType>(ValueType::SoundType, "soundType", "", Sound::environment);
    own.field<Sound::SpeakerType>(ValueType::SpeakerType, "speakerType", "", &S::speakerType, Sound::speakerDefault);
    own.rw<V2f, &S::distances, &S::setDistances>(ValueType::Vec2f, "distances", "", V2f(5.0f, 150.0f));
    own.field<u8>(ValueType::U8, "priority", "", &S::priority, u8(128));
    own.field<bool>(ValueType::Bool, "singleInstance", "", &S::singleInstance, false);
    own.field<f32>(ValueType::F32, "minInterval", "", &S::minInterval, -1.0f);
    own.rw<Symbol, &S::linkedSoundName, &S::setLinkedSoundName>(ValueType::ObjectName, "linkedSoundName", "",
                                                                Symbol());
    PropertyManager& pm = PropertyManager::instance();
    // Bound to playFull because a callback carries no value; "playAt" below hands its written
    // value to play as the volume scale.
    pm.registerProperty(new CallbackProperty<S, &S::playFull>("SoundEvent", "play", ""));
    pm.registerProperty(new CallbackProperty<S, &S::stop>("SoundEvent", "stop", ""));
    pm.registerProperty(new CallbackProperty<S, &S::stopLoop>("SoundEvent", "stopLoop", ""));
    pm.registerProperty(new WoProperty<S, f32, &S::play>(ValueType::F32, "SoundEvent", "playAt", "min=0 max=1", true));
}

SoundEvent::~SoundEvent() { stopChannels(); }

void SoundEvent::stopChannels() {
    for (SoundChannel& channel : m_channels) channel.stop();
    m_channels.clear();
}

void SoundEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_positional = false;
        m_playCount = 0;
        // Far enough in the past that the first play passes the interval test: at time 0 the
        // difference is 10000000 seconds, more than any sensible minInterval.
        m_lastPlayTime = -10000000.0f;
        m_groupName = Symbol();
        m_playEvent = Symbol();
        m_stopEvent = Symbol();
        m_connections.forget();
    } else if (stage == 2) {
        // Before this stage setSoundType only stores the kind, so it is run again with the stored
        // value to work out the group name, which for a positional sound needs the node.
        setSoundType(m_soundType);
        // Room for the handles of a few overlapping plays, made with the
        // level: a play that finds every handle busy would otherwise grow
        // the list in the middle of play.
        m_channels.reserve(overlappingPlays);
    } else if (stage == 3) {
        // Below stage 3 the event setters store the path without connecting it. Handing them their
        // own stored paths now makes the connections.
        setPlayEvent(m_playEvent);
        setStopEvent(m_stopEvent);
    }
}

void SoundEvent::release() {
    // The channels are stopped before the base lets go of the component, so none plays on for a
    // sound event that is gone.
    stopChannels();
    Component::release();
    m_connections.forget();
}

void SoundEvent::readOwnDef(const Def& def) {
    Component::readDef(&def, false);
    setSound(def.sound);
    setPlayEvent(def.playEvent);
    setStopEvent(def.stopEvent);
    // What the mixer can play: a volume of 0 to 1, a pan of -1 to 1, a
    // pitch of 0 to 10 and variations and distances of finite widths.
    const Def defaults;
    setVolume(DataChecks::within(this, "volume", def.volume, 0.0f, 1.0f, defaults.volume));
    setPan(DataChecks::within(this, "pan", def.pan, -1.0f, 1.0f, defaults.pan));
    setPitch(DataChecks::within(this, "pitch", def.pitch, 0.0f, 10.0f, defaults.pitch));
    // Data gives full widths, while the members hold half widths to add and subtract: a volume
    // variation of 0.2 is kept as 0.1, so a volume of 0.5 is drawn between 0.4 and 0.6.
    m_volumeVariation = DataChecks::atLeast(this, "variations", def.variations.x, 0.0f, 0.0f) / 2.0f;
    m_panVariation = DataChecks::atLeast(this, "variations", def.variations.y, 0.0f, 0.0f) / 2.0f;
    m_pitchVariation = DataChecks::atLeast(this, "variations", def.variations.z, 0.0f, 0.0f) / 2.0f;
    offsetRange = def.offsetRange;
    setSoundType(def.soundType);
    speakerType = def.speakerType;
    setDistances(V2f(DataChecks::atLeast(this, "distances", def.distances.x, 0.0f, defaults.distances.x),
                     DataChecks::atLeast(this, "distances", def.distances.y, 0.0f, defaults.distances.y)));
    priority = def.priority;
    singleInstance = def.singleInstance;
    minInterval = DataChecks::finite(this, "minInterval", def.minInterval, defaults.minInterval);
    // Only the name is kept. The component behind it is looked up at each play, stop or stopLoop,
    // so it needn't exist yet when the data is read.
    m_linkedSoundName = def.linkedSoundName;
}

void SoundEvent::writeOwnDef(Def& def) const {
    Component::writeDef(&def);
    def.sound = m_soundName;
    def.playEvent = m_playEvent;
    def.stopEvent = m_stopEvent;
    def.volume = m_volume;
    def.pan = m_pan;
    def.pitch = m_pitch;
    // variations() doubles the stored half widths again, so a width of 0.2 read in is written out
    // as 0.2.
    def.variations = variations();
    def.offsetRange = offsetRange;
    def.soundType = m_soundType;
    def.speakerType = speakerType;
    def.distances = m_distances;
    def.priority = priority;
    def.singleInstance = singleInstance;
    def.minInterval = minInterval;
    def.linkedSoundName = m_linkedSoundName;
}

void SoundEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    readOwnDef(*static_cast<const Def*>(def));
    // Runs stage 1 only once every value is in; readOwnDef passes false to the base for the same
    // reason.
    if (reinit) onInitStage(nullptr, 1);
}

void SoundEvent::writeDef(Component::Def* def) const {
    if (def) writeOwnDef(*static_cast<Def*>(def));
}

Component::Def* SoundEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SoundEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Sound and settings -------------------------------------------------------

Sound* SoundEvent::findSound(Symbol name) {
    if (name.empty()) return nullptr;
    // Sounds are filed under fixed names: a name that has none is unknown,
    // which gives the default sound.
    return soundEventSounds().get(FixedSymbol::find(name.c_str()));
}

// Looks the sound up now and keeps its serial. Channels already playing carry on with the old
// sound, and the new one is used from the next play.
void SoundEvent::setSound(Symbol name) {
    Sound* sound = findSound(name);
    chooseSound(name, sound);
}

// For callers that already hold the sound and can spare the lookup. Name and serial must change
// together, or writeDef would save a name other than the one heard; serial 0 stands for no sound.
void SoundEvent::chooseSound(Symbol name, Sound* sound) {
    m_soundName = name;
    m_soundSerial = sound ? sound->serial() : 0;
}

Sound* SoundEvent::soundResource() const { return soundEventSounds().soundOfSerial(m_soundSerial); }

void SoundEvent::setVolume(f32 volume) {
    // The mixer takes no volume that is no number (a live edit, a link).
    if (!std::isfinite(volume))
        DataChecks::reportOnce(this, "volume", DataChecks::text(volume), "is not a finite number",
                               "each channel keeps the volume it has");
    m_volume = volume;
    // Draws once and gives all running channels the same value. The ends are cut to what the mixer
    // takes: a volume of 0.95 with a half width of 0.1 draws between 0.85 and 1, not up to 1.05.
    const f32 drawn =
        randomRange(std::max(volume - m_volumeVariation, 0.0f), std::min(volume + m_volumeVariation, 1.0f));
    for (SoundChannel& channel : m_channels) channel.setVolume(drawn);
}

void SoundEvent::setPan(f32 pan) {
    m_pan = pan;
    const f32 drawn = randomRange(std::max(pan - m_panVariation, -1.0f), std::min(pan + m_panVariation, 1.0f));
    for (SoundChannel& channel : m_channels) channel.setPan(drawn);
}

void SoundEvent::setPitch(f32 pitch) {
    // A channel takes only a pitch above 0: a sound asked to play at 0
    // plays at its own pitch.
    if (!(pitch > 0.0f) || !std::isfinite(pitch))
        DataChecks::reportOnce(this, "pitch", DataChecks::text(pitch), "is not a finite number above 0",
                               "each channel keeps the pitch it has, a new one the sound's own");
    m_pitch = pitch;
    // Unlike volume and pan the range isn't cut at its ends: a pitch of 1 with a half width of
    // 0.05 lands between 0.95 and 1.05.
    const f32 offset = randomRange(-m_pitchVariation, m_pitchVariation);
    for (SoundChannel& channel : m_channels) channel.setPitch(pitch + offset);
}

void SoundEvent::setVariations(V3f widths) {
    m_volumeVariation = widths.x / 2.0f;
    m_panVariation = widths.y / 2.0f;
    m_pitchVariation = widths.z / 2.0f;
}

// The distances are meant in the plane of the scene, but the mixer measures from a listener set
// off from that plane, so each becomes the long side of a right triangle: a distance of 5 with the
// listener 12 away gives 13. The listener's distance is read here only, so a later change to it
// has no effect until the distances are set again.
void SoundEvent::setDistances(V2f distances) {
    m_distances = distances;
    const f32 above = soundEventSounds().listenerDistance;
    m_minDistance3D = std::sqrt(distances.x * distances.x + above * above);
    m_maxDistance3D = std::sqrt(distances.y * distances.y + above * above);
}

// Picks the group that later plays join: "master" for none, the node's own group for positional,
// otherwise the group named after the kind. Channels already started aren't moved. Before stage 2
// only the kind is stored, and onInitStage calls again to finish the work.
void SoundEvent::setSoundType(Sound::Type type) {
    m_soundType = type;
    if (initStage() < 2) return;
    m_positional = false;
    if (type == Sound::none) {
        m_groupName = Symbol("master");
    } else if (type == Sound::positional) {
        m_groupName = positionalGroupName(m_node);
        m_positional = true;
    } else {
        const EnumDescriptor* kinds = EnumDescriptor::find(ValueType::SoundType);
        const Symbol name = kinds ? Symbol(kinds->nameOf(static_cast<u64>(type)).c_str()) : Symbol();
        m_groupName = name;
    }
}

// ---- Events -------------------------------------------------------------------

void SoundEvent::playThunk(void* listener, void*) { static_cast<SoundEvent*>(listener)->play(1.0f); }
void SoundEvent::stopThunk(void* listener, void*) { static_cast<SoundEvent*>(listener)->stop(); }

void SoundEvent::setPlayEvent(Symbol path) {
    // The old path has to be disconnected before it is overwritten, or the component would answer
    // to both events. The tag limits this to the play connection and leaves the stop event
    // connected. An empty path just leaves nothing connected.
    if (initStage() >= 3) m_connections.disconnect(playTag, this);
    m_playEvent = path;
    if (initStage() >= 3 && !path.empty()) m_connections.connect(playTag, m_node, path, this, &SoundEvent::playThunk);
}

void SoundEvent::setStopEvent(Symbol path) {
    if (initStage() >= 3) m_connections.disconnect(soundEventStopTag, this);
    m_stopEvent = path;
    if (initStage() >= 3 && !path.empty()) m_connections.connect(soundEventStopTag, m_node, path, this, &SoundEvent::stopThunk);
}

// ---- Playing ------------------------------------------------------------------

SoundChannel& SoundEvent::freeChannel() {
    for (SoundChannel& channel : m_channels)
        if (!channel.holdsChannel()) return channel;
    // Growing the list may move the handles, so a reference from an earlier call must not be kept
    // across this one.
    m_channels.emplace_back();
    return m_channels.back();
}

SoundEvent* SoundEvent::linkedSound() const {
    // The type id is tested before the search below narrows it to 16 bits, so an unregistered type
    // ends here instead of being searched for under a cut-off id.
    if (m_linkedSoundName.empty() || !m_node || s_componentType.id == ComponentType::noId) return nullptr;
    return static_cast<SoundEvent*>(
        m_node->findComponent(static_cast<u16>(s_componentType.id), true, m_linkedSoundName, false, false));
}

bool SoundEvent::playReachedAlready() const { return WalkStep::has(playWalk, this); }

// Plays once and then hands on to the linked sound event. Calls turned away for being inactive or
// already reached leave the count alone; those turned away by the single-instance or interval rule
// are counted but neither sound nor reach the link.
void SoundEvent::play(f32 volumeScale) {
    if (!isActive() || playReachedAlready()) return;
    // Must live until the function ends, because the linked play at the bottom runs inside it and
    // relies on this entry to stop a loop.
    const WalkStep step(playWalk, this);
    const f32 now = MotionClock::engine().currentTime();
    // Two plays of a single-instance sound start one channel and bring the count to 2; the first
    // stop lowers it to 1 and returns, and the second reaches 0 and silences it.
    if (singleInstance && m_playCount != 0) {
        ++m_playCount;
        return;
    }
    // Measured from the last play that started a sound. With a minInterval of 0.5, plays at 10.0
    // and 10.3 give one sound, and a play at 10.5 sounds again because the silent one didn't move
    // the time. The default of -1 turns nothing away, as the difference doesn't fall below 0 while
    // time runs forward.
    if (now - m_lastPlayTime < minInterval) {
        ++m_playCount;
        return;
    }
    // What the linked sound event gets as its scale: the caller's own scale if there is no sound
    // here, otherwise the volume drawn below. A drawn volume of 0.5 and a linked volume of 0.8
    // make the linked sound play around 0.4.
    f32 handedOn = volumeScale;
    if (Sound* sound = soundResource()) {
        SoundChannel& channel = freeChannel();
        // Started paused, so group, speaker, offset, volume and position are all set before
        // anything is heard; setPaused(false) at the end of the block lets it go.
        sound->play(channel, true);
        soundEventSounds().setChannelGroup(channel, m_groupName);
        soundEventSounds().setSpeakerType(channel, speakerType);
        const f32 offset = randomRange(offsetRange.x, offsetRange.y);
        // An offset of practically zero skips the seek, which is the usual case, since the default
        // range draws 0.
        if (offset > offsetFloor) channel.setPosition(offset);
        const f32 v = volumeScale * m_volume;
        const f32 drawnVolume = randomRange(std::max(v - m_volumeVariation, 0.0f), std::min(v + m_volumeVariation, 1.0f));
        const f32 drawnPan = randomRange(std::max(m_pan - m_panVariation, -1.0f), std::min(m_pan + m_panVariation, 1.0f));
        const f32 frequency = sound->defaultFrequency();
        // The shift is drawn in the sound's own frequency and divided back out below: at 44100 Hz
        // a half width of 0.05 draws up to 2205 Hz either way, which becomes 0.05 around the base
        // pitch.
        const f32 shift = randomRange(-m_pitchVariation * frequency, m_pitchVariation * frequency);
        channel.setVolume(drawnVolume);
        channel.setPan(drawnPan);
        channel.setPitch(shift / frequency + m_pitch);
        channel.set3D(m_positional);
        if (m_positional) {
            channel.set3DMinMaxDistance(m_minDistance3D, m_maxDistance3D);
            // The position is taken once, at the start; this component doesn't move the channel
            // afterwards.
            if (m_node) channel.set3DPosition(m_node->position());
        }
        channel.setPriority(priority);
        channel.setPaused(false);
        m_lastPlayTime = now;
        handedOn = drawnVolume;
    }
    // Reached even when this component has no sound, so an unloaded or empty sound doesn't silence
    // the rest of the chain. The linked one still applies its own active, single-instance and
    // interval rules.
    if (SoundEvent* linked = linkedSound()) linked->play(handedOn);
    ++m_playCount;
}

// Calls the virtual play, so the callback also reaches the version of a derived class.
void SoundEvent::playFull() { play(1.0f); }

void SoundEvent::stop() {
    if (WalkStep::has(stopWalk, this)) return;
    const WalkStep step(stopWalk, this);
    --m_playCount;
    // For a single-instance sound earlier plays still hold it, so neither its channels nor the
    // linked sound event are stopped yet. Any other sound stops all its channels at the first
    // stop, however many plays were counted.
    if (singleInstance && m_playCount > 0) return;
    // The handles stay in the list for freeChannel to reuse; only stopChannels empties it.
    for (SoundChannel& channel : m_channels) channel.stop();
    if (SoundEvent* linked = linkedSound()) linked->stop();
}

void SoundEvent::stopLoop() {
    if (WalkStep::has(stopLoopWalk, this)) return;
    const WalkStep step(stopLoopWalk, this);
    // Leaves the play count as it is, so a single-instance sound still needs its matching stop
    // before it can start again.
    for (SoundChannel& channel : m_channels) channel.setLoopCount(0);
    if (SoundEvent* linked = linkedSound()) linked->stopLoop();
}

bool SoundEvent::isPlaying() const {
    // Looks at this component's own channels only; a linked sound still playing doesn't count.
    for (const SoundChannel& channel : m_channels)
        if (channel.isPlaying()) return true;
    return false;
}

void SoundEvent::update(u32 phase) {
    if (phase != UpdatePhase::SoundDebugDraw || !m_positional || !isActive() || !m_node) return;
    // The radius is the distance as set in data, not the longer one worked out for the mixer,
    // because the circle lies in the scene. Its opacity follows the volume: 0.1 at full volume,
    // 0.05 at half.
    drawCircle(m_node->worldPosition(), color4f(0.2f, 1.0f, 0.2f, 0.1f * m_volume), true,
               V2f(0.0f, 0.0f), Layer::uiEditorWorld, m_distances.y, soundEventDebugDepth);
}

} // namespace TUL
