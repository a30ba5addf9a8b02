/*
 * Plays a keyframe track on a node by turning clock time into a keyframe index and two blend
 * weights, which go to onKeyframeChanged and applyBlend. Index -1 means the start pose, captured
 * when a track starts, so playback blends from wherever the node was to the first keyframe. The
 * position is the time since startTime, and resuming, looping and syncing all work by moving that
 * one value. The track is kept by name and looked up at each use, so one that has been unloaded
 * ends playback instead of leaving a dangling pointer. While the animator is remote controlled,
 * the start pose doubles as the record the controlling code writes to.
 */
#include "components/animation/NodeAnimator.h"

#include <cmath>
#include <cstdint>
#include "componentsystem/ComponentManager.h"
#include "components/motion/MotionSupport.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "resources/AnimationManager.h"

namespace TUL {

TUL_REGISTER_ABSTRACT_COMPONENT(NodeAnimator)

namespace {

// The manager's track of that name, or null.
Animation* nodeAnimatorLookUp(FixedSymbol name) { return name.empty() ? nullptr : AnimationManager::instance().find(name); }

// floor of a frame position as an integer, held inside the i32 range.
i32 wholeFrame(f32 position) {
    // The negated test also catches NaN. The upper bound is the largest f32 below 2^31; converting
    // anything larger to i32 would be undefined. 2.7 gives 2 and -0.5 gives -1.
    const f32 floored = std::floor(position);
    if (!(floored > -2147483648.0f))
        return INT32_MIN;
    if (floored >= 2147483520.0f)
        return 2147483520;
    return static_cast<i32>(floored);
}

// The blend weight of the next keyframe at `at` between two positions in
// one unit; keyframes of equal position give the later one whole weight,
// and a time outside the segment is held to its ends.
f32 blendWeight(f32 at, f32 from, f32 to) {
    // The negated comparisons send NaN to a fixed end instead of into the pose. For example, 1.25
    // between 1 and 2 gives 0.25.
    const f32 span = to - from;
    if (!(span > 0.0f))
        return 1.0f;
    const f32 alpha = (at - from) / span;
    if (!(alpha > 0.0f))
        return 0.0f;
    return alpha < 1.0f ? alpha : 1.0f;
}

} // namespace

void NodeAnimator::registerProperties() {
    using A = NodeAnimator;
    const PropertyRegistrar<Def> defs{"NodeAnimator::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "animationName", "", &Def::animationName, Symbol(), false);

    const PropertyRegistrar<A> own{"NodeAnimator"};
    // Writing this property starts the track, and an empty name is ignored. Reading it gives an
    // empty name once the track is unloaded.
    own.rw<Symbol, &A::currentAnimationName, &A::playAnimation>(ValueType::SymbolName, "animationName", "", Symbol(),
                                                                false);
    // The property kind appends " readonly=true " to the hint itself.
    own.ro<bool, &A::animationFinished>(ValueType::Bool, "animationFinished", "");
    own.ro<bool, &A::isRemoteControlled>(ValueType::Bool, "isRemoteControlled", "");
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<A, &A::stopRemoteControl>("NodeAnimator", "stopRemoteControl", ""));
    pm.registerProperty(new CallbackProperty<A, &A::startRemoteControl>("NodeAnimator", "startRemoteControl", ""));
}

// startTime and pauseTime both come from this clock, which is what lets syncWith copy a start time
// from another animator.
f32 NodeAnimator::now() { return MotionClock::engine().currentTime(); }

void NodeAnimator::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        playbackState = Stopped;
        stateBeforePause = Stopped;
        m_trackName = FixedSymbol();
        currentIndex = -1;
        startTime = 0.0f;
        pauseTime = 0.0f;
        speed = 1.0f;
        queuePlayWhileRemote = false;
        remoteBeforeEditor = false;
        startPose = Animation::defaultKeyframe(AnimationType::Transformation);
    } else if (stage == 1) {
        // Stage 0 could only put in a placeholder pose; the record must match the animator's kind,
        // because currentKeyframe hands it out like any keyframe of the track.
        startPose = Animation::defaultKeyframe(static_cast<u32>(kind));
        if (m_node)
            m_node->makeDynamic(true);
    }
}

// While the editor holds the animator, requests to switch it on or off are dropped and the present
// state is returned.
u32 NodeAnimator::applyActive(bool active) {
    if (playbackState == Editor)
        return m_state;
    return Component::applyActive(active);
}

void NodeAnimator::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    playAnimation(static_cast<const Def*>(def)->animationName);
    if (reinit)
        onInitStage(nullptr, 1);
}

void NodeAnimator::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->animationName = currentAnimationName();
}

