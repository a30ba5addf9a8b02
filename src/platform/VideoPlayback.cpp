/*
 * Counts play, stop and update requests on one player, created on first use and never deleted.
 */
#include "platform/VideoPlayback.h"

namespace TUL {

VideoPlayback& VideoPlayback::getInstance() {
    static VideoPlayback* instance = new VideoPlayback();
    return *instance;
}

void VideoPlayback::play() { ++m_playCalls; }

void VideoPlayback::stop() { ++m_stopCalls; }

void VideoPlayback::update() { ++m_updateCalls; }

} // namespace TUL
