/*
 * Mixes playing sounds through a tree of groups into interleaved stereo. play puts a sound in a
 * channel slot and returns an id; an output device then pulls frames through mix, or the caller
 * steps time with advance. Both end in mixGroup, which sums a group's channels and child groups,
 * runs its effects and adds the result to its parent's buffer. Mixing only marks a finished
 * channel; update frees it later and tells endCallback. One recursive mutex guards the shared
 * state, and open has to come before play.
 */
#include "platform/Mixer/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "platform/Logger.h"
#include "platform/Mixer/AudioDecoder.h"
#include "platform/Mixer/AudioEffects.h"
#include "platform/Mixer/AudioOutput.h"

namespace TUL {

// A node of the mixing tree. The mixer's groups list owns it, so parent and children are plain
// pointers that must be changed together; only the master has no parent. The group owns its
// effects.
class AudioMixer::Group {
public:
    std::string name;
    Group* parent = nullptr;
    std::vector<Group*> children;
    // Head first: the first effect sees the group's mix first.
    std::vector<std::unique_ptr<Effect>> effects;
    f32 volume = 1.0f;
    bool mute = false;
    bool paused = false;
    u64 userData = 0;
    bool has3D = false;
    V3f position{0.0f};
    V3f velocity{0.0f};
};

// A slot that sounds reuse. It is free while not active, plays while active and not ended, and
// with both set it is done but still taken until update. The serial outlives each use, so that old
// ids can be told from new ones.
struct AudioMixer::Channel {
    u32 serial = 0;
    bool active = false;
    // Finished while mixing; taken back at the next update.
    bool ended = false;
    std::shared_ptr<const AudioData> data;
    std::unique_ptr<AudioStreamReader> reader;
    // In source frames, with a fraction, since the sound's rate seldom matches the output's.
    f64 position = 0.0;
    // Source frames played per second; it starts at the file's rate and can be changed to alter
    // speed and pitch.
    f32 frequency = 44100.0f;
    f32 volume = 1.0f;
    f32 pan = 0.0f;
    bool mute = false;
    bool paused = false;
    // Rounds still to come after this one: 0 plays once, 2 plays three times, a negative count
    // loops without end.
    i32 loopCount = 0;
    // The mixer clock, in output frames, before which the channel stays silent and does not move.
    u64 startClock = 0;
    u32 mode = 0;
    f32 minDistance = 1.0f;
    f32 maxDistance = 10000.0f;
    V3f position3D{0.0f};
    u8 priority = 128;
    Group* group = nullptr;
    u64 userValue = 0;
};

namespace {

// The slot is stored plus one, so no id is 0, the value play returns on failure. Slot 0 with
// serial 3 gives 0x300000001.
AudioMixer::ChannelId makeId(u32 slot, u32 serial) { return (static_cast<u64>(serial) << 32) | (slot + 1); }

} // namespace

// The master exists from the start: new groups and channels are attached to it, and mixing begins
// there.
AudioMixer::AudioMixer() {
    groups.push_back(std::make_unique<Group>());
    master = groups.back().get();
    master->name = "master";
}

AudioMixer::~AudioMixer() { close(); }

bool AudioMixer::open(Device device, u32 channelCount) {
    close();
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The slots are built anew with serials from 0, so ids are not to be kept across an open.
    channels.clear();
    for (u32 i = 0; i < std::min(channelCount, maxChannels); ++i) channels.push_back(std::make_unique<Channel>());
    mixedFrames = 0;
    lastMixed.clear();
    // A new start begins from nothing of the last one.
    for (Listener& listener : listeners) listener = Listener();
    numListeners = 1;
    doppler = distanceFactorValue = rolloff = 1.0f;
    master->effects.clear();
    master->volume = 1.0f;
    master->mute = master->paused = master->has3D = false;
    outputRate = 48000;
    deviceInUse = device;
    // Set before the device starts. The lock is held until open returns, so a device thread that
    // calls mix waits until the setup is complete.
    opened = true;
    if (device == Device::OpenAl) {
        output = AudioOutput::openAl();
        if (!output->start(*this)) {
            // A failed start falls through to the next block, which replaces the output by the
            // silent one, so open still succeeds. The manual device gets no output at all: its
            // time moves by advance alone.
            TUL_LOG("Sound plays on the silent device");
            deviceInUse = Device::SilentClock;
        }
    }
    if (deviceInUse == Device::SilentClock) {
        output = AudioOutput::silentClock();
        output->start(*this);
    }
    return true;
}

void AudioMixer::close() {
    // The device thread takes the lock to mix: stop it unlocked.
    if (output) {
        output->stop();
        output.reset();
    }
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The channels cut off here send no end callback. Groups other than the master keep their
    // settings and effects into the next open.
    opened = false;
    for (auto& channel : channels) {
        channel->active = false;
        channel->data.reset();
        channel->reader.reset();
    }
}

// Frames mixed since open, the time base that setStartClock counts in.
u64 AudioMixer::clock() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return mixedFrames;
}