// A lookup with a side effect: when the track is gone, the name is cleared and playback stops,
// while remote and editor control stay as they are. The const methods use nodeAnimatorLookUp
// instead because they can't do this.
Animation* NodeAnimator::animation() {
    if (m_trackName.empty())
        return nullptr;
    if (Animation* track = nodeAnimatorLookUp(m_trackName))
        return track;
    // Unloaded: no track from now on.
    m_trackName = FixedSymbol();
    currentIndex = -1;
    if (playbackState == Playing || playbackState == Paused) {
        playbackState = Stopped;
        pauseTime = now();
    }
    return nullptr;
}

// Zero stands for "time doesn't advance" and covers negative, infinite and NaN products, so
// callers can divide after one test. 30 frames per second at speed 0.5 gives 15.
f32 NodeAnimator::frameRateTimesSpeed(const Animation& track) const {
    const f32 rate = track.frameRate * speed;
    return std::isfinite(rate) && rate > 0.0f ? rate : 0.0f;
}

Symbol NodeAnimator::currentAnimationName() const { return nodeAnimatorLookUp(m_trackName) ? Symbol(m_trackName) : Symbol(); }

// Under remote control with queueing, only the name is kept, and setRemoteControlled(false) plays
// it later. Without queueing, playing takes the animator over and ends the remote control. The
// pose is captured before animate() can change the node, and an active animator shows its first
// result at once instead of at the next update.
void NodeAnimator::play(Animation* track) {
    if (!track || track->keyframes.empty())
        return;
    // Held by name: a track the manager doesn't hold under its name could
    // never be found again.
    if (nodeAnimatorLookUp(track->name()) != track)
        return;
    if (isRemoteControlled() && queuePlayWhileRemote) {
        m_trackName = track->name();
        return;
    }
    m_trackName = track->name();
    ++m_playCount;
    playbackState = Playing;
    capturePose(startPose);
    currentIndex = -1;
    speed = 1.0f;
    startTime = now();
    if (isActive())
        animate();
}

void NodeAnimator::playAnimation(Symbol name) {
    if (name.empty())
        return;
    play(AnimationManager::instance().find(FixedSymbol::find(name.c_str())));
}

// Changes the track without starting it: the playback state and start time stay. Under remote
// control the pose isn't captured, since that would overwrite the values written by the
// controlling code.
void NodeAnimator::setAnimation(Animation* track) {
    m_trackName = track && nodeAnimatorLookUp(track->name()) == track ? track->name() : FixedSymbol();
    if (!isRemoteControlled())
        capturePose(startPose);
    currentIndex = -1;
}

// The time is noted so that elapsed() stands still from here on.
void NodeAnimator::stop() {
    playbackState = Stopped;
    pauseTime = now();
}

void NodeAnimator::setPaused(bool paused) {
    if (paused) {
        if (playbackState == Paused)
            return;
        stateBeforePause = playbackState;
        playbackState = Paused;
        pauseTime = now();
        return;
    }
    if (playbackState != Paused)
        return;
    // An animator that was stopped when paused plays its track from the beginning on resuming;
    // without a track it returns to Stopped.
    if (stateBeforePause == Stopped) {
        if (Animation* track = animation()) {
            play(track);
            return;
        }
    }
    // Moves the start by the length of the pause. Started at 10, paused at 12 and resumed at 15,
    // it gets start time 13, so 2 seconds have still elapsed.
    startTime += now() - pauseTime;
    playbackState = stateBeforePause;
}

// The returned pointer is the record to write to: with the index at -1, currentKeyframe yields the
// start pose, which animate() applies with full weight. Switching off returns null and restarts
// the track from its beginning, even if remote control wasn't on.
Animation::Keyframe* NodeAnimator::setRemoteControlled(bool on, bool queuePlay) {
    if (playbackState == Editor)
        return &startPose;
    if (on) {
        playbackState = Remote;
        currentIndex = -1;
        queuePlayWhileRemote = queuePlay;
        return &startPose;
    }
    if (Animation* track = animation()) {
        // Set before play(), which would otherwise still see remote control and merely queue the
        // track again.
        playbackState = Playing;
        play(track);
    } else {
        playbackState = Stopped;
    }
    return nullptr;
}

// Unlike the plain form, this one takes over even from the editor, and setEditorControlled then
// does nothing until the lock is lifted by a call with false.
Animation::Keyframe* NodeAnimator::setRemoteControlledLocked(bool on, bool queuePlay) {
    if (!on)
        return setRemoteControlled(false, queuePlay);
    playbackState = RemoteLocked;
    currentIndex = -1;
    queuePlayWhileRemote = queuePlay;
    return &startPose;
}

