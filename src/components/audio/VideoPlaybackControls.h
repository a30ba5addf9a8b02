#pragma once
// The level side of video playback. It listens to the global events
// "playVideo", "stopVideo", "videoPlaybackLoading", "videoPlaybackStarting"
// and "videoPlaybackEnding" and answers them with the transition panel (the
// node "videoTransitionPanel"), the sprite renderer of its own node, and
// the sound manager's switch between game sound and video sound:
//
//   playVideo             the panel shows; playback starts at the end of
//                         the frame; a second of real time later the
//                         component activates
//   videoPlaybackLoading  "sfx" and "music" pause, "video" plays
//   videoPlaybackStarting the sprite shows, the panel hides
//   videoPlaybackEnding   game sound back, the sprite hides, the component
//                         deactivates
//   stopVideo             playback stops, then as videoPlaybackEnding
//
// While active it drives the platform's playback once per frame. A missing
// panel or sprite renderer skips that step. Every component in the scene
// answers every one of these events.
#include "componentsystem/Component.h"

namespace TUL {

class VideoPlaybackControls : public Component {
    TUL_COMPONENT(VideoPlaybackControls, Component)
public:
    struct Def : Component::Def {};

    VideoPlaybackControls() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void update(u32 phase);

    void onPlayVideo(void* sender);
    void onStopVideo(void* sender);
    void onVideoPlaybackLoading(void* sender);
    void onVideoPlaybackStarting(void* sender);
    void onVideoPlaybackEnding(void* sender);

private:
    void showSprite(bool shown) const;
    static void showPanel(bool shown);
};

} // namespace TUL
