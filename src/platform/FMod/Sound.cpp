/*
 * Starts decoded sounds on mixer channels and steers those channels through handles. A sound files
 * itself under a serial number in the sound manager and gives that serial to each channel it
 * starts, so the end of a channel finds its sound by lookup and not by pointer. Handle methods
 * first ask holdsChannel, then forward to the manager's mixer; a free handle ignores commands and
 * answers queries with a default.
 */
#include "platform/FMod/Sound.h"

#include <cmath>
#include "platform/FMod/SoundManager.h"
#include "platform/Mixer/AudioDecoder.h"

namespace TUL {

namespace {
// Starts at 1 because serial 0 marks a channel that belongs to no sound.
u64 nextSoundSerial = 1;
} // namespace

Sound::Sound(AudioMixer* system) : system(system), ownSerial(nextSoundSerial++) {
    SoundManager::instance().soundsBySerial[ownSerial] = this;
}

// From here on a late channel end finds nothing under this serial.
Sound::~Sound() { SoundManager::instance().soundsBySerial.erase(ownSerial); }

bool Sound::load(const char* filePath) {
    // The stream flag is read here, so it must be set before load is called.
    data = AudioDecoder::load(filePath, stream);
    return data != nullptr;
}

u32 Sound::mode() const {
    return baseMode | (loop ? AudioMixer::modeLoopNormal : 0u) | (stream ? AudioMixer::modeStream : 0u);
}

void Sound::play(SoundChannel& out, bool paused) {
    if (out.holdsChannel()) out.reset();
    // Cleared before the early returns, so a sound without data leaves a free handle and not one
    // that still names an ended channel.
    out.m_channel = 0;
    out.m_sound = nullptr;
    out.length = 0.0f;
    if (!system || !data) return;
    const AudioMixer::ChannelId id = system->play(data, mode(), paused, ownSerial);
    if (!id) return;
    // A count of -1 repeats without end, and 0 plays the sound once.
    system->setLoopCount(id, loop ? -1 : 0);
    out.m_channel = id;
    out.m_sound = this;
    // The mixer counts milliseconds and the handle seconds: 2500 becomes 2.5.
    out.length = static_cast<f32>(AudioMixer::lengthMs(*data)) / 1000.0f;
    // Taken back by channelEnded, either when the channel ends or when a handle lets go of it.
    ++playCount;
}

void Sound::release() { data.reset(); }

f32 Sound::defaultFrequency() const { return data ? static_cast<f32>(data->frequency) : 44100.0f; }

void Sound::channelEnded() { --playCount; }

// ---- SoundChannel ----

AudioMixer* SoundChannel::mixer() const { return &SoundManager::instance().mixer(); }

// The mixer having a group for the id serves as proof that the channel still exists. m_sound is
// only compared with null here, since it may point to a deleted sound.
bool SoundChannel::holdsChannel() const { return m_channel != 0 && m_sound && mixer()->group(m_channel) != nullptr; }

Symbol SoundChannel::soundName() const { return holdsChannel() ? Symbol(m_sound->name().c_str()) : Symbol(); }

void SoundChannel::stop() {
    if (holdsChannel()) mixer()->stop(m_channel);
}
void SoundChannel::setPaused(bool paused) {
    if (holdsChannel()) mixer()->setPaused(m_channel, paused);
}
bool SoundChannel::isPaused() const { return holdsChannel() && mixer()->paused(m_channel); }
bool SoundChannel::isPlaying() const { return holdsChannel() && mixer()->isPlaying(m_channel); }
void SoundChannel::setLoopCount(i32 count) {
    if (holdsChannel()) mixer()->setLoopCount(m_channel, count);
}
f32 SoundChannel::volume() const { return holdsChannel() ? mixer()->volume(m_channel) : 0.0f; }
void SoundChannel::setVolume(f32 value) {
    if (holdsChannel()) mixer()->setVolume(m_channel, value);
}
void SoundChannel::setPan(f32 pan) {
    if (holdsChannel()) mixer()->setPan(m_channel, pan);
}
f32 SoundChannel::defaultFrequency() const { return holdsChannel() ? mixer()->defaultFrequency(m_channel) : 44100.0f; }
f32 SoundChannel::frequency() const { return holdsChannel() ? mixer()->frequency(m_channel) : 0.0f; }
void SoundChannel::setPitch(f32 factor) {
    // Written as a negated comparison so that NaN is refused along with 0 and negative factors.
    if (!(factor > 0.0f) || !holdsChannel()) return;
    // The factor applies to the default frequency, not the current one, so repeated calls don't
    // add up: 0.5 on 44100 gives 22050 each time.
    mixer()->setFrequency(m_channel, defaultFrequency() * factor);
}
void SoundChannel::setStartDelay(u64 clock) {
    // The mixer's clock runs on through pauses, so the paused time is added back: 96000 with 48000
    // paused samples becomes 144000.
    if (holdsChannel()) mixer()->setStartClock(m_channel, clock + SoundManager::instance().pausedTotalSamples());
}
void SoundChannel::setPosition(f32 value) {
    if (!holdsChannel() || !(value >= 0.0f) || !std::isfinite(value)) return;
    mixer()->setPositionMs(m_channel, static_cast<u32>(value / 1000.0f));
}
u32 SoundChannel::positionMs() const { return holdsChannel() ? mixer()->positionMs(m_channel) : 0; }
void SoundChannel::setPositionSamples(u32 samples) {
    if (holdsChannel()) mixer()->setPositionFrames(m_channel, samples);
}
void SoundChannel::set3D(bool on) {
    if (!holdsChannel()) return;
    u32 value = mixer()->mode(m_channel);
    // Each branch sets one side and clears the other, so a channel is never marked 2D and 3D at
    // once.
    if (on)
        value = (value | AudioMixer::mode3D | AudioMixer::mode3DLinked) & ~AudioMixer::mode2D;
    else
        value = (value | AudioMixer::mode2D) & ~(AudioMixer::mode3D | AudioMixer::mode3DLinked);
    mixer()->setMode(m_channel, value);
}
u32 SoundChannel::mode() const { return holdsChannel() ? mixer()->mode(m_channel) : 0; }
void SoundChannel::set3DMinMaxDistance(f32 minDistance, f32 maxDistance) {
    if (holdsChannel()) mixer()->set3DMinMaxDistance(m_channel, minDistance, maxDistance);
}
void SoundChannel::set3DPosition(V2f position) {
    if (holdsChannel()) mixer()->set3DPosition(m_channel, V3f(position.x, position.y, 0.0f));
}
void SoundChannel::setPriority(u8 priority) {
    if (holdsChannel()) mixer()->setPriority(m_channel, priority);
}
void SoundChannel::setMute(bool mute) {
    if (holdsChannel()) mixer()->setMute(m_channel, mute);
}
bool SoundChannel::isMuted() const { return holdsChannel() && mixer()->mute(m_channel); }

void SoundChannel::reset() {
    if (holdsChannel()) {
        // The channel plays on, but its end no longer counts for the sound.
        mixer()->setUserValue(m_channel, 0);
        m_sound->channelEnded();
    }
    m_channel = 0;
    m_sound = nullptr;
}

} // namespace TUL