void AudioMixer::advance(u64 frames) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The other devices drive the clock themselves; frames mixed here as well would be lost to
    // them.
    if (!opened || deviceInUse != Device::SilentManual) return;
    // Holds this call's frames alone, replacing those of the call before, for mixed to copy.
    lastMixed.assign(frames * 2, 0.0f);
    u64 done = 0;
    while (done < frames) {
        const u32 block = static_cast<u32>(std::min<u64>(frames - done, blockFrames));
        mixLocked(lastMixed.data() + done * 2, block);
        done += block;
    }
}

std::vector<f32> AudioMixer::mixed() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return lastMixed;
}

void AudioMixer::mix(f32* out, u32 frames) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    u32 done = 0;
    while (done < frames) {
        // No block is longer than blockFrames, the room a group buffer reserves, so buffers need
        // not grow in the middle of a mix.
        const u32 block = std::min(frames - done, blockFrames);
        mixLocked(out + done * 2, block);
        done += block;
    }
}

void AudioMixer::mixLocked(f32* out, u32 frames) {
    std::fill(out, out + frames * 2, 0.0f);
    mixGroup(master, out, frames, mixedFrames, false, V3f(0.0f));
    // Moved on after the whole tree is mixed, so all channels of a block count from the same
    // start. It also runs on while the master is paused.
    mixedFrames += frames;
}

// Adds one group and everything below it to out, its parent's buffer. Each depth has one scratch
// buffer, which siblings share because one is finished before the next begins. A 3D override
// reaches all groups below until a deeper one sets its own. The caller holds the lock.
void AudioMixer::mixGroup(Group* group, f32* out, u32 frames, u64 startClock, bool has3DOverride,
                          const V3f& override3D) {
    // A paused group holds everything below it where it is.
    if (group->paused) return;
    // The position goes down as an argument but the velocity through a member, so the outer value
    // is put back at the end; otherwise the next sibling would inherit this group's velocity.
    const V3f outerVelocity = override3DVelocity;
    if (group->has3D) {
        has3DOverride = true;
        override3DVelocity = group->velocity;
    }
    const V3f position = group->has3D ? group->position : override3D;
    // A new depth's buffer gets a whole block's room at once: a block
    // longer than the ones before would otherwise grow it while mixing.
    if (groupDepth >= groupBuffers.size()) groupBuffers.emplace_back().reserve(std::size_t(blockFrames) * 2);
    groupBuffers[groupDepth].assign(frames * 2, 0.0f);
    // By its data: a deeper group may add a buffer, which moves the vectors
    // but not what they hold.
    f32* buffer = groupBuffers[groupDepth].data();
    ++groupDepth;
    for (auto& channel : channels)
        if (channel->active && !channel->ended && channel->group == group)
            mixChannel(*channel, buffer, frames, startClock, has3DOverride, position);
    // Children are added before the effects run, so this group's effects work on the sound of the
    // groups below as well.
    for (Group* child : group->children) mixGroup(child, buffer, frames, startClock, has3DOverride, position);
    for (auto& effect : group->effects)
        if (!effect->bypass) effect->process(buffer, frames, outputRate);
    --groupDepth;
    // Applied after the effects. Muting only zeroes the gain: channels keep moving and still end
    // on time, whereas a paused group stands still.
    const f32 gain = group->mute ? 0.0f : group->volume;
    for (u32 i = 0; i < frames * 2; ++i) out[i] += buffer[i] * gain;
    override3DVelocity = outerVelocity;
}

