#pragma once
// The platform's video player. This platform shows no videos: the
// operations do nothing, and levels see only the panel and sound changes
// that their own logic makes.

namespace TUL {

class VideoPlayback {
public:
    // The one player, created on first use.
    static VideoPlayback& getInstance();

    void play();
    void stop();
    // Called once per frame by each active playback-controls component.
    void update();

private:
    VideoPlayback() = default;
};

} // namespace TUL