void NodeAnimator::setEditorControlled(bool on) {
    if (playbackState == RemoteLocked)
        return;
    if (on) {
        // Only an active animator records this. A second call finds it already switched off and
        // keeps the first answer, which the Editor state would otherwise overwrite with false.
        if (isActive())
            remoteBeforeEditor = playbackState == Remote;
        playbackState = Editor;
        // Calls the base version directly because the animator's own applyActive refuses changes
        // in the Editor state.
        Component::applyActive(false);
        speed = 1.0f;
        return;
    }
    // The Editor state has to go first, since setRemoteControlled and applyActive both do nothing
    // while it holds.
    playbackState = Stopped;
    if (remoteBeforeEditor)
        setRemoteControlled(true, queuePlayWhileRemote);
    applyActive(true);
}

f32 NodeAnimator::elapsed() const {
    if (playbackState == Stopped || playbackState == Paused)
        return pauseTime - startTime;
    return now() - startTime;
}

f32 NodeAnimator::frameDuration() const {
    const Animation* track = nodeAnimatorLookUp(m_trackName);
    if (!track)
        return 0.0f;
    const f32 rate = frameRateTimesSpeed(*track);
    return rate > 0.0f ? 1.0f / rate : 0.0f;
}

// At 10 frames per second, 0.25 seconds is position 2.5 and so frame 2. Without a usable rate the
// answer is 0.
i32 NodeAnimator::currentFrame() const {
    const f32 duration = frameDuration();
    return duration > 0.0f ? wholeFrame(elapsed() / duration) : 0;
}

// Never null: index -1, a missing track, or an index beyond the end of a shorter track all give
// the start pose.
Animation::Keyframe* NodeAnimator::currentKeyframe() {
    Animation* track = animation();
    if (track && currentIndex >= 0 && static_cast<std::size_t>(currentIndex) < track->keyframes.size())
        return &track->keyframes[static_cast<std::size_t>(currentIndex)];
    return &startPose;
}

// On the last keyframe this returns that same keyframe; it doesn't wrap round to the loop point.
const Animation::Keyframe* NodeAnimator::nextKeyframe() {
    Animation* track = animation();
    if (!track)
        return &startPose;
    const std::size_t next = static_cast<std::size_t>(currentIndex + 1);
    if (currentIndex + 1 >= 0 && next < track->keyframes.size())
        return &track->keyframes[next];
    return currentKeyframe();
}

void NodeAnimator::syncWith(NodeAnimator* other) {
    if (!other)
        return;
    startTime = other->startTime;
    animate();
}

void NodeAnimator::update(u32 /*phase*/) {
    if (animation())
        animate();
}

// The animator itself is the payload, so a listener can tell which of the node's animators has
// finished.
void NodeAnimator::sendFinished() {
    if (m_node)
        EventManager::instance().send(m_node, "animationFinished", this);
}