// The factor on playback speed for motion along the line between the first listener and the
// source, above 1 when they draw closer. Other listeners do not count. Without a distance there is
// no direction, and the speed stays as it is.
f64 AudioMixer::dopplerRatio(const V3f& position, const V3f& velocity) const {
    if (doppler == 0.0f) return 1.0;
    const Listener& listener = listeners[0];
    const V3f toSource = position - listener.position;
    const f32 length = glm::length(toSource);
    if (length < 1e-6f) return 1.0;
    const V3f direction = toSource / length;
    // The speed of sound in world units: 340 m/s at one unit per metre.
    const f64 speed = 340.0 * distanceFactorValue;
    const f64 listenerToward = doppler * glm::dot(listener.velocity, direction);
    const f64 sourceToward = -doppler * glm::dot(velocity, direction);
    // A source nearing a still listener at 34 units a second, with all scales 1, gives 340 / 306,
    // about 1.11. The lower bound keeps the divisor positive for a source at or beyond the speed
    // of sound.
    const f64 ratio = (speed + listenerToward) / std::max(1e-3, speed - sourceToward);
    return std::clamp(ratio, 0.1, 10.0);
}

// Works out both sides' gains from the nearest listener in use, by distance and by direction.
void AudioMixer::spatialGains(const Channel& channel, const V3f& position, f32& left, f32& right) const {
    u32 nearest = 0;
    // Negative means that no listener has been measured yet.
    f32 best = -1.0f;
    for (u32 i = 0; i < numListeners; ++i) {
        const f32 d = glm::length(position - listeners[i].position);
        if (best < 0.0f || d < best) {
            best = d;
            nearest = i;
        }
    }
    const f32 distance = best / std::max(distanceFactorValue, 1e-6f);
    const f32 minD = std::max(channel.minDistance, 1e-6f);
    const f32 maxD = std::max(channel.maxDistance, minD);
    const f32 d = std::clamp(distance, minD, maxD);
    // Full volume up to the minimum distance, then falling with its inverse: minimum 1, rolloff 1
    // and distance 4 give 0.25. Past the maximum distance the level stays where it is and does not
    // drop to silence.
    const f32 attenuation = minD / (minD + rolloff * (d - minD));
    const V3f toSource = position - listeners[nearest].position;
    const f32 length = glm::length(toSource);
    const f32 pan3D = length > 1e-6f ? std::clamp(toSource.x / length, -1.0f, 1.0f) : 0.0f;
    // The side turned away is lowered and the other is never raised: a pan of 0.5 gives the left
    // half and the right the full attenuation.
    left = attenuation * std::min(1.0f, 1.0f - pan3D);
    right = attenuation * std::min(1.0f, 1.0f + pan3D);
}

