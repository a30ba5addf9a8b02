#include "platform/VideoPlayback.h"

namespace TUL {

VideoPlayback& VideoPlayback::getInstance() {
    static VideoPlayback* instance = new VideoPlayback();
    return *instance;
}

void VideoPlayback::play() {}

void VideoPlayback::stop() {}

void VideoPlayback::update() {}

} // namespace TUL
