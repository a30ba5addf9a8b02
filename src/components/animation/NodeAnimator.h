#pragma once
// The base of the node animators: plays one track (an animation of the
// animation manager) on the node that carries it. The base owns the clock,
// the search for the current keyframe segment, looping, finishing with the
// node event "animationFinished", pausing, remote control by other
// components and control by the animation editor; what a keyframe does to
// the node is the subclass's: applyBlend gets the weights of the current
// and the next keyframe, onKeyframeChanged runs whenever the current
// keyframe changes.
//
// Playback states:
//   0 stopped    nothing is applied
//   1 playing    the clock advances and keyframes are applied
//   2 paused     nothing is applied; resuming continues where it was
//   3 remote     another component writes the pose into the record that
//                setRemoteControlled returns; it is applied every update
//   4 remote, locked: as 3, and the editor can't take the animator
//   5 editor     the component is inactive; the editor seeks
//
// The track is held by its name and looked up again at every use: a level
// load replaces every animation still defined and frees the old object, and
// an animator on a node that outlives the load (the bird) must never read
// it. A name that is no longer loaded leaves the animator without a track
// (stopped).
//
// Time is the engine's game time (seconds); keyframe positions are frame
// indices at the track's frame rate times speed. While that rate is not a
// positive finite number (a broken animation file, a speed of 0 written by
// another component) the clock stands still: animate and seek leave the
// pose as it is.
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "resources/Animation.h"

namespace TUL {

class NodeAnimator : public Component {
    TUL_ABSTRACT_COMPONENT(NodeAnimator, Component)
public:
    struct Def : Component::Def {
        Symbol animationName;
    };

    enum : i32 {
        Stopped = 0,
        Playing = 1,
        Paused = 2,
        Remote = 3,
        RemoteLocked = 4,
        Editor = 5,
    };

    explicit NodeAnimator(const ComponentType* type) : Component(type) {}

    // Stage 0: stopped, no track, speed 1 (subclasses then set their kind);
    // stage 1: the kind's default keyframe as start pose, node dynamic.
    void onInitStage(const Component::Def* def, u32 stage) override;
    // Refused (nothing changes) under editor control.
    u32 applyActive(bool active) override;
    // The component's part, then the named track is played.
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;

    // Advances the clock and applies the current segment.
    virtual void animate();
    // Applies the current keyframe at currentWeight and the next at nextWeight.
    virtual void applyBlend(f32 /*currentWeight*/, f32 /*nextWeight*/) {}
    // Writes the node's present pose into the record.
    virtual void capturePose(Animation::Keyframe& /*out*/) {}
    // The pool's call: animate while there is a track.
    virtual void update(u32 phase);
    // Poses the node at that time of the track without touching the clock,
    // the state or the loop (the bird after stop, the editor's scrubbing).
    virtual void seek(f32 seconds);
    // The current keyframe changed (or must be applied again).
    virtual void onKeyframeChanged() {}

    // Starts the track from its beginning. A track without keyframes, or
    // one the animation manager does not hold under its name, is ignored.
    // Under remote control with queueing the track is only stored.
    void play(Animation* track);
    // The track of that name (the "animationName" setter); unknown names
    // are ignored.
    void playAnimation(Symbol name);
    Symbol currentAnimationName() const;
    // Makes the track current without starting it (the editor).
    void setAnimation(Animation* track);
    void stop();
    void setPaused(bool paused);
    // On: remote control; returns the record to write the pose into. Off:
    // the track plays again from its start (stopped without one); null.
    // Under editor control nothing changes and the record is returned.
    Animation::Keyframe* setRemoteControlled(bool on, bool queuePlay);
    Animation::Keyframe* setRemoteControlledLocked(bool on, bool queuePlay);
    void setEditorControlled(bool on);
    void startRemoteControl() { setRemoteControlled(true, true); }
    void stopRemoteControl() { setRemoteControlled(false, false); }

    bool isRemoteControlled() const { return playbackState == Remote || playbackState == RemoteLocked; }
    bool animationFinished() const { return playbackState == Stopped; }
    // Seconds of the track played.
    f32 elapsed() const;
    // 1 / (frame rate x speed); 0 without a track or while that is not a
    // positive finite number.
    f32 frameDuration() const;
    // The frame played; 0 when frameDuration is 0.
    i32 currentFrame() const;
    // The keyframe at currentIndex, or the start pose before the first one,
    // without a track and under remote control.
    Animation::Keyframe* currentKeyframe();
    // The keyframe after the current one; the current one on the last.
    const Animation::Keyframe* nextKeyframe();
    // The other animator's clock, then animate: tracks of equal timing run
    // in step.
    void syncWith(NodeAnimator* other);
    // Playback jumps the seconds ahead.
    void skipTime(f32 seconds) { startTime -= seconds; }

    // The current track as the animation manager holds it now; null without
    // one. A track that is no longer loaded is forgotten here (stopped).
    Animation* animation();

    // Engine game time, as the animators read it.
    static f32 now();

    i32 kind = 0;
    f32 startTime = 0.0f;
    f32 pauseTime = 0.0f;
    i32 currentIndex = -1;
    Animation::Keyframe startPose;
    bool queuePlayWhileRemote = false;
    i32 playbackState = Stopped;
    i32 stateBeforePause = Stopped;
    // Other components (the bird's animator) write it directly.
    f32 speed = 1.0f;
    bool remoteBeforeEditor = false;

protected:
    // frameRate x speed, when it is a positive finite number; else 0.
    f32 frameRateTimesSpeed(const Animation& track) const;
    void sendFinished();

    FixedSymbol m_trackName;
    // Counts the starts of tracks, so a pass that calls out can tell that
    // the handler started one.
    u32 m_playCount = 0;
};

} // namespace TUL