// Adds one channel's next frames to the group's buffer, resampled to the output rate, and moves
// its position. The caller holds the lock and has left out ended channels.
void AudioMixer::mixChannel(Channel& channel, f32* out, u32 frames, u64 startClock, bool has3DOverride,
                            const V3f& override3D) {
    if (channel.paused || !channel.data) return;
    const AudioData& data = *channel.data;
    // An empty sound ends at once; the loop wrap below would otherwise divide by zero.
    if (data.frames == 0) {
        endChannel(channel);
        return;
    }
    // A balance, not a crossfade: centred, both sides are full, and a pan of 0.25 leaves the left
    // at 0.75.
    f32 left = std::min(1.0f, 1.0f - channel.pan);
    f32 right = std::min(1.0f, 1.0f + channel.pan);
    f64 doppler = 1.0;
    if (channel.mode & mode3D) {
        f32 l3 = 1.0f, r3 = 1.0f;
        const V3f position = has3DOverride ? override3D : channel.position3D;
        spatialGains(channel, position, l3, r3);
        left *= l3;
        right *= r3;
        // A channel has no velocity of its own. Only an overriding group gives the source one;
        // without it just the listener's motion counts.
        doppler = dopplerRatio(position, has3DOverride ? override3DVelocity : V3f(0.0f));
    }
    const f32 gain = channel.mute ? 0.0f : channel.volume;
    left *= gain;
    right *= gain;
    // Source frames per output frame: a 44100 Hz sound at an output rate of 48000 moves by
    // 0.91875. At frequency 0 the channel stays in place.
    const f64 step = std::max(0.0f, channel.frequency) * doppler / static_cast<f64>(outputRate);
    const u64 total = data.frames;
    auto sampleAt = [&](u64 frame, u32 c) -> f32 {
        // Interpolating at the last frame asks for the one after it. A looping sound gets its
        // first frame there, so the seam is smooth; one that is about to end fades towards 0.
        if (frame >= total) {
            if (channel.loopCount == 0) return 0.0f;
            frame %= total;
        }
        if (data.stream) return channel.reader ? channel.reader->sample(frame, c) : 0.0f;
        return data.samples[frame * data.channels + c];
    };
    for (u32 i = 0; i < frames; ++i) {
        // Starts on the exact frame inside a block: with a block from clock 512 and a start at
        // 1000, the first 488 frames are skipped.
        if (startClock + i < channel.startClock) continue;
        const u64 index = static_cast<u64>(channel.position);
        const f32 frac = static_cast<f32>(channel.position - static_cast<f64>(index));
        f32 s[2];
        for (u32 c = 0; c < 2; ++c) {
            // Mono goes to both sides; of sounds with more than two channels the first two are
            // heard.
            const u32 source = data.channels == 1 ? 0 : std::min(c, data.channels - 1);
            const f32 a = sampleAt(index, source);
            const f32 b = frac > 0.0f ? sampleAt(index + 1, source) : a;
            s[c] = a + (b - a) * frac;
        }
        out[i * 2] += s[0] * left;
        out[i * 2 + 1] += s[1] * right;
        channel.position += step;
        if (channel.position >= static_cast<f64>(total)) {
            if (channel.loopCount == 0) {
                endChannel(channel);
                return;
            }
            // Negative counts are left as they are, which makes them endless.
            if (channel.loopCount > 0) --channel.loopCount;
            // Keeps the overshoot, so loops do not drift: 100.4 in a sound of 100 frames goes on
            // at 0.4.
            channel.position = std::fmod(channel.position, static_cast<f64>(total));
        }
    }
}

// Only a mark: dropping the data and calling endCallback wait for update, outside the mixing.
void AudioMixer::endChannel(Channel& channel) { channel.ended = true; }

void AudioMixer::update() {
    // The list of this update's ends keeps its room for the next one; taken
    // out meanwhile, so an update run from a callback has one of its own.
    std::vector<std::pair<ChannelId, u64>> ended;
    ended.swap(keptEnds);
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (u32 slot = 0; slot < channels.size(); ++slot) {
            Channel& channel = *channels[slot];
            if (!channel.active || !channel.ended) continue;
            // Taken before the serial is raised, so the callback gets the very id that play
            // returned.
            ended.emplace_back(makeId(slot, channel.serial), channel.userValue);
            channel.active = false;
            channel.ended = false;
            channel.data.reset();
            channel.reader.reset();
            // From here on the old id finds nothing, even after the slot is used again.
            ++channel.serial;
        }
    }
    // Outside the lock: a callback may start new channels.
    if (endCallback)
        for (const auto& [id, user] : ended) endCallback(id, user);
    ended.clear();
    // A nested update may have left a list of its own in keptEnds; the roomier of the two is kept.
    if (ended.capacity() > keptEnds.capacity()) ended.swap(keptEnds);
}

// Frees the finished channels as update does, but without telling endCallback.
void AudioMixer::dropPendingEnds() {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto& channel : channels) {
        if (!channel->active || !channel->ended) continue;
        channel->active = false;
        channel->ended = false;
        channel->data.reset();
        channel->reader.reset();
        ++channel->serial;
    }
}

