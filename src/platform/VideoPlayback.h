#pragma once
// The platform's video player. This platform shows no videos: the
// operations only count their calls, and levels see only the panel and
// sound changes that their own logic makes.
#include "core/Types.h"

namespace TUL {

class VideoPlayback {
public:
    // The one player, created on first use.
    static VideoPlayback& getInstance();

    void play();
    void stop();
    // Called once per frame by each active playback-controls component.
    void update();

    // How often each operation was asked for since start-up: on a platform
    // that shows nothing, this is what tells that a level drove playback.
    u64 playCalls() const { return m_playCalls; }
    u64 stopCalls() const { return m_stopCalls; }
    u64 updateCalls() const { return m_updateCalls; }

private:
    VideoPlayback() = default;

    u64 m_playCalls = 0;
    u64 m_stopCalls = 0;
    u64 m_updateCalls = 0;
};

} // namespace TUL