// Looks for the keyframe going forward only, from the present index, and may pass several in one
// call after a long frame; onKeyframeChanged then runs once, for the one reached. Keyframe indices
// are frame numbers and must ascend for this walk to work.
void NodeAnimator::animate() {
    if (isRemoteControlled()) {
        // The sprite follows the held record at every update.
        if (kind == AnimationType::Sprite)
            onKeyframeChanged();
        applyBlend(1.0f, 0.0f);
        return;
    }
    Animation* track = animation();
    if (playbackState != Playing || !track || track->keyframes.empty())
        return;
    const f32 rate = frameRateTimesSpeed(*track);
    if (rate == 0.0f)
        return;
    const std::vector<Animation::Keyframe>& keys = track->keyframes;
    const f32 fd = 1.0f / rate;
    f32 t = elapsed();
    i32 frame = wholeFrame(t / fd);
    const i32 last = static_cast<i32>(keys.size()) - 1;
    const i32 loopAt = track->loopAt;
    // A loop needs a keyframe to return to and a span to cover: an empty
    // loop (loopAt sharing the last keyframe's frame) would wrap forever.
    const i32 span = loopAt >= 0 && loopAt < last ? keys[static_cast<std::size_t>(last)].index -
                                                        keys[static_cast<std::size_t>(loopAt)].index
                                                  : 0;
    const bool loops = span > 0;

    // The index may stem from a longer track, so it is held to this track's range before it is
    // used to address keyframes.
    i32 i = currentIndex < last ? currentIndex : last;
    if (i < -1)
        i = -1;
    // Left on the last keyframe (by seek): a looping track goes on from its
    // loop point, any other ends.
    if (i == last && loops)
        i = loopAt;
    while (i < last) {
        const i32 n = i + 1;
        if (frame < keys[static_cast<std::size_t>(n)].index)
            break;
        if (n < last) {
            i = n;
            continue;
        }
        if (!loops) {
            i = last;
            break;
        }
        // Past the last keyframe: as many whole loops as have passed at once.
        const i64 over = static_cast<i64>(frame) - keys[static_cast<std::size_t>(last)].index;
        // With the loop point at frame 10 and the last keyframe at 40, the span is 30. Frame 75 is
        // 35 over, which makes 2 wraps, a shift of 60 frames and a new frame of 15, inside the
        // loop again.
        const i64 wraps = over / span + 1;
        const f32 shift = static_cast<f32>(wraps * span) * fd;
        // Start time, local time and frame move together, so the blend below and the next update
        // agree on the position.
        startTime += shift;
        t -= shift;
        frame = static_cast<i32>(frame - wraps * span);
        i = loopAt;
    }

    // A sprite can't be blended from the start pose, so nothing is shown before the first keyframe
    // is reached.
    if (i == -1 && track->type == AnimationType::Sprite)
        return;
    if (i != currentIndex) {
        currentIndex = i;
        // A handler that plays the same track again leaves the state and the track looking
        // unchanged; only this count gives the restart away.
        const u32 playCount = m_playCount;
        onKeyframeChanged();
        // The handler (a property keyframe's event) may have stopped,
        // restarted or dropped the track: this pass is over then.
        if (playbackState != Playing || m_playCount != playCount || animation() != track)
            return;
    }
    // Only a track without a loop gets here. Stopping comes before the event so that a listener
    // may start another track without having it stopped again.
    if (currentIndex == last) {
        stop();
        applyBlend(1.0f, 0.0f);
        sendFinished();
        return;
    }
    const Animation::Keyframe& c = *currentKeyframe();
    const Animation::Keyframe& n = keys[static_cast<std::size_t>(currentIndex + 1)];
    // With keyframes at frames 10 and 20 and 10 frames per second, the segment runs from 1 to 2
    // seconds; 1.25 seconds gives weights 0.75 and 0.25.
    const f32 alpha = blendWeight(t, static_cast<f32>(c.index) * fd, static_cast<f32>(n.index) * fd);
    applyBlend(1.0f - alpha, alpha);
}

// Shows the pose at a given time without moving startTime or changing the playback state. The
// search begins at -1 on each call, so it can go backwards too, and it doesn't wrap at the loop
// point.
void NodeAnimator::seek(f32 seconds) {
    Animation* track = animation();
    if (!track || track->keyframes.empty())
        return;
    // The editor works at 30 frames per second.
    const f32 fr = playbackState == Editor ? 30.0f : track->frameRate;
    const f32 rate = fr * speed;
    if (!std::isfinite(rate) || !(rate > 0.0f))
        return;
    const std::vector<Animation::Keyframe>& keys = track->keyframes;
    const i32 last = static_cast<i32>(keys.size()) - 1;
    // Rounded to the nearest frame, so that a time computed from a frame number doesn't fall to
    // the frame before through float error.
    const f32 position = std::round(seconds * rate);
    const i32 frame = wholeFrame(position);
    i32 i = -1;
    if (!isRemoteControlled()) {
        while (i < last && keys[static_cast<std::size_t>(i + 1)].index <= frame)
            ++i;
        if (i != currentIndex) {
            currentIndex = i;
            onKeyframeChanged();
            // The handler may have dropped or replaced the track, and the reference to its
            // keyframes must not be used after that.
            if (animation() != track)
                return;
        }
    }
    // The last keyframe has no successor, so it is applied whole; going on would read past the end
    // of the keyframes.
    if (currentIndex == last) {
        applyBlend(1.0f, 0.0f);
        return;
    }
    if (i == -1 && track->type == AnimationType::Sprite)
        return;
    if (isRemoteControlled()) {
        applyBlend(1.0f, 0.0f);
        return;
    }
    // Blended on the same scaled time as the segment was found on.
    const f32 scaled = seconds * speed;
    const Animation::Keyframe& c = *currentKeyframe();
    const Animation::Keyframe& n = keys[static_cast<std::size_t>(currentIndex + 1)];
    // Divided by the plain frame rate because the time already contains the speed. At rate 10 and
    // speed 2, 0.5 seconds is frame 10 and the scaled time is 1, which equals 10 / 10.
    const f32 alpha = blendWeight(scaled, static_cast<f32>(c.index) / fr, static_cast<f32>(n.index) / fr);
    applyBlend(1.0f - alpha, alpha);
}

} // namespace TUL