// Frees all channels with this user value at once, playing or ended, and without an end callback.
void AudioMixer::takeBackChannels(u64 userValue) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (auto& channel : channels) {
        if (!channel->active || channel->userValue != userValue) continue;
        channel->active = false;
        channel->ended = false;
        channel->data.reset();
        channel->reader.reset();
        ++channel->serial;
    }
}

// ---- Groups ----

AudioMixer::Group* AudioMixer::createGroup(const char* name) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Groups are held by pointer, so growing the list does not move them and a Group* stays good
    // until releaseGroup.
    groups.push_back(std::make_unique<Group>());
    Group* group = groups.back().get();
    group->name = name ? name : "";
    // A new group plays into the master group until it is put elsewhere.
    group->parent = master;
    master->children.push_back(group);
    return group;
}

void AudioMixer::addChildGroup(Group* parent, Group* child) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Mixing and stopping recurse through the children, so a loop in the tree would never end. If
    // B lies below A, putting A under B is refused; the master cannot be moved at all.
    if (!parent || !child || child == master || parent == child || inGroupTree(child, parent)) return;
    if (child->parent) {
        auto& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = parent;
    parent->children.push_back(child);
}

// Climbs from group to the top, so a group counts as part of its own tree. The caller holds the
// lock.
bool AudioMixer::inGroupTree(const Group* root, const Group* group) const {
    for (const Group* g = group; g; g = g->parent)
        if (g == root) return true;
    return false;
}

AudioMixer::Group* AudioMixer::parentOf(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group ? group->parent : nullptr;
}

// Children and channels move to the master and play on. The group's effects are destroyed with it,
// so pointers to them end here too.
void AudioMixer::releaseGroup(Group* group) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!group || group == master) return;
    for (Group* child : group->children) {
        child->parent = master;
        master->children.push_back(child);
    }
    group->children.clear();
    if (group->parent) {
        auto& siblings = group->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
    }
    for (auto& channel : channels)
        if (channel->group == group) channel->group = master;
    // Last, because it destroys the group: children, parent and channels must have let go of it
    // before.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [group](const auto& g) { return g.get() == group; }),
                 groups.end());
}

void AudioMixer::setGroupVolume(Group* group, f32 volume) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A non-finite volume is ignored, since it would spoil the mix of every group above.
    if (group && std::isfinite(volume)) group->volume = volume;
}
f32 AudioMixer::groupVolume(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group ? group->volume : 0.0f;
}
void AudioMixer::setGroupMute(Group* group, bool mute) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (group) group->mute = mute;
}
bool AudioMixer::groupMute(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group && group->mute;
}
void AudioMixer::setGroupPaused(Group* group, bool paused) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (group) group->paused = paused;
}
bool AudioMixer::groupPaused(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group && group->paused;
}
void AudioMixer::setGroupUserData(Group* group, u64 value) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (group) group->userData = value;
}
u64 AudioMixer::groupUserData(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group ? group->userData : 0;
}

// Marks the channels of the group and of all groups below it; their end callbacks come with the
// next update. The caller holds the lock.
void AudioMixer::stopGroupLocked(Group* group) {
    for (auto& channel : channels)
        if (channel->active && channel->group == group) channel->ended = true;
    for (Group* child : group->children) stopGroupLocked(child);
}

void AudioMixer::stopGroup(Group* group) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (group) stopGroupLocked(group);
}

// From now on the 3D channels in this group and below are heard from this point instead of their
// own position, unless a deeper group has an override.
void AudioMixer::overrideGroup3D(Group* group, const V3f& position, const V3f& velocity) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!group) return;
    group->has3D = true;
    group->position = position;
    group->velocity = velocity;
}

bool AudioMixer::groupOverride3D(const Group* group, V3f& position, V3f& velocity) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Without an override the caller's two vectors are left untouched.
    if (!group || !group->has3D) return false;
    position = group->position;
    velocity = group->velocity;
    return true;
}

// ---- Effects ----

