#pragma once
// STAND-IN for the music manager until the audio subsystem lands: engine
// start-up initialises it and every normal frame updates it; no music yet.
namespace TUL {

class MusicManager {
public:
    static MusicManager& instance() {
        static MusicManager manager;
        return manager;
    }
    void init() {}
    void update() {}

private:
    MusicManager() = default;
};

} // namespace TUL