AudioMixer::Effect* AudioMixer::createEffect(u32 type) {
    // The new effect belongs to the caller until addEffect hands it to a group; releaseEffect
    // frees it in either case.
    if (type >= effectTypeCount) return nullptr;
    return new Effect(type);
}

u32 AudioMixer::effectCount(const Group* group) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return group ? static_cast<u32>(group->effects.size()) : 0;
}

void AudioMixer::addEffect(Group* group, Effect* effect) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // An effect sits in one group at most. A second add is ignored, as two groups would both own
    // and delete it.
    if (!group || !effect || effect->owner) return;
    effect->owner = group;
    // The newest effect goes to the head and runs first: after adding A and then B, the sound
    // passes B before A.
    group->effects.insert(group->effects.begin(), std::unique_ptr<Effect>(effect));
}

void AudioMixer::releaseEffect(Effect* effect) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!effect) return;
    if (!effect->owner) {
        delete effect;
        return;
    }
    auto& list = effect->owner->effects;
    // Erasing the owning pointer destroys the effect.
    list.erase(std::remove_if(list.begin(), list.end(), [effect](const auto& e) { return e.get() == effect; }),
               list.end());
}

void AudioMixer::setEffectBypass(Effect* effect, bool bypass) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A bypassed effect is not run at all, so its delay lines keep their old content until it is
    // switched on again.
    if (effect) effect->bypass = bypass;
}
bool AudioMixer::effectBypass(const Effect* effect) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return effect && effect->bypass;
}
void AudioMixer::setEffectParameter(Effect* effect, u32 index, f32 value) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (effect) effect->setParameter(index, value);
}
f32 AudioMixer::effectParameter(const Effect* effect, u32 index) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return effect ? effect->parameter(index) : 0.0f;
}

// ---- Channels ----

AudioMixer::Channel* AudioMixer::find(ChannelId id) const {
    // The low half is the slot plus one, so id 0 fails here. An ended channel is still found until
    // update frees it. The caller holds the lock.
    const u64 slot = (id & 0xffffffffu);
    if (slot == 0 || slot > channels.size()) return nullptr;
    Channel* channel = channels[slot - 1].get();
    if (!channel->active || channel->serial != static_cast<u32>(id >> 32)) return nullptr;
    return channel;
}

AudioMixer::ChannelId AudioMixer::play(std::shared_ptr<const AudioData> data, u32 mode, bool paused, u64 userValue) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!opened || !data) return 0;
    u32 slot = static_cast<u32>(channels.size());
    // A channel that has ended but not been through update still counts as in use.
    for (u32 i = 0; i < channels.size(); ++i)
        if (!channels[i]->active) {
            slot = i;
            break;
        }
    if (slot == channels.size()) {
        // All in use: the least important playing channel gives way to a
        // new one of the default importance (a larger number is less
        // important). A new start is refused when none is less important.
        u32 worst = static_cast<u32>(channels.size());
        for (u32 i = 0; i < channels.size(); ++i)
            if (channels[i]->priority > 128 && (worst == channels.size() || channels[i]->priority > channels[worst]->priority))
                worst = i;
        if (worst == channels.size()) {
            TUL_LOG("All %u sound channels are in use: a sound is not started", static_cast<u32>(channels.size()));
            return 0;
        }
        // The taken channel ends as if it had played out.
        Channel& taken = *channels[worst];
        const ChannelId oldId = makeId(worst, taken.serial);
        const u64 oldUser = taken.userValue;
        // Changed before the callback runs, so the old id no longer finds a channel there.
        ++taken.serial;
        taken.active = false;
        if (endCallback) endCallback(oldId, oldUser);
        slot = worst;
    }
    Channel& channel = *channels[slot];
    // Saved across the reset: a serial back at 0 could make an old id valid again.
    const u32 serial = channel.serial;
    channel = Channel();
    channel.serial = serial;
    channel.active = true;
    channel.data = data;
    // Each start of a stream has its own reader, so one sound can play at several places at once.
    if (data->stream) channel.reader = std::make_unique<AudioStreamReader>(*data);
    channel.frequency = static_cast<f32>(data->frequency);
    // Starting paused lets the caller set volume, group or position before the first frame is
    // mixed.
    channel.paused = paused;
    channel.mode = mode;
    // The loop bit is read only here: a later setMode changes the mode but not the loop count.
    channel.loopCount = (mode & modeLoopNormal) ? -1 : 0;
    channel.group = master;
    channel.userValue = userValue;
    return makeId(slot, serial);
}

bool AudioMixer::isPlaying(ChannelId id) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const Channel* channel = find(id);
    // A paused channel counts as playing; a stopped one does not, even before update has freed it.
    return channel && !channel->ended;
}

void AudioMixer::stop(ChannelId id) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Treated like a natural end, so the callback follows at the next update.
    if (Channel* channel = find(id)) channel->ended = true;
}

// Plain accessors under the lock: a stale id is ignored or yields the fallback, and values are
// stored unchecked. Setters that must check a value are written out below. mix holds the lock for
// its whole call, so a change is heard from the next call on.
#define TUL_CHANNEL_SET(name, type, field)                        \
    void AudioMixer::name(ChannelId id, type value) {             \
        std::lock_guard<std::recursive_mutex> guard(lock);        \
        if (Channel* channel = find(id)) channel->field = value;  \
    }
#define TUL_CHANNEL_GET(name, type, field, fallback)              \
    type AudioMixer::name(ChannelId id) const {                   \
        std::lock_guard<std::recursive_mutex> guard(lock);        \
        const Channel* channel = find(id);                        \
        return channel ? channel->field : fallback;               \
    }

TUL_CHANNEL_SET(setUserValue, u64, userValue)
TUL_CHANNEL_SET(setPaused, bool, paused)
TUL_CHANNEL_GET(paused, bool, paused, false)
TUL_CHANNEL_SET(setMute, bool, mute)
TUL_CHANNEL_GET(mute, bool, mute, false)
TUL_CHANNEL_GET(volume, f32, volume, 0.0f)
TUL_CHANNEL_SET(setPan, f32, pan)
TUL_CHANNEL_GET(pan, f32, pan, 0.0f)
TUL_CHANNEL_GET(frequency, f32, frequency, 0.0f)
TUL_CHANNEL_SET(setLoopCount, i32, loopCount)
TUL_CHANNEL_GET(loopCount, i32, loopCount, 0)
TUL_CHANNEL_SET(setStartClock, u64, startClock)
TUL_CHANNEL_SET(setMode, u32, mode)
TUL_CHANNEL_GET(mode, u32, mode, 0u)
TUL_CHANNEL_SET(set3DPosition, const V3f&, position3D)
TUL_CHANNEL_SET(setPriority, u8, priority)
TUL_CHANNEL_GET(priority, u8, priority, 0)
TUL_CHANNEL_GET(group, AudioMixer::Group*, group, nullptr)

#undef TUL_CHANNEL_SET
#undef TUL_CHANNEL_GET

void AudioMixer::setVolume(ChannelId id, f32 volume) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (Channel* channel = find(id); channel && std::isfinite(volume)) channel->volume = volume;
}

void AudioMixer::setFrequency(ChannelId id, f32 frequency) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // 0 is allowed and holds the channel in place without ending it.
    if (Channel* channel = find(id); channel && std::isfinite(frequency) && frequency >= 0.0f)
        channel->frequency = frequency;
}

f32 AudioMixer::defaultFrequency(ChannelId id) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const Channel* channel = find(id);
    // The file's own rate, whatever setFrequency has made of the channel's.
    return channel && channel->data ? static_cast<f32>(channel->data->frequency) : 44100.0f;
}

void AudioMixer::setPositionMs(ChannelId id, u32 ms) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    Channel* channel = find(id);
    if (!channel || !channel->data) return;
    // Counted at the file's rate, not the current one: 500 ms at 44100 Hz is frame 22050. A time
    // past the end is cut to the end, where the next mixed frame ends or wraps the channel.
    const f64 frame = static_cast<f64>(ms) * channel->data->frequency / 1000.0;
    channel->position = std::min(frame, static_cast<f64>(channel->data->frames));
}

u32 AudioMixer::positionMs(ChannelId id) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const Channel* channel = find(id);
    if (!channel || !channel->data) return 0;
    // The small addition makes up for rounding: 1 ms at 44100 Hz is 44.1 frames, which could come
    // back just under 1 and be cut to 0.
    return static_cast<u32>(channel->position * 1000.0 / channel->data->frequency + 1e-6);
}

void AudioMixer::setPositionFrames(ChannelId id, u32 frames) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    Channel* channel = find(id);
    if (channel && channel->data) channel->position = std::min<f64>(frames, static_cast<f64>(channel->data->frames));
}

u32 AudioMixer::positionFrames(ChannelId id) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    const Channel* channel = find(id);
    return channel ? static_cast<u32>(channel->position) : 0;
}

void AudioMixer::set3DMinMaxDistance(ChannelId id, f32 minDistance, f32 maxDistance) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    Channel* channel = find(id);
    // Written as negated comparisons so that NaN is refused too. Equal distances are allowed and
    // mean no attenuation.
    if (!channel || !(minDistance >= 0.0f) || !(maxDistance >= minDistance)) return;
    channel->minDistance = minDistance;
    channel->maxDistance = maxDistance;
}

void AudioMixer::setGroup(ChannelId id, Group* group) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Null puts the channel back into the master, so its group is never empty.
    if (Channel* channel = find(id)) channel->group = group ? group : master;
}

u32 AudioMixer::playingChannelCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    u32 count = 0;
    for (const auto& channel : channels)
        if (channel->active && !channel->ended) ++count;
    return count;
}

// ---- Listeners ----

void AudioMixer::setListenerCount(u32 count) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // At least one listener remains, as the distance search in spatialGains needs one to measure
    // from.
    numListeners = std::clamp<u32>(count, 1, maxListeners);
}
u32 AudioMixer::listenerCount() const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return numListeners;
}
void AudioMixer::setListenerPosition(u32 index, const V3f& position, const V3f& velocity) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Checked against the maximum, not the count in use, so a listener can be placed before it is
    // switched on.
    if (index >= maxListeners) return;
    listeners[index].position = position;
    listeners[index].velocity = velocity;
}
void AudioMixer::setListenerOrientation(u32 index, const V3f& forward, const V3f& up) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index >= maxListeners) return;
    listeners[index].forward = forward;
    listeners[index].up = up;
}
V3f AudioMixer::listenerPosition(u32 index) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return index < maxListeners ? listeners[index].position : V3f(0.0f);
}
V3f AudioMixer::listenerVelocity(u32 index) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return index < maxListeners ? listeners[index].velocity : V3f(0.0f);
}
V3f AudioMixer::listenerForward(u32 index) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    return index < maxListeners ? listeners[index].forward : V3f(0.0f);
}
void AudioMixer::set3DSettings(f32 dopplerScale, f32 distanceFactor, f32 rolloffScale) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Each value is checked alone, and a refused one keeps its old setting. Doppler 0 turns the
    // effect off and rolloff 0 stops attenuation; the distance factor must be positive because
    // distances are divided by it.
    if (std::isfinite(dopplerScale)) doppler = dopplerScale;
    if (std::isfinite(distanceFactor) && distanceFactor > 0.0f) distanceFactorValue = distanceFactor;
    if (std::isfinite(rolloffScale) && rolloffScale >= 0.0f) rolloff = rolloffScale;
}
void AudioMixer::get3DSettings(f32& dopplerScale, f32& distanceFactor, f32& rolloffScale) const {
    std::lock_guard<std::recursive_mutex> guard(lock);
    dopplerScale = doppler;
    distanceFactor = distanceFactorValue;
    rolloffScale = rolloff;
}

u32 AudioMixer::lengthMs(const AudioData& data) {
    // Rounded down to whole milliseconds: 44099 frames at 44100 Hz give 999.
    return data.frequency ? static_cast<u32>(data.frames * 1000 / data.frequency) : 0;
}

} // namespace TUL
